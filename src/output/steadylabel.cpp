#include "steadylabel.h"

#include "repaintguard.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

SteadyLabel::SteadyLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{}

bool SteadyLabel::HintKey::operator==(const HintKey &other) const
{
    return text == other.text && font == other.font && dpi == other.dpi &&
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

// In a font of fixed pitch every character takes the same advance, so texts
// that differ only in their digits measure the same: a countdown's seconds
// share one measure instead of laying out a new text each second.
QString SteadyLabel::measuredText() const
{
    const QFont current = font();
    if (!pitchKnown || pitchFont != current) {
        pitchFont = current;
        pitchFixed = QFontInfo(current).fixedPitch();
        pitchKnown = true;
    }
    QString t = text();
    if (!pitchFixed)
        return t;
    for (QChar &c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QLatin1Char('0');
    }
    return t;
}

SteadyLabel::HintKey SteadyLabel::hintKey() const
{
    return {measuredText(), font(),           logicalDpiY(), contentsMargins(), margin(),
            indent(),       int(alignment()), minimumSize(), maximumSize()};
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

namespace {

// A sheet's `color` sets these; a plain line is drawn in WindowText.
bool isTextRole(int role)
{
    return role == QPalette::WindowText || role == QPalette::Text || role == QPalette::ButtonText ||
           role == QPalette::PlaceholderText;
}

bool sameBesideText(const QPalette &a, const QPalette &b)
{
    if (a.isCopyOf(b))
        return true;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            if (!isTextRole(role) && a.brush(group, r) != b.brush(group, r))
                return false;
        }
    }
    return true;
}

} // namespace

bool SteadyLabel::Look::operator==(const Look &other) const
{
    return text == other.text && font == other.font && contents == other.contents &&
           sameBesideText(palette, other.palette);
}

SteadyLabel::Look SteadyLabel::look() const
{
    return {text(), font(), contentsRect(), palette()};
}

// Where the line's text may ink: its laid-out rectangle, wider by what a
// glyph may reach past its advance and the rounding of its place.
QRect SteadyLabel::textArea() const
{
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFont f = font();
    const QString t = text();
    const int align = int(alignment());
    for (const Area &known : areas) {
        if (known.text == t && known.font == f && known.box == box && known.alignment == align)
            return known.area;
    }
    const QFontMetrics metrics(f);
    const int room = std::max(3, metrics.height() / 4);
    const QRect area = metrics.boundingRect(box, align, t).adjusted(-room, -room, room, room);
    areas[nextArea] = {t, f, box, align, area};
    nextArea = (nextArea + 1) % areas.size();
    return area;
}

// Setting a sheet re-polishes the label even when it is the same one; ticks
// and blink phases keep coming, the colour changes only at the thresholds.
void SteadyLabel::setColourSheet(const QString &sheet)
{
    if (styleSheet() == sheet)
        return;
    if (!isPlainLine(text()) || indent() > 0) {
        setStyleSheet(sheet);
        return;
    }
    const Look before = look();
    const QRect area = textArea();
    {
        const RepaintGuard quiet(this);
        setStyleSheet(sheet);
    }
    if (look() == before)
        update(area | textArea());
    else
        update();
}
