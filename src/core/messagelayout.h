#pragma once

#include "messagewrap.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QFontMetricsF;

// How a stage message is set: wrapped at word boundaries over up to three
// centred lines at its own size; smaller (down to `minPx`) only when three
// lines are not enough; the last line elided only when even that fails. The
// web view's page follows the same rule with the browser's measurements
// (resources/web/index.html), so keep the two in step; it steps through the
// sizes one by one, which lands on the same lines.
//
// A message can be pushed many times a second: the size is searched from a
// guess the words' widths give, so that a new text costs a few fills of its
// lines instead of one per pixel size, and an object keeps its last answer
// (and the words' widths) for the same text laid out again.
class MessageLayout
{
public:
    static constexpr int kMaxLines = 3;
    // The height of a line for the height check, in multiples of the size;
    // the web view sets its lines at this height.
    static constexpr double kLineHeight = 1.2;

    struct Result
    {
        int px = 0;
        QStringList lines;
        bool elided = false;
    };

    // `font` gives the family and weight; `height` the room for the lines
    // (0 or less: no limit). The same question as the last one is answered
    // from memory.
    const Result &fit(const QString &text, const QFont &font, int px, int minPx, int width,
                      int height);
    // How many of the calls to fit() laid a text out anew.
    int layouts() const { return layoutCount; }

    // The lines of `text` at the metrics' size, at most `limit` + 1 of them
    // (the one past the limit says the text needs more).
    static QStringList wrap(const QString &text, const QFontMetricsF &metrics, int width,
                            int limit = -1);

private:
    struct Question
    {
        QString text;
        QFont font;
        int px = 0;
        int minPx = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Question &o) const
        {
            return text == o.text && font == o.font && px == o.px && minPx == o.minPx &&
                   width == o.width && height == o.height;
        }
    };

    static Result layOut(const MessageWrap &words, const QFont &font, int px, int minPx, int width,
                         int height);
    static int guessSize(const MessageWrap &words, int px, int minPx, int width, int height);
    static Result elide(const MessageWrap &words, const QList<MessageWrap::Line> &lines,
                        const QFont &font, int px, int width, int count);

    std::optional<Question> asked;
    Result answer;
    // The words of the last text, measured once in its font.
    std::optional<MessageWrap> words;
    QString wordsText;
    QFont wordsFont;
    int layoutCount = 0;
};
