#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QSize>

#include <array>

// A QLabel for text that changes often while its size does not: a blink
// that swaps the colour in its style sheet twice a second, a countdown's
// digits. QLabel measures its text again after every style change, and
// every such measure makes the window's layout run; this label keeps the
// sizes it measured for the text, font and margins it has now. It also
// skips drawing text in a fully transparent colour, which paints nothing.
class SteadyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SteadyLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sets `sheet`, meant to differ from the one the label has only in the
    // text's colour (a blink's phase), and repaints only around the text
    // instead of the label's whole width. If anything else turns out
    // different (font, contents, the palette beyond the text's colour), or
    // the text is not one plain line, the whole label repaints as before.
    void setColourSheet(const QString &sheet);

protected:
    void paintEvent(QPaintEvent *event) override;
    // `text` as plain text on one line in one font, which the cached sizes
    // and the transparent shortcut are for; rich text, pictures, wrapping,
    // mnemonics and selectable text go to QLabel.
    bool isPlainLine(const QString &text) const;

private:
    // What the label draws apart from its text's colour.
    struct Look
    {
        QString text;
        QFont font;
        QRect contents;
        QPalette palette; // compared without the roles a sheet's `color` sets
        bool operator==(const Look &other) const;
    };
    Look look() const;
    QRect textArea() const;
    // The last text areas measured: laying the text out costs more than
    // the repaint it narrows, and a blink asks for the same two.
    struct Area
    {
        QString text;
        QFont font;
        QRect box;
        int alignment = 0;
        QRect area;
    };
    mutable std::array<Area, 2> areas;
    mutable std::size_t nextArea = 0;

private:
    // Everything QLabel's own measure of plain text depends on.
    struct HintKey
    {
        QString text;
        QFont font;
        int dpi = 0;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        QSize minimum;
        QSize maximum;
        bool operator==(const HintKey &other) const;
    };
    HintKey hintKey() const;
    QString measuredText() const;
    void measure() const;

    mutable HintKey measuredFor;
    mutable QSize hint;
    mutable QSize minimumHint;
    mutable bool measured = false;
    // Whether the label's font has a fixed pitch, asked once per font.
    mutable QFont pitchFont;
    mutable bool pitchFixed = false;
    mutable bool pitchKnown = false;
};
