#include "steadylabel.h"

#include <QPainter>
#include <QTextDocument>

SteadyLabel::SteadyLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{}

bool SteadyLabel::HintKey::operator==(const HintKey &other) const
{
    return text == other.text && fontKey == other.fontKey && dpi == other.dpi &&
           margins == other.margins && margin == other.margin && indent == other.indent &&
           alignment == other.alignment && minimum == other.minimum && maximum == other.maximum;
}

bool SteadyLabel::isPlainLine(const QString &text) const
{
    const bool plain = textFormat() == Qt::PlainText ||
                       (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    return plain && !wordWrap() && pixmap().isNull() && !text.contains(QLatin1Char('&')) &&
           !(textInteractionFlags() & ~Qt::LinksAccessibleByMouse);
}

SteadyLabel::HintKey SteadyLabel::hintKey() const
{
    return {text(),   font().key(),     logicalDpiY(), contentsMargins(), margin(),
            indent(), int(alignment()), minimumSize(), maximumSize()};
}

void SteadyLabel::measure() const
{
    const HintKey key = hintKey();
    if (measured && key == measuredFor)
        return;
    hint = QLabel::sizeHint();
    minimumHint = QLabel::minimumSizeHint();
    measuredFor = key;
    measured = true;
}

QSize SteadyLabel::sizeHint() const
{
    if (!isPlainLine(text()))
        return QLabel::sizeHint();
    measure();
    return hint;
}

QSize SteadyLabel::minimumSizeHint() const
{
    if (!isPlainLine(text()))
        return QLabel::minimumSizeHint();
    measure();
    return minimumHint;
}

void SteadyLabel::paintEvent(QPaintEvent *event)
{
    // Text in a colour with no alpha leaves every pixel as it was: only
    // what the style sheet draws behind it remains.
    if (isPlainLine(text()) && palette().color(foregroundRole()).alpha() == 0) {
        QPainter painter(this);
        drawFrame(&painter);
        return;
    }
    QLabel::paintEvent(event);
}
