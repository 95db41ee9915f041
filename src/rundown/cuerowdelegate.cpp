#include "cuerowdelegate.h"

#include <QPainter>

namespace {

constexpr int kEdgeWidth = 5;

} // namespace

CueRowDelegate::CueRowDelegate(int currentRole, QObject *parent)
    : QStyledItemDelegate(parent)
    , currentRole(currentRole)
{}

const QColor &CueRowDelegate::currentColour()
{
    static const QColor colour(0x1f, 0x7a, 0x3f);
    return colour;
}

const QColor &CueRowDelegate::edgeColour()
{
    static const QColor colour(0x7d, 0xf2, 0xa4);
    return colour;
}

const QColor &CueRowDelegate::selectionColour()
{
    static const QColor colour(0x3a, 0x45, 0x52);
    return colour;
}

// The style would paint the selection over any background: the colours are
// chosen here instead, so that the selection never hides the current row.
void CueRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (index.data(currentRole).toBool()) {
        option->backgroundBrush = currentColour();
        option->palette.setColor(QPalette::Text, Qt::white);
    } else if (selected) {
        option->backgroundBrush = selectionColour();
    }
}

void CueRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(currentRole).toBool())
        return;
    painter->save();
    if (index.column() == 0)
        painter->fillRect(QRect(option.rect.topLeft(), QSize(kEdgeWidth, option.rect.height())),
                          edgeColour());
    // Selected as well: an outline, which leaves the band as it is.
    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(edgeColour(), 1));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}
