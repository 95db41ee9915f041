#include "messagelayout.h"

#include "monotonesearch.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>

namespace {

bool fitsHeight(qsizetype lines, int px, int height)
{
    return height <= 0 || lines * px * MessageLayout::kLineHeight <= height;
}

QFont sized(QFont font, int px)
{
    font.setPixelSize(px);
    return font;
}

QStringList texts(const MessageWrap &words, const QList<MessageWrap::Line> &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const MessageWrap::Line &line : lines)
        out.append(words.lineText(line));
    return out;
}

} // namespace

const MessageLayout::Result &MessageLayout::fit(const QString &text, const QFont &font, int px,
                                                int minPx, int width, int height)
{
    Question question{text, sized(font, std::max(1, px)), px, minPx, width, height};
    if (asked && *asked == question)
        return answer;
    // The words' widths only guide the search: measured in another size of
    // the same face they guide it as well.
    const QFont face = sized(font, 1);
    if (!words || wordsText != text || wordsFont != face) {
        words.emplace(text, font, std::max(1, px));
        wordsText = text;
        wordsFont = face;
    }
    answer = layOut(*words, font, px, minPx, width, height);
    asked = std::move(question);
    ++layoutCount;
    return answer;
}

QStringList MessageLayout::wrap(const QString &text, const QFontMetricsF &metrics, int width,
                                int limit)
{
    const MessageWrap words(text, metrics, 1);
    return texts(words, words.lines(metrics, 1, width, limit, nullptr));
}

// The largest size from `px` down to `minPx` at which the lines fit: three
// at most, within the height, and no word broken but at `minPx`. A size
// that fits has fewer or as many lines as any larger one, so the sizes are
// searched, not stepped through.
MessageLayout::Result MessageLayout::layOut(const MessageWrap &words, const QFont &font, int px,
                                            int minPx, int width, int height)
{
    minPx = std::clamp(minPx, 1, std::max(1, px));
    width = std::max(1, width);
    if (words.isEmpty())
        return Result{px, {}, false};
    const int top = std::max(px, minPx);
    QHash<int, QList<MessageWrap::Line>> tried;
    const auto fits = [&](qsizetype size) {
        const QFontMetricsF metrics(sized(font, int(size)));
        bool broke = false;
        const QList<MessageWrap::Line> lines =
            words.lines(metrics, int(size), width, kMaxLines, &broke);
        tried.insert(int(size), lines);
        return lines.size() <= kMaxLines && fitsHeight(lines.size(), int(size), height) &&
               (!broke || size == minPx);
    };
    const int guess = guessSize(words, top, minPx, width, height);
    const int size = int(lastHolding(minPx, top, guess, fits));
    if (size >= minPx)
        return Result{size, texts(words, tried.value(size)), false};
    // As many lines as the height takes, one at least.
    int count = kMaxLines;
    while (count > 1 && !fitsHeight(count, minPx, height))
        --count;
    if (!tried.contains(minPx))
        fits(minPx);
    return elide(words, tried.value(minPx), font, minPx, width, count);
}

// The size at which the scaled widths alone would fit the lines.
int MessageLayout::guessSize(const MessageWrap &words, int px, int minPx, int width, int height)
{
    const auto fits = [&](qsizetype size) {
        bool broke = false;
        const int count = words.guessLines(int(size), width, kMaxLines, &broke);
        return count <= kMaxLines && fitsHeight(count, int(size), height) &&
               (!broke || size == minPx);
    };
    return int(std::max<qsizetype>(minPx, lastHolding(minPx, px, px, fits)));
}

// The first `count` lines at `px`, the last of them ending in an ellipsis
// where the rest of the text is cut. `lines` are the lines at `px`, up to
// one past the most that fit or all of them.
MessageLayout::Result MessageLayout::elide(const MessageWrap &words,
                                           const QList<MessageWrap::Line> &lines, const QFont &font,
                                           int px, int width, int count)
{
    Result result{px, {}, true};
    for (qsizetype i = 0; i + 1 < count && i < lines.size(); ++i)
        result.lines.append(words.lineText(lines.at(i)));
    // The rest of the text from the last line shown on, as the lines hold
    // it: the lines are pieces of the text, one after the other.
    const QString rest =
        count - 1 < lines.size() ? words.text().mid(lines.at(count - 1).start) : QString();
    const QFontMetricsF metrics(sized(font, px));
    result.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return result;
}
