#include "readoutlabel.h"

#include "repaintguard.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Qt keeps rasterised glyphs of up to this many device pixels and fills
// anything larger from its outline on every paint; below it the label has
// nothing to gain.
constexpr qreal qtCachedGlyphLimit = 64;
// Sub-pixel positions are told apart in 64ths, as Qt's text layout places
// glyphs in 26.6 fixed point.
constexpr int subSteps = 64;
// Distinct fonts, colours and scales held at once: a blink alternates two
// colours, the preview adds a scale of its own, a countdown walks through
// three threshold colours.
constexpr std::size_t maxSets = 8;
// A set outgrows this only if its text keeps landing on new sub-pixel
// positions; it then starts again.
constexpr int maxGlyphsPerSet = 512;
// The memory the label's glyphs may take: a countdown at 550 px in three
// threshold colours needs about half of it.
constexpr qint64 maxBytes = qint64(96) << 20;
// Beyond a glyph's ink: antialiasing, hinting and the whole-pixel rounding
// of its place, in pixels; more than the glyph cache's own margins.
constexpr qreal inkMargin = 3;

quint32 glyphKey(QChar c, int subX, int subY)
{
    return (quint32(c.unicode()) << 16) | (quint32(subX) << 8) | quint32(subY);
}

// A whole device pixel and the 64ths beyond it.
void splitPosition(qreal v, int &whole, int &sub)
{
    whole = int(std::floor(v));
    sub = int(std::lround((v - whole) * subSteps));
    if (sub == subSteps) {
        ++whole;
        sub = 0;
    }
}

// `glyph` blended onto `backdrop`: opaque, so that painting it copies.
QImage onBackdrop(const QImage &glyph, QRgb backdrop)
{
    QImage opaque(glyph.size(), QImage::Format_RGB32);
    opaque.fill(QColor::fromRgba(backdrop));
    QPainter painter(&opaque);
    painter.drawImage(0, 0, glyph);
    return opaque;
}

} // namespace

ReadoutLabel::ReadoutLabel(const QString &text, QWidget *parent)
    : SteadyLabel(text, parent)
{}

void ReadoutLabel::setTextVisible(bool visible)
{
    if (textVisible == visible)
        return;
    textVisible = visible;
    update();
}

void ReadoutLabel::setBackdrop(const QColor &color)
{
    const QRgb rgba = color.isValid() && color.alpha() == 255 ? color.rgba() : 0;
    if (backdropColor == rgba)
        return;
    backdropColor = rgba;
    update();
}

QColor ReadoutLabel::backdrop() const
{
    return backdropColor ? QColor::fromRgba(backdropColor) : QColor();
}

bool ReadoutLabel::Line::operator==(const Line &other) const
{
    return text == other.text && font == other.font && color == other.color &&
           visible == other.visible && box == other.box && alignment == other.alignment;
}

ReadoutLabel::Line ReadoutLabel::line() const
{
    return {text(),      font(),         palette().color(foregroundRole()).rgba(),
            textVisible, contentsRect(), alignment()};
}

void ReadoutLabel::changeLine(const std::function<void()> &change)
{
    // A hidden label is drawn whole once it shows: there is nothing to
    // repaint, and measuring the line would load its font for nothing.
    if (!isVisible()) {
        change();
        return;
    }
    const Line before = line();
    {
        const RepaintGuard quiet(this);
        change();
    }
    const Line after = line();
    if (after == before)
        return;
    if (after.font != before.font || after.box != before.box ||
        after.alignment != before.alignment || !isSimpleLine(before.text) ||
        !isSimpleLine(after.text)) {
        update();
        return;
    }
    if (after.color != before.color || after.visible != before.visible ||
        after.text.size() != before.text.size()) {
        update(layoutOf(before.text).area | layoutOf(after.text).area);
        return;
    }
    // Same length: the characters that differ or have moved. One rectangle
    // around them all: a clip of several costs every blit more than the few
    // pixels it saves.
    const QFontMetricsF metrics(font());
    const auto ink = [&metrics](QChar c, qreal x, qreal baseline) {
        return metrics.boundingRect(c)
            .translated(x, baseline)
            .adjusted(-inkMargin, -inkMargin, inkMargin, inkMargin)
            .toAlignedRect();
    };
    const QPointF from = layoutOf(before.text).origin;
    const QPointF to = layoutOf(after.text).origin;
    qreal x0 = from.x();
    qreal x1 = to.x();
    QRect area;
    for (qsizetype i = 0; i < after.text.size(); ++i) {
        const QChar a = before.text.at(i);
        const QChar b = after.text.at(i);
        if (a != b || x0 != x1)
            area |= ink(a, x0, from.y()) | ink(b, x1, to.y());
        x0 += metrics.horizontalAdvance(a);
        x1 += metrics.horizontalAdvance(b);
    }
    update(area);
}

// Where one centred line of `text` starts (the left end of its baseline,
// as QPainter::drawText lays it out) and everything it inks, with room to
// spare, as the same-length case of changeLine() measures a character.
// Measuring a line shapes its text; a blink and a repaint ask again for the
// line they asked for last.
const ReadoutLabel::LineLayout &ReadoutLabel::layoutOf(const QString &text) const
{
    const QFont current = font();
    const QRect box = contentsRect();
    for (const LineLayout &known : layouts) {
        if (known.text == text && known.font == current && known.box == box)
            return known;
    }
    LineLayout &slot = layouts[nextLayout];
    nextLayout = (nextLayout + 1) % int(layouts.size());
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(text);
    const qreal height = metrics.ascent() + metrics.descent();
    const QPointF origin(box.x() + (box.width() - width) / 2.0,
                         box.y() + (box.height() - height) / 2.0 + metrics.ascent());
    // The glyphs' ink, not the line's full height: digits leave the descent
    // and the top of the ascent blank, and a blink repaints this area twice
    // a second.
    QRectF ink(origin, QSizeF());
    qreal x = origin.x();
    for (const QChar c : text) {
        if (!c.isSpace())
            ink |= metrics.boundingRect(c).translated(x, origin.y());
        x += metrics.horizontalAdvance(c);
    }
    slot = {text,  current,
            box,   origin,
            width, ink.adjusted(-inkMargin, -inkMargin, inkMargin, inkMargin).toAlignedRect()};
    return slot;
}

// One centred line of plain text, laid out as layoutOf() says.
bool ReadoutLabel::isSimpleLine(const QString &text) const
{
    return isPlainLine(text) && alignment() == Qt::AlignCenter && margin() == 0 &&
           !text.contains(QLatin1Char('\n'));
}

int ReadoutLabel::cachedGlyphCount() const
{
    int count = 0;
    for (const auto &set : sets)
        count += int(set->glyphs.size());
    return count;
}

// Only what QLabel draws as one line of plain, centred text with no frame
// margins of its own, through a painter that does not rotate or shear.
bool ReadoutLabel::paintsFromCache(const QPainter &painter) const
{
    const QString &t = text();
    if (!isSimpleLine(t) || !isEnabled())
        return false;
    for (const QChar c : t) {
        if (c == QLatin1Char('\t') || c.isSurrogate())
            return false;
    }
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0)
        return false;
    const int px = font().pixelSize();
    return px > 0 && px * std::min(device.m11(), device.m22()) >= qtCachedGlyphLimit;
}

void ReadoutLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!paintsFromCache(painter)) {
        painter.end();
        SteadyLabel::paintEvent(event);
        return;
    }
    // What the style sheet draws behind the text, as QLabel does.
    drawFrame(&painter);
    const QString &t = text();
    if (!textVisible || t.isEmpty())
        return;

    const QFont f = font();
    const QFontMetricsF metrics(f);
    const QRectF box = contentsRect();
    const LineLayout &layout = layoutOf(t);
    if (layout.width > box.width() || metrics.ascent() + metrics.descent() > box.height())
        painter.setClipRect(box, Qt::IntersectClip);

    const QTransform device = painter.deviceTransform();
    const QColor color = palette().color(foregroundRole());
    const int hints = int(painter.renderHints());
    QRgb backdrop = copiedBackdrop(painter);
    Placement placed;
    place(glyphSet(f, color, backdrop, device, hints), device, layout.origin, placed);
    // A glyph copied with its backdrop would cover the edge of one it
    // overlaps: such a line is blended.
    if (backdrop && overlaps(placed)) {
        backdrop = 0;
        placed.clear();
        place(glyphSet(f, color, backdrop, device, hints), device, layout.origin, placed);
    }
    // Blit in device pixels: the world transform that cancels the device's.
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    for (const Placed &p : placed)
        painter.drawPixmap(p.at, p.pixmap);
}

// The backdrop the glyphs may be copied with: only through a painter that
// would blend them onto it unchanged.
QRgb ReadoutLabel::copiedBackdrop(const QPainter &painter) const
{
    if (painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return 0;
    return backdropColor;
}

// Each non-blank character of the line from `origin`, filled in `set` if it
// is new there.
void ReadoutLabel::place(GlyphSet &set, const QTransform &device, const QPointF &origin,
                         Placement &placed)
{
    const QFontMetricsF metrics(font());
    qreal advance = 0;
    for (const QChar c : text()) {
        const QPointF at = device.map(QPointF(origin.x() + advance, origin.y()));
        advance += metrics.horizontalAdvance(c);
        if (c.isSpace())
            continue;
        int x = 0;
        int y = 0;
        int subX = 0;
        int subY = 0;
        splitPosition(at.x(), x, subX);
        splitPosition(at.y(), y, subY);
        // Copied out: a glyph filled later may move those held in the hash.
        const Glyph &g = glyph(set, c, subX, subY);
        placed.append({QPoint(x, y) + g.offset, g.pixmap});
    }
}

bool ReadoutLabel::overlaps(const Placement &placed)
{
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const QRect a(placed[i].at, placed[i].pixmap.size());
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            if (a.intersects(QRect(placed[j].at, placed[j].pixmap.size())))
                return true;
        }
    }
    return false;
}

ReadoutLabel::GlyphSet &ReadoutLabel::glyphSet(const QFont &font, const QColor &color,
                                               QRgb backdrop, const QTransform &device,
                                               int renderHints)
{
    const QRgb rgba = color.rgba();
    ++useCount;
    for (const auto &set : sets) {
        if (set->font == font && set->color == rgba && set->backdrop == backdrop &&
            set->sx == device.m11() && set->sy == device.m22() && set->renderHints == renderHints) {
            set->lastUse = useCount;
            if (set->glyphs.size() > maxGlyphsPerSet) {
                set->glyphs.clear();
                set->bytes = 0;
            }
            return *set;
        }
    }
    if (sets.size() >= maxSets) {
        const auto oldest =
            std::min_element(sets.begin(), sets.end(),
                             [](const auto &a, const auto &b) { return a->lastUse < b->lastUse; });
        sets.erase(oldest);
    }
    auto set = std::make_unique<GlyphSet>();
    set->font = font;
    set->color = rgba;
    set->backdrop = backdrop;
    set->sx = device.m11();
    set->sy = device.m22();
    set->renderHints = renderHints;
    set->lastUse = useCount;
    sets.push_back(std::move(set));
    return *sets.back();
}

// One glyph filled once, exactly as QPainter would fill it at this
// sub-pixel position and scale, on a transparent pixmap cut to its ink; in
// a set with a backdrop, that pixmap blended onto it once, as each paint
// would blend it.
const ReadoutLabel::Glyph &ReadoutLabel::glyph(GlyphSet &set, QChar c, int subX, int subY)
{
    const quint32 key = glyphKey(c, subX, subY);
    const auto found = set.glyphs.constFind(key);
    if (found != set.glyphs.constEnd())
        return *found;

    const QFont f = font();
    const QRectF ink = QFontMetricsF(f).boundingRect(c);
    // Two pixels of room on each side for antialiasing and hinting.
    const int left = int(std::floor(ink.left() * set.sx)) - 2;
    const int top = int(std::floor(ink.top() * set.sy)) - 2;
    const int right = int(std::ceil(ink.right() * set.sx)) + 3;
    const int bottom = int(std::ceil(ink.bottom() * set.sy)) + 3;
    QImage image(std::max(1, right - left), std::max(1, bottom - top),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::RenderHints(set.renderHints));
        painter.translate(-left + qreal(subX) / subSteps, -top + qreal(subY) / subSteps);
        painter.scale(set.sx, set.sy);
        painter.setFont(f);
        painter.setPen(QColor::fromRgba(set.color));
        painter.drawText(QPointF(0, 0), QString(c));
    }
    if (set.backdrop)
        image = onBackdrop(image, set.backdrop);
    set.bytes += image.sizeInBytes();
    Glyph g{QPixmap::fromImage(std::move(image)), QPoint(left, top)};
    const Glyph &stored = *set.glyphs.insert(key, std::move(g));
    dropOldSets(set);
    return stored;
}

// Past the memory budget, the sets least recently painted go first; the
// one being painted stays.
void ReadoutLabel::dropOldSets(const GlyphSet &keep)
{
    const auto total = [this] {
        qint64 bytes = 0;
        for (const auto &set : sets)
            bytes += set->bytes;
        return bytes;
    };
    while (total() > maxBytes && sets.size() > 1) {
        auto oldest = sets.end();
        for (auto it = sets.begin(); it != sets.end(); ++it) {
            if (it->get() != &keep && (oldest == sets.end() || (*it)->lastUse < (*oldest)->lastUse))
                oldest = it;
        }
        sets.erase(oldest);
    }
}
