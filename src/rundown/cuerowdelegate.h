#pragma once

#include <QStyledItemDelegate>

// Paints the Running Order table's rows so that the current cue stands out
// above everything else, the selection included: a green band with a
// bright edge at its left, in bold white, whether selected or not. The
// selection is a quiet slate colour, and on the current row only an
// outline. Which row is current comes from the model's `currentRole`.
class CueRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CueRowDelegate(int currentRole, QObject *parent = nullptr);

    static const QColor &currentColour();
    static const QColor &edgeColour();
    static const QColor &selectionColour();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int currentRole;
};
