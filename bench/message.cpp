// What laying out a new stage message costs, and a burst of pushes.
//
//   tessarin-bench-message [--rounds N] [--texts M]
//
// The output window's message font and room at 1920 x 1080 with the
// default sizes (1860 x 562 pixels for the lines). Each round lays out M
// new texts (made-up words, a new text every time, so nothing is
// remembered) and takes the median time per text; the figure is the median
// of the rounds and their spread. The floor, timed on the same texts in the
// same rounds: a bare QTextLayout of the text at its full size, set once
// into lines of that width by Qt's own wrapping. A first round warms the
// font engines of the sizes and is not counted.
//
// Then the output window itself, shown at 1920 x 1080: 150 new 480-character
// messages pushed in one go, as a client pushing 150 a second would, and
// the event loop's turn after them, which lays out and paints the last.

#include "appsettings.h"
#include "benchsupport.h"
#include "messagelayout.h"
#include "outputwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace BenchSupport;

namespace {

// The room the default sizes leave the message at 1920 x 1080: the
// window's height less its margins (20 + 14), the gap and the bar (8 + 20),
// the time (300 px) and the clock (80 px) at the line height of 1.2.
constexpr int kWidth = 1860;
constexpr int kRoom = 562;
constexpr int kBurst = 150;

enum class Words { Latin, Mixed, One };

// About `length` characters of made-up words of 1 to 12 letters: Latin,
// every other word Hebrew, or one word of all of them.
QString madeUpText(int length, quint32 seed, Words kind = Words::Latin)
{
    QString text;
    bool hebrew = false;
    while (text.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        const int letters = kind == Words::One ? length : 1 + int(seed >> 24) % 12;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        hebrew = kind == Words::Mixed && !hebrew;
        for (int i = 0; i < letters; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text +=
                hebrew ? QChar(0x05d0 + int(seed >> 25) % 27) : QChar(u'a' + int(seed >> 25) % 26);
        }
    }
    return text.left(length);
}

double sinceMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Qt's own wrapping of `text` into lines of the width, once: the least a
// program does to put the text on screen in lines.
int bareLayout(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kWidth);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

struct Case
{
    QString name;
    int length;
    int px;
    Words kind = Words::Latin;
};

struct Figures
{
    Stats layout;
    Stats floor;
    QString shown;
};

Figures measure(const Case &c, const QFont &labelFont, int rounds, int texts, quint32 &seed)
{
    QFont font = labelFont;
    font.setPixelSize(c.px);
    MessageLayout layout;
    QList<double> roundLayout;
    QList<double> roundFloor;
    QString shown;
    for (int round = 0; round <= rounds; ++round) {
        QList<double> layoutMs;
        QList<double> floorMs;
        for (int i = 0; i < texts; ++i) {
            const QString text = madeUpText(c.length, ++seed, c.kind);
            QElapsedTimer clock;
            clock.start();
            const MessageLayout::Result &r =
                layout.fit(text, labelFont, c.px, (c.px + 1) / 2, kWidth, kRoom);
            layoutMs.append(sinceMs(clock));
            shown = QStringLiteral("%1 lines at %2 px%3")
                        .arg(r.lines.size())
                        .arg(r.px)
                        .arg(r.elided ? QStringLiteral(", cut") : QString());
            clock.restart();
            bareLayout(text, font);
            floorMs.append(sinceMs(clock));
        }
        if (round == 0)
            continue; // the font engines of the sizes are made here
        roundLayout.append(stats(layoutMs).median);
        roundFloor.append(stats(floorMs).median);
    }
    return {stats(roundLayout), stats(roundFloor), shown};
}

QString spread(const Stats &s)
{
    return ms(s.min, 3) + QStringLiteral("–") + ms(s.max, 3);
}

// 150 pushes in one go and the turn of the event loop after them.
Stats burst(int rounds, quint32 &seed, int *layoutsPerBurst)
{
    AppSettings settings;
    OutputWindow output(&settings);
    output.resize(1920, 1080);
    output.show();
    if (!QTest::qWaitForWindowExposed(&output))
        return {};
    QList<double> times;
    for (int round = 0; round <= rounds; ++round) {
        const int before = output.messageLayouts();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kBurst; ++i)
            output.setMessage(madeUpText(480, ++seed));
        QCoreApplication::processEvents();
        const double elapsed = sinceMs(clock);
        *layoutsPerBurst = output.messageLayouts() - before;
        if (round > 0)
            times.append(elapsed);
    }
    return stats(times);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    isolate(dir);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds."),
                                          QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption textsOption(QStringLiteral("texts"),
                                         QStringLiteral("New texts per round."),
                                         QStringLiteral("M"), QStringLiteral("50"));
    parser.addOptions({roundsOption, textsOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int texts = std::max(1, parser.value(textsOption).toInt());

    // The font the stage's message label measures in.
    AppSettings settings;
    OutputWindow output(&settings);
    output.resize(1920, 1080);
    output.refreshSettings();
    const QFont labelFont =
        output.findChild<QLabel *>(QStringLiteral("outputMessageLabel"))->font();

    const QList<Case> cases{
        {QStringLiteral("500 characters at 36 px (set smaller)"), 500, 36},
        {QStringLiteral("500 characters at 72 px (cut at half size)"), 500, 72},
        {QStringLiteral("150 characters at 36 px (full size)"), 150, 36},
        {QStringLiteral("500 characters, Hebrew and English, at 36 px"), 500, 36, Words::Mixed},
        {QStringLiteral("one word of 500 characters at 36 px"), 500, 36, Words::One},
    };
    printTitle(QStringLiteral("A new message at 1920 x 1080 (%1 x %2 px of room), "
                              "median per text over %3 texts, %4 rounds")
                   .arg(kWidth)
                   .arg(kRoom)
                   .arg(texts)
                   .arg(rounds));
    Table table({QStringLiteral("text"), QStringLiteral("shown"), QStringLiteral("median ms"),
                 QStringLiteral("rounds ms"), QStringLiteral("floor ms"), QStringLiteral("ratio"),
                 QStringLiteral("<= 1 ms")});
    quint32 seed = 1;
    bool met = true;
    for (const Case &c : cases) {
        const Figures f = measure(c, labelFont, rounds, texts, seed);
        const bool within = f.layout.median <= 1.0;
        met = met && within;
        table.addRow({c.name, f.shown, ms(f.layout.median, 3), spread(f.layout),
                      ms(f.floor.median, 3), ratio(f.layout.median / f.floor.median),
                      verdict(within)});
    }
    table.print();

    int layouts = 0;
    const Stats b = burst(rounds, seed, &layouts);
    printTitle(QStringLiteral("%1 new 480-character messages pushed at once, and the event "
                              "loop's turn after them, %2 rounds")
                   .arg(kBurst)
                   .arg(rounds));
    Table pushes({QStringLiteral("median ms"), QStringLiteral("min ms"), QStringLiteral("max ms"),
                  QStringLiteral("layouts")});
    pushes.addRow({ms(b.median), ms(b.min), ms(b.max), QString::number(layouts)});
    pushes.print();
    return met ? 0 : 1;
}
