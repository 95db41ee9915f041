#pragma once

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPoint>

#include <memory>
#include <vector>

// A QLabel for the output's big readouts that paints its text from a cache.
// Type this large is filled from glyph outlines on every paint, about a
// millisecond for each label; this label fills each glyph once per font,
// colour, scale and sub-pixel position and then paints by blitting. It
// draws the same pixels as QLabel, and falls back to QLabel's own painting
// for anything it does not handle (rich text, wrapping, other alignments,
// rotated painters, type small enough for Qt's own glyph cache).
class ReadoutLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ReadoutLabel(const QString &text, QWidget *parent = nullptr);

    // Off: the label paints no text, only what its style sheet draws behind
    // it; for text that would be invisible against a plain background.
    void setTextVisible(bool visible);
    bool isTextVisible() const { return textVisible; }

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
        QString fontKey;
        QRgb color = 0;
        qreal sx = 1;
        qreal sy = 1;
        int renderHints = 0;
        quint64 lastUse = 0;
        qint64 bytes = 0;
        QHash<quint32, Glyph> glyphs;
    };

    bool paintsFromCache(const QPainter &painter) const;
    GlyphSet &glyphSet(const QFont &font, const QColor &color, const QTransform &device,
                       int renderHints);
    const Glyph &glyph(GlyphSet &set, QChar c, int subX, int subY);
    void dropOldSets(const GlyphSet &keep);

    bool textVisible = true;
    // Held by pointer: a set being painted from stays where it is while
    // others are dropped.
    std::vector<std::unique_ptr<GlyphSet>> sets;
    quint64 useCount = 0;
};
