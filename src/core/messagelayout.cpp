/*
 * Breaks a message into lines and picks the pixel size for them. fit() goes down from the wanted
 * size, wraps the text anew at each step with wrapLines(), and takes the first size that passes;
 * if none does, elide() cuts the text at the smallest one. No state is kept between calls.
 */
#include "messagelayout.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

bool fitsWidth(const QFontMetricsF &metrics, const QString &text, int width)
{
    return std::ceil(metrics.horizontalAdvance(text)) <= width;
}

// Three lines at 50 px need 3 * 50 * 1.2 = 180 of height.
bool fitsHeight(int lines, int px, int height)
{
    return height <= 0 || lines * px * MessageLayout::kLineHeight <= height;
}

QStringList words(const QString &text)
{
    // A line break in the message counts as a blank like any other, so it does not force a new
    // line.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// The user-perceived characters of `word`, so that a word too long for a
// line is never broken inside a letter and its marks.
QStringList graphemes(const QString &word)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        out.append(word.mid(from, finder.position() - from));
        from = finder.position();
    }
    return out;
}

QFont sized(QFont font, int px)
{
    font.setPixelSize(px);
    return font;
}

} // namespace

// Greedy: a word joins the current line if it fits, else it starts the next. A negative `limit`
// means no limit. `broke` may be null and is only ever set to true, so the caller starts it at
// false.
QList<MessageLayout::Line> MessageLayout::wrapLines(const QString &text,
                                                    const QFontMetricsF &metrics, int width,
                                                    int limit, bool *broke)
{
    QList<Line> lines;
    Line line;
    const auto full = [&] { return limit >= 0 && lines.size() > limit; };
    const auto push = [&] {
        if (!line.text.isEmpty())
            lines.append(line);
        line = Line();
    };
    for (const QString &word : words(text)) {
        const QString candidate = line.text.isEmpty() ? word : line.text + QLatin1Char(' ') + word;
        if (fitsWidth(metrics, candidate, width)) {
            if (line.text.isEmpty())
                line.afterSpace = true;
            line.text = candidate;
            continue;
        }
        // Does nothing on an empty line, so an overlong first word leaves no blank line above it.
        push();
        if (full())
            break;
        line.afterSpace = true;
        if (fitsWidth(metrics, word, width)) {
            line.text = word;
            continue;
        }
        // Wider than a line on its own: broken between characters.
        if (broke)
            *broke = true;
        for (const QString &g : graphemes(word)) {
            // The test for an empty line lets a character wider than the whole line stand alone;
            // without it, empty lines would be pushed.
            if (!line.text.isEmpty() && !fitsWidth(metrics, line.text + g, width)) {
                // The fresh line has afterSpace false, which tells elide() to join it to the one
                // before without a blank.
                push();
                if (full())
                    return lines;
            }
            line.text += g;
        }
    }
    push();
    return lines;
}

QStringList MessageLayout::wrap(const QString &text, const QFontMetricsF &metrics, int width,
                                int limit)
{
    QStringList out;
    for (const Line &line : wrapLines(text, metrics, width, limit, nullptr))
        out.append(line.text);
    return out;
}

MessageLayout::Result MessageLayout::fit(const QString &text, const QFont &font, int px, int minPx,
                                         int width, int height)
{
    // Keeps the loop below running at least once: a `px` of 0 gives a `minPx` of 1 and a single
    // try at size 1.
    minPx = std::clamp(minPx, 1, std::max(1, px));
    width = std::max(1, width);
    if (words(text).isEmpty())
        return Result{px, {}, false};
    for (int size = std::max(px, minPx); size >= minPx; --size) {
        const QFontMetricsF metrics(sized(font, size));
        // A word is broken inside only at the smallest size.
        bool broke = false;
        const QList<Line> lines = wrapLines(text, metrics, width, kMaxLines, &broke);
        if (lines.size() <= kMaxLines && fitsHeight(int(lines.size()), size, height) &&
            (!broke || size == minPx)) {
            Result result{size, {}, false};
            for (const Line &line : lines)
                result.lines.append(line.text);
            return result;
        }
    }
    // As many lines as the height takes, one at least.
    int lines = kMaxLines;
    // With a `minPx` of 20 and a height of 50, three lines need 72 and two need 48, so two remain.
    while (lines > 1 && !fitsHeight(lines, minPx, height))
        --lines;
    return elide(text, font, minPx, width, lines);
}

// The first `count` lines at `px`, the last of them ending in an ellipsis
// where the rest of the text is cut.
MessageLayout::Result MessageLayout::elide(const QString &text, const QFont &font, int px,
                                           int width, int count)
{
    const QFontMetricsF metrics(sized(font, px));
    // Wrapped without a limit, because the text past the last line is needed for the cut.
    const QList<Line> all = wrapLines(text, metrics, width, -1, nullptr);
    Result result{px, {}, true};
    for (int i = 0; i + 1 < count && i < all.size(); ++i)
        result.lines.append(all.at(i).text);
    QString rest;
    // Puts the remaining lines back into one string, a broken word without a gap, so that the
    // elision fills the last line's full width.
    for (qsizetype i = count - 1; i < all.size(); ++i) {
        if (!rest.isEmpty() && all.at(i).afterSpace)
            rest += QLatin1Char(' ');
        rest += all.at(i).text;
    }
    result.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return result;
}
