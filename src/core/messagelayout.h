#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QFontMetricsF;

// How a stage message is set: wrapped at word boundaries over up to three
// centred lines at its own size; smaller (down to `minPx`) only when three
// lines are not enough; the last line elided only when even that fails. The
// web view's page follows the same steps with the browser's measurements
// (resources/web/index.html), so keep the two in step.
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
    // (0 or less: no limit).
    static Result fit(const QString &text, const QFont &font, int px, int minPx, int width,
                      int height);
    // The lines of `text` at the metrics' size, at most `limit` + 1 of them
    // (the one past the limit says the text needs more).
    static QStringList wrap(const QString &text, const QFontMetricsF &metrics, int width,
                            int limit = -1);

private:
    struct Line
    {
        QString text;
        bool afterSpace = false; // began at a word, not inside a broken one
    };
    static QList<Line> wrapLines(const QString &text, const QFontMetricsF &metrics, int width,
                                 int limit, bool *broke);
    static Result elide(const QString &text, const QFont &font, int px, int width, int lines);
};
