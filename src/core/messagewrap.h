#pragma once

#include <QList>
#include <QString>

class QFont;
class QFontMetricsF;

// A message's words, and their lines at a given size and width: greedy,
// at word boundaries, a word wider than the line broken between its
// characters. The words' widths are guessed once, from their characters'
// advances at the size the text was given in, and scaled for other sizes;
// they only guess where a line ends. Every break is then decided by
// measuring the line itself at the size asked for, so the lines are those
// a word-by-word fill measuring each candidate would give, at a few
// measures per line instead of one per word.
class MessageWrap
{
public:
    struct Line
    {
        // The line is text().mid(start, end - start).
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // `font` at `px` is what the words' widths are guessed in.
    MessageWrap(const QString &text, const QFont &font, int px);
    // Measured in `metrics`, which are `px` pixels in size.
    MessageWrap(const QString &text, const QFontMetricsF &metrics, int px);

    bool isEmpty() const { return words.isEmpty(); }
    // The words joined by single spaces: every line is a piece of it.
    const QString &text() const { return joined; }
    QString lineText(const Line &line) const
    {
        return joined.mid(line.start, line.end - line.start);
    }

    // The lines at the metrics' size `px`, at most `limit` + 1 of them (the
    // one past the limit says the text needs more; -1: no limit).
    // `broke`, if given, is set when a word had to be broken.
    QList<Line> lines(const QFontMetricsF &metrics, int px, int width, int limit,
                      bool *broke) const;
    // The number of lines the scaled widths alone give at `px` (up to
    // `limit` + 1), and whether a word seems wider than a line: a guess at
    // lines() without measuring anything.
    int guessLines(int px, int width, int limit, bool *broke) const;

private:
    struct Word
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    class Fill;

    void split(const QString &text);
    void measure(const QFontMetricsF &metrics, int px);
    // The scaled width of words `from` to `to` (inclusive) with the spaces
    // between them.
    qreal guessWidth(qsizetype from, qsizetype to, qreal scale) const;
    // The last word from `from` on whose run, after `before` pixels,
    // still fits in `width` by the scaled widths.
    qsizetype guessLastWord(qsizetype from, qreal before, qreal width, qreal scale) const;

    QString joined;
    QList<Word> words;
    // reach[i]: the width of the words before word i, a space after each,
    // at `measuredPx`.
    QList<qreal> reach;
    qreal space = 0;
    int measuredPx = 1;
};
