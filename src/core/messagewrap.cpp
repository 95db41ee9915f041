#include "messagewrap.h"

#include "monotonesearch.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// The blanks between words: what "\s" matches without Unicode properties.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool fitsWidth(qreal advance, int width)
{
    return std::ceil(advance) <= width;
}

QFont sized(QFont font, int px)
{
    font.setPixelSize(std::max(1, px));
    return font;
}

} // namespace

// One fill of the lines at one size: the open line grows by as many words
// as fit, found by measuring the line at a guessed end and next to it.
class MessageWrap::Fill
{
public:
    Fill(const MessageWrap &wrap, const QFontMetricsF &metrics, int px, int width, int limit)
        : wrap(wrap)
        , metrics(metrics)
        , width(width)
        , limit(limit)
        , scale(qreal(px) / wrap.measuredPx)
    {}

    void run()
    {
        const qsizetype count = wrap.words.size();
        qsizetype next = 0;
        while (next < count) {
            const qsizetype last = lastFitting(next);
            if (last >= next) {
                next = last + 1;
                if (next == count)
                    break;
            }
            // The next word does not fit after what the line holds.
            if (open) {
                if (!push())
                    return;
                continue;
            }
            // Wider than a line on its own: broken between characters.
            broke = true;
            if (!breakWord(next))
                return;
            ++next;
        }
        if (open)
            push();
    }

    QList<Line> lines;
    bool broke = false;

private:
    qreal advance(qsizetype start, qsizetype end) const
    {
        return metrics.horizontalAdvance(wrap.joined.mid(start, end - start));
    }

    // False once the lines are past the limit.
    bool push()
    {
        lines.append(line);
        open = false;
        return limit < 0 || lines.size() <= limit;
    }

    // Puts the words from `from` on that fit on the line, and returns the
    // last of them (from - 1: none).
    qsizetype lastFitting(qsizetype from)
    {
        const qsizetype start = open ? line.start : wrap.words.at(from).start;
        const qreal before = open ? lineWidth + wrap.space * scale : 0;
        qsizetype widest = from - 1;
        qreal widestAdvance = 0;
        const auto fits = [&](qsizetype last) {
            const qreal a = advance(start, wrap.words.at(last).end);
            if (!fitsWidth(a, width))
                return false;
            if (last > widest) {
                widest = last;
                widestAdvance = a;
            }
            return true;
        };
        const qsizetype guess = wrap.guessLastWord(from, before, width, scale);
        const qsizetype last = lastHolding(from, wrap.words.size() - 1, guess, fits);
        if (last < from)
            return last;
        if (!open)
            line = Line{start, start};
        open = true;
        line.end = wrap.words.at(last).end;
        lineWidth = widestAdvance;
        return last;
    }

    // Sets word `index` over as many lines as it needs, each as full as
    // its characters allow; its last piece stays open for the words after
    // it. False once the lines are past the limit.
    bool breakWord(qsizetype index)
    {
        const Word &word = wrap.words.at(index);
        QList<qsizetype> bounds{word.start};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                                   wrap.joined.mid(word.start, word.end - word.start));
        while (finder.toNextBoundary() != -1)
            bounds.append(word.start + finder.position());
        const qsizetype pieces = bounds.size() - 1;
        const qreal perPiece =
            wrap.guessWidth(index, index, scale) / std::max<qsizetype>(1, pieces);
        qsizetype from = 0;
        while (true) {
            qsizetype widest = from;
            qreal widestAdvance = width;
            const auto fits = [&](qsizetype to) {
                const qreal a = advance(bounds.at(from), bounds.at(to));
                if (!fitsWidth(a, width))
                    return false;
                if (to > widest) {
                    widest = to;
                    widestAdvance = a;
                }
                return true;
            };
            const qsizetype guess = from + qsizetype(width / std::max<qreal>(1, perPiece));
            // The first character goes on the line even when it is too wide.
            const qsizetype to = std::max(from + 1, lastHolding(from + 1, pieces, guess, fits));
            line = Line{bounds.at(from), bounds.at(to)};
            open = true;
            lineWidth = widestAdvance;
            if (to == pieces)
                return true;
            if (!push())
                return false;
            from = to;
        }
    }

    const MessageWrap &wrap;
    const QFontMetricsF &metrics;
    const int width;
    const int limit;
    const qreal scale;
    bool open = false;
    Line line;
    qreal lineWidth = 0;
};

MessageWrap::MessageWrap(const QString &text, const QFont &font, int px)
{
    split(text);
    if (!words.isEmpty())
        measure(QFontMetricsF(sized(font, px)), px);
}

MessageWrap::MessageWrap(const QString &text, const QFontMetricsF &metrics, int px)
{
    split(text);
    if (!words.isEmpty())
        measure(metrics, px);
}

// The words between runs of blanks, joined by one space each.
void MessageWrap::split(const QString &text)
{
    joined.reserve(text.size());
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && isBlank(text.at(i)))
            ++i;
        const qsizetype from = i;
        while (i < size && !isBlank(text.at(i)))
            ++i;
        if (i == from)
            break;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        const qsizetype start = joined.size();
        joined += QStringView(text).mid(from, i - from);
        words.append(Word{start, joined.size()});
    }
}

// A word's guessed width is the sum of its characters' advances, each
// character measured once: no shaping, no kerning, and marks and halves of
// surrogate pairs only roughly right, which the lines' own measures correct.
void MessageWrap::measure(const QFontMetricsF &metrics, int px)
{
    measuredPx = std::max(1, px);
    space = metrics.horizontalAdvance(QLatin1Char(' '));
    QHash<char16_t, qreal> advances;
    reach.reserve(words.size() + 1);
    reach.append(0);
    for (const Word &word : std::as_const(words)) {
        qreal wide = 0;
        for (qsizetype i = word.start; i < word.end; ++i) {
            const QChar c = joined.at(i);
            auto known = advances.constFind(c.unicode());
            if (known == advances.constEnd())
                known = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            wide += *known;
        }
        reach.append(reach.last() + wide + space);
    }
}

qreal MessageWrap::guessWidth(qsizetype from, qsizetype to, qreal scale) const
{
    return (reach.at(to + 1) - reach.at(from) - space) * scale;
}

qsizetype MessageWrap::guessLastWord(qsizetype from, qreal before, qreal width, qreal scale) const
{
    const qreal bound = reach.at(from) + space + (width - before) / scale;
    const auto first = std::upper_bound(reach.cbegin() + from + 1, reach.cend(), bound);
    return qsizetype(first - reach.cbegin()) - 2;
}

QList<MessageWrap::Line> MessageWrap::lines(const QFontMetricsF &metrics, int px, int width,
                                            int limit, bool *broke) const
{
    Fill fill(*this, metrics, px, std::max(1, width), limit);
    fill.run();
    if (broke && fill.broke)
        *broke = true;
    return fill.lines;
}

int MessageWrap::guessLines(int px, int width, int limit, bool *broke) const
{
    const qreal scale = qreal(std::max(1, px)) / measuredPx;
    const qreal room = std::max(1, width);
    int count = 0;
    bool open = false;
    qreal lineWidth = 0;
    const auto full = [&] { return limit >= 0 && count > limit; };
    qsizetype next = 0;
    while (next < words.size()) {
        const qreal before = open ? lineWidth + space * scale : 0;
        const qsizetype last = guessLastWord(next, before, room, scale);
        if (last >= next) {
            lineWidth = before + guessWidth(next, last, scale);
            open = true;
            next = last + 1;
            if (next == words.size())
                break;
        }
        if (open) {
            ++count;
            open = false;
            if (full())
                return count;
            continue;
        }
        *broke = true;
        const qreal wide = guessWidth(next, next, scale);
        const int pieces = std::max(1, int(std::ceil(wide / room)));
        count += pieces - 1;
        if (full())
            return count;
        lineWidth = wide - (pieces - 1) * room;
        open = true;
        ++next;
    }
    return count + (open ? 1 : 0);
}
