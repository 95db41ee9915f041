#pragma once

#include "steadylabel.h"

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QVarLengthArray>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// A QLabel for the output's big readouts that paints its text from a cache.
// Type this large is filled from glyph outlines on every paint, about a
// millisecond for each label; this label fills each glyph once per font,
// colour, scale and sub-pixel position and then paints by blitting. It
// draws the same pixels as QLabel, and falls back to QLabel's own painting
// for anything it does not handle (rich text, wrapping, other alignments,
// rotated painters, type small enough for Qt's own glyph cache).
class ReadoutLabel final : public SteadyLabel
{
    Q_OBJECT

public:
    explicit ReadoutLabel(const QString &text, QWidget *parent = nullptr);

    // Off: the label paints no text, only what its style sheet draws behind
    // it; for text that would be invisible against a plain background.
    void setTextVisible(bool visible);
    bool isTextVisible() const { return textVisible; }

    // The one opaque colour the label is drawn on, or an invalid colour when
    // what lies behind it is not plain (a picture). On a colour the glyphs
    // are filled onto it once and painted by copying instead of blending;
    // the pixels are the same.
    void setBackdrop(const QColor &color);
    QColor backdrop() const;

    // Runs `change` (new text, sheet or text visibility) and repaints only
    // what looks different afterwards: the characters that changed, or the
    // whole line when its colour or visibility did. Anything else that moves
    // the line (font, size, alignment) repaints the whole label. A countdown
    // changes one or two of its characters a second.
    void changeLine(const std::function<void()> &change);

    // Glyphs held now, over all fonts, colours and scales.
    int cachedGlyphCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Glyph
    {
        QPixmap pixmap;
        QPoint offset; // of the pixmap's corner from the glyph's whole-pixel origin
    };
    // The glyphs of one font in one colour at one device scale.
    struct GlyphSet
    {
        QFont font;
        QRgb color = 0;
        QRgb backdrop = 0; // opaque, or 0: the glyphs are transparent around their ink
        qreal sx = 1;
        qreal sy = 1;
        int renderHints = 0;
        quint64 lastUse = 0;
        qint64 bytes = 0;
        QHash<quint32, Glyph> glyphs;
    };

    // What decides where and how the line is drawn.
    struct Line
    {
        QString text;
        QFont font;
        QRgb color = 0;
        bool visible = true;
        QRect box;
        Qt::Alignment alignment;
        bool operator==(const Line &other) const;
    };
    Line line() const;
    struct LineLayout
    {
        QString text;
        QFont font;
        QRect box;
        QPointF origin; // the left end of the baseline
        qreal width = 0;
        QRect area; // all the line may ink: its glyphs' ink and a margin
    };
    const LineLayout &layoutOf(const QString &text) const;
    bool isSimpleLine(const QString &text) const;

    // A glyph where one paint puts it, in device pixels.
    struct Placed
    {
        QPoint at;
        QPixmap pixmap;
    };
    using Placement = QVarLengthArray<Placed, 16>;

    bool paintsFromCache(const QPainter &painter) const;
    QRgb copiedBackdrop(const QPainter &painter) const;
    void place(GlyphSet &set, const QTransform &device, const QPointF &origin, Placement &placed);
    static bool overlaps(const Placement &placed);
    GlyphSet &glyphSet(const QFont &font, const QColor &color, QRgb backdrop,
                       const QTransform &device, int renderHints);
    const Glyph &glyph(GlyphSet &set, QChar c, int subX, int subY);
    void dropOldSets(const GlyphSet &keep);

    bool textVisible = true;
    QRgb backdropColor = 0;
    mutable std::array<LineLayout, 2> layouts;
    mutable int nextLayout = 0;
    // Held by pointer: a set being painted from stays where it is while
    // others are dropped.
    std::vector<std::unique_ptr<GlyphSet>> sets;
    quint64 useCount = 0;
};
