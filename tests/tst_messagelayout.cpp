#include "messagelayout.h"
#include "testsupportcore.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

QFont sized(QFont font, int px)
{
    font.setPixelSize(px);
    return font;
}

bool fits(const QFontMetricsF &metrics, const QString &text, int width)
{
    return std::ceil(metrics.horizontalAdvance(text)) <= width;
}

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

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

// The rule as plainly as it can be put, and as slowly: each word added to a
// line is measured with the line, each grapheme of a broken word with its
// piece, and every size from the largest down is tried in turn.
namespace Plain {

struct Line
{
    QString text;
    bool afterSpace = false;
};

QList<Line> wrap(const QString &text, const QFontMetricsF &metrics, int width, int limit,
                 bool *broke)
{
    QList<Line> lines;
    Line line;
    const auto full = [&] { return limit >= 0 && lines.size() > limit; };
    const auto push = [&] {
        if (!line.text.isEmpty())
            lines.append(line);
        line = Line();
    };
    for (const QString &word : wordsOf(text)) {
        const QString candidate = line.text.isEmpty() ? word : line.text + QLatin1Char(' ') + word;
        if (fits(metrics, candidate, width)) {
            if (line.text.isEmpty())
                line.afterSpace = true;
            line.text = candidate;
            continue;
        }
        push();
        if (full())
            break;
        line.afterSpace = true;
        if (fits(metrics, word, width)) {
            line.text = word;
            continue;
        }
        *broke = true;
        for (const QString &g : graphemes(word)) {
            if (!line.text.isEmpty() && !fits(metrics, line.text + g, width)) {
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

bool tall(qsizetype lines, int px, int height)
{
    return height <= 0 || lines * px * MessageLayout::kLineHeight <= height;
}

MessageLayout::Result fit(const QString &text, const QFont &font, int px, int minPx, int width,
                          int height)
{
    minPx = std::clamp(minPx, 1, std::max(1, px));
    width = std::max(1, width);
    if (wordsOf(text).isEmpty())
        return {px, {}, false};
    for (int size = std::max(px, minPx); size >= minPx; --size) {
        const QFontMetricsF metrics(sized(font, size));
        bool broke = false;
        const QList<Line> lines = wrap(text, metrics, width, MessageLayout::kMaxLines, &broke);
        if (lines.size() <= MessageLayout::kMaxLines && tall(lines.size(), size, height) &&
            (!broke || size == minPx)) {
            MessageLayout::Result result{size, {}, false};
            for (const Line &line : lines)
                result.lines.append(line.text);
            return result;
        }
    }
    int count = MessageLayout::kMaxLines;
    while (count > 1 && !tall(count, minPx, height))
        --count;
    const QFontMetricsF metrics(sized(font, minPx));
    bool broke = false;
    const QList<Line> all = wrap(text, metrics, width, -1, &broke);
    MessageLayout::Result result{minPx, {}, true};
    for (int i = 0; i + 1 < count && i < all.size(); ++i)
        result.lines.append(all.at(i).text);
    QString rest;
    for (qsizetype i = count - 1; i < all.size(); ++i) {
        if (!rest.isEmpty() && all.at(i).afterSpace)
            rest += QLatin1Char(' ');
        rest += all.at(i).text;
    }
    result.lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    return result;
}

} // namespace Plain

// `count` words of ordinary lengths, numbered so that a cut shows.
QString numberedWords(int count)
{
    static const QStringList pool{QStringLiteral("please"),    QStringLiteral("wrap"),
                                  QStringLiteral("up"),        QStringLiteral("the"),
                                  QStringLiteral("questions"), QStringLiteral("now")};
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(pool.at(i % pool.size()) + QString::number(i));
    return out.join(QLatin1Char(' '));
}

// About `length` characters of made-up words of 1 to 12 letters, the same
// for the same seed.
QString madeUpText(int length, quint32 seed)
{
    QString text;
    while (text.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        const int letters = 1 + int(seed >> 24) % 12;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        for (int i = 0; i < letters; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text += QChar(u'a' + int(seed >> 25) % 26);
        }
    }
    return text.left(length);
}

struct Box
{
    const char *name;
    int px;
    int width;
    int height;
};

// The rooms a stage gives its message: a full-HD screen at the default and
// at a large size, a small window, a phone, a letterbox with one line, no
// height limit at all, and a line too narrow for any one letter.
const Box boxes[] = {
    {"1080p at 36", 36, 1860, 562},        {"1080p at 72", 72, 1860, 562},
    {"800x500 at 150", 150, 740, 300},     {"phone at 80", 80, 330, 400},
    {"letterbox at 150", 150, 940, 90},    {"no height limit", 36, 900, 0},
    {"narrower than a letter", 72, 12, 0},
};

QString lineReport(const MessageLayout::Result &r)
{
    return QStringLiteral("%1 px%2: [%3]")
        .arg(r.px)
        .arg(r.elided ? QStringLiteral(", cut") : QString())
        .arg(r.lines.join(QStringLiteral("] [")));
}

} // namespace

class TestMessageLayout : public QObject
{
    Q_OBJECT

private slots:
    void sameAsEveryCandidateMeasured_data();
    void sameAsEveryCandidateMeasured();
    void breaksAtWordsWhileWordsFit_data();
    void breaksAtWordsWhileWordsFit();
    void tooLongWordTakesTwoLinesAtHalfSize();
    void sameQuestionAnsweredFromMemory();
    void wrapGivesTheLines();
};

void TestMessageLayout::sameAsEveryCandidateMeasured_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    const QList<QPair<const char *, QString>> texts{
        {"short", QStringLiteral("Doors close in five minutes")},
        {"15 words", numberedWords(15)},
        {"30 words", numberedWords(30)},
        {"200 words", numberedWords(200)},
        {"500 characters", madeUpText(500, 1)},
        {"500 other characters", madeUpText(500, 7)},
        {"480 characters", madeUpText(480, 42)},
        {"one long word", QString(100, QLatin1Char('W'))},
        {"400 M", QString(400, QLatin1Char('M'))},
        {"a long word among short ones", QStringLiteral("Please ") + QString(70, QLatin1Char('x')) +
                                             QStringLiteral(" thank you all for coming tonight")},
        {"tabs, newlines and runs of spaces",
         QStringLiteral("  tabs\tand\nnewlines   and    spaces\r\nbetween\vthe\fwords  ")},
        {"no-break spaces", QStringLiteral("keep\u00a0these\u00a0together but not these ones")},
        {"Hebrew and English", QStringLiteral("שלום לכולם, Hello everyone: the session in Hall 3 "
                                              "starts in ten minutes after the break")},
        {"Arabic", QStringLiteral("مرحبا بكم جميعا في القاعة الكبرى، تبدأ الجلسة بعد عشر دقائق")},
        {"accents made of marks",
         QString(40, QLatin1Char('e')).replace(QLatin1String("e"), QStringLiteral("e\u0301")) +
             QStringLiteral(" and ") + numberedWords(8)},
        {"emoji",
         QStringLiteral("\U0001F44D\U0001F3FD").repeated(40) + QStringLiteral(" thumbs up")},
        {"no spaces at all", QStringLiteral("漢字かなカナ").repeated(40)},
    };
    for (const auto &[name, text] : texts) {
        for (const Box &box : boxes) {
            QTest::addRow("%s, %s", name, box.name)
                << text << QString() << box.px << box.width << box.height;
        }
    }
    QTest::newRow("serif, 500 characters")
        << madeUpText(500, 3) << QStringLiteral("serif") << 36 << 1860 << 562;
    QTest::newRow("monospace, 500 characters")
        << madeUpText(500, 5) << QStringLiteral("monospace") << 72 << 1860 << 562;
}

// The search for the size and the guessed line ends land on the lines that
// measuring every candidate gives: the same size, lines and cut.
void TestMessageLayout::sameAsEveryCandidateMeasured()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, px);
    QFETCH(int, width);
    QFETCH(int, height);

    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    const int minPx = (px + 1) / 2;
    MessageLayout layout;
    const MessageLayout::Result got = layout.fit(text, font, px, minPx, width, height);
    const MessageLayout::Result plain = Plain::fit(text, font, px, minPx, width, height);
    QCOMPARE(lineReport(got), lineReport(plain));
}

void TestMessageLayout::breaksAtWordsWhileWordsFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::newRow("ordinary words over three lines") << numberedWords(14) << 700;
    QTest::newRow("long words that each fit a line")
        << QStringLiteral("internationalisation electroencephalography uncharacteristically")
        << 560;
    QTest::newRow("one word per line") << QStringLiteral("overwhelming understanding") << 300;
    QTest::newRow("a run of blanks between words")
        << QStringLiteral("wrap\t\tup   the\nquestions   now please everyone") << 360;
}

// Lines end between words, each as full as the next word allows, and no
// word is split while it fits a line: at full size, nothing cut.
void TestMessageLayout::breaksAtWordsWhileWordsFit()
{
    QFETCH(QString, text);
    QFETCH(int, width);

    const QFont font;
    const int px = 36;
    MessageLayout layout;
    const MessageLayout::Result r = layout.fit(text, font, px, px / 2, width, 0);
    QCOMPARE(r.px, px);
    QVERIFY(!r.elided);
    QVERIFY2(r.lines.size() >= 2 && r.lines.size() <= 3, qPrintable(lineReport(r)));

    const QFontMetricsF metrics(sized(font, px));
    QStringList seen;
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        const QStringList lineWords = r.lines.at(i).split(QLatin1Char(' '));
        seen += lineWords;
        QVERIFY2(fits(metrics, r.lines.at(i), width), qPrintable(r.lines.at(i)));
        if (i + 1 < r.lines.size()) {
            const QString next = r.lines.at(i + 1).section(QLatin1Char(' '), 0, 0);
            QVERIFY2(!fits(metrics, r.lines.at(i) + QLatin1Char(' ') + next, width),
                     qPrintable(QStringLiteral("\"%1\" would have fitted after \"%2\"")
                                    .arg(next, r.lines.at(i))));
        }
    }
    // Whole words, in their order.
    QCOMPARE(seen, wordsOf(text));
}

// A word too wide for a line at every size but the smallest is broken
// there, once, into the two lines it needs: each as full as its letters
// allow, the two together the word.
void TestMessageLayout::tooLongWordTakesTwoLinesAtHalfSize()
{
    const QFont font;
    const int px = 72;
    const int minPx = px / 2;
    const int width = 800;
    const QFontMetricsF half(sized(font, minPx));
    // One and a half lines' worth at half size.
    const int count = int(std::ceil(1.5 * width / half.horizontalAdvance(QLatin1Char('W'))));
    const QString word(count, QLatin1Char('W'));
    QVERIFY(!fits(half, word, width) && fits(half, word.left(count / 2), width));

    MessageLayout layout;
    const MessageLayout::Result r = layout.fit(word, font, px, minPx, width, 0);
    QCOMPARE(r.px, minPx);
    QVERIFY(!r.elided);
    QCOMPARE(r.lines.size(), 2);
    QCOMPARE(r.lines.join(QString()), word);
    QVERIFY(fits(half, r.lines.at(0), width));
    QVERIFY(!fits(half, r.lines.at(0) + QLatin1Char('W'), width));
    QVERIFY(fits(half, r.lines.at(1), width));
}

// Laid out again in the same box, a text gets the same lines without being
// measured again; another box, font or text is laid out anew, and gets the
// lines a fresh layout gives.
void TestMessageLayout::sameQuestionAnsweredFromMemory()
{
    const QFont font;
    const QString text = madeUpText(480, 11);
    MessageLayout layout;
    const MessageLayout::Result first = layout.fit(text, font, 36, 18, 1860, 562);
    QCOMPARE(layout.layouts(), 1);
    QCOMPARE(lineReport(layout.fit(text, font, 36, 18, 1860, 562)), lineReport(first));
    QCOMPARE(layout.layouts(), 1);

    const auto fresh = [&](const QString &t, const QFont &f, int w, int h) {
        MessageLayout other;
        return lineReport(other.fit(t, f, 36, 18, w, h));
    };
    QCOMPARE(lineReport(layout.fit(text, font, 36, 18, 1000, 562)), fresh(text, font, 1000, 562));
    QCOMPARE(layout.layouts(), 2);
    QVERIFY(lineReport(layout.fit(text, font, 36, 18, 1000, 562)) != lineReport(first));
    QCOMPARE(layout.layouts(), 2);
    QCOMPARE(lineReport(layout.fit(text, font, 36, 18, 1000, 60)), fresh(text, font, 1000, 60));
    QCOMPARE(layout.layouts(), 3);
    QFont bold = font;
    bold.setBold(true);
    QCOMPARE(lineReport(layout.fit(text, bold, 36, 18, 1000, 60)), fresh(text, bold, 1000, 60));
    QCOMPARE(layout.layouts(), 4);
    const QString other = madeUpText(480, 12);
    QCOMPARE(lineReport(layout.fit(other, bold, 36, 18, 1000, 60)), fresh(other, bold, 1000, 60));
    QCOMPARE(layout.layouts(), 5);
    // Back in the first box: laid out again, the same lines as at first.
    QCOMPARE(lineReport(layout.fit(text, font, 36, 18, 1860, 562)), lineReport(first));
    QCOMPARE(layout.layouts(), 6);
}

// The lines at one size, past a limit too.
void TestMessageLayout::wrapGivesTheLines()
{
    const QFontMetricsF metrics(sized(QFont(), 36));
    const QString text = numberedWords(40) + QLatin1Char(' ') + QString(80, QLatin1Char('W'));
    for (const int limit : {-1, 0, 2, 3}) {
        bool broke = false;
        QStringList plain;
        for (const Plain::Line &line : Plain::wrap(text, metrics, 700, limit, &broke))
            plain.append(line.text);
        QCOMPARE(MessageLayout::wrap(text, metrics, 700, limit), plain);
    }
    QVERIFY(MessageLayout::wrap(QStringLiteral(" \t "), metrics, 700).isEmpty());
}

TESSARIN_GUI_CORE_TEST_MAIN(TestMessageLayout)
#include "tst_messagelayout.moc"
