/*
 * Drives one output window through its public calls and by-name slot calls, then reads back label
 * texts, style sheets, sizes and pixels. Most tests build a fresh window from the fixture, change
 * its settings in place, and then let a refresh, a resize or a show carry those settings to the
 * labels. Table-driven tests keep their inputs and expected results in a companion function of
 * rows. Work the window puts off is run explicitly, by turning the event loop or by sending one
 * kind of posted event, so the checks don't wait on real timers.
 */
#include "outputfixture.h"
#include "testsupport.h"

#include <QScreen>
#include <QTemporaryDir>

#include <QFontInfo>
#include <QPointer>

#include <limits>

using namespace OutputFixture;

namespace {

// Runs the clock's slot by name through the meta-object, so a test need not wait for a timer. The
// call is direct within one thread: the label is up to date on return.
void tickClock(OutputWindow &window)
{
    // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
    // runs on.
    QVERIFY(QMetaObject::invokeMethod(&window, "tickClock"));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the rows for the slot of the same name, which then runs once per row.
class TestOutputWindow : public QObject
{
    Q_OBJECT

private slots:
    void initialWindow();
    void timeText_data();
    void timeText();
    void thresholdColour_data();
    void thresholdColour();
    void progress_data();
    void progress();
    void fontScale_data();
    void fontScale();
    void zeroHeightKeepsSizes();
    void largeTypeKeepsWindowSize();
    void readoutsUseFixedWidthDigits();
    void viewModes_data();
    void viewModes();
    void clockKeepsOldTextUntilItsTick();
    void clockPatterns_data();
    void clockPatterns();
    void closeOnlyHides();
    void screenMatchesFullPaint_data();
    void screenMatchesFullPaint();
};

// Checks the state before any tick: five minutes on the timer and a full bar. The bar counts in
// thousandths, so 1000 is the whole duration.
void TestOutputWindow::initialWindow()
{
    Output out;
    QCOMPARE(out->windowTitle(), QStringLiteral("Tessarin — Output"));
    // With this attribute set, closing the window would delete it instead of hiding it.
    QVERIFY(!out->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(out.timer()->text(), QStringLiteral("05:00"));
    QCOMPARE(out.bar()->minimum(), 0);
    QCOMPARE(out.bar()->maximum(), 1000);
    QCOMPARE(out.bar()->value(), 1000);
    QVERIFY(!out.bar()->isTextVisible());
    QCOMPARE(out.bar()->height(), 20);
    QVERIFY(out.message()->text().isEmpty());
    QVERIFY(!out.message()->wordWrap());
}

// Minutes are never carried into hours, so 59940 s reads 999:00. The sign stands before the whole
// text, and the digits are those of the absolute value.
void TestOutputWindow::timeText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "00:00";
    QTest::newRow("59") << 59 << "00:59";
    QTest::newRow("a minute") << 60 << "01:00";
    QTest::newRow("3599") << 3599 << "59:59";
    QTest::newRow("an hour has no hour field") << 3600 << "60:00";
    QTest::newRow("longest duration") << 59940 << "999:00";
    QTest::newRow("a second over") << -1 << "-00:01";
    QTest::newRow("75 over") << -75 << "-01:15";
    // The magnitude, 2147483648, does not fit in an int, so negating the value as an int would
    // overflow. 2147483648 = 35791394 * 60 + 8, hence 35791394:08.
    QTest::newRow("lowest int") << std::numeric_limits<int>::min() << "-35791394:08";
}

void TestOutputWindow::timeText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);

    Output out;
    out->onTimerTick(seconds);
    QCOMPARE(out.timer()->text(), text);
}

// The warning colour starts at the threshold itself (60, not 59) and gives way to critical at 0.
// The count-up rows expect the same limits, so the direction must not change the colour.
void TestOutputWindow::thresholdColour_data()
{
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QColor>("color");

    QTest::newRow("61 normal") << false << 61 << normal;
    QTest::newRow("60 warning") << false << 60 << warning;
    QTest::newRow("1 warning") << false << 1 << warning;
    QTest::newRow("0 critical") << false << 0 << critical;
    QTest::newRow("-5 critical") << false << -5 << critical;
    QTest::newRow("count-up 61 normal") << true << 61 << normal;
    QTest::newRow("count-up 30 warning") << true << 30 << warning;
    QTest::newRow("count-up 0 critical") << true << 0 << critical;
}

void TestOutputWindow::thresholdColour()
{
    QFETCH(bool, countUp);
    QFETCH(int, seconds);
    QFETCH(QColor, color);

    Output out;
    out.settings.warningThreshold = 60;
    out->setCountUp(countUp);
    out->onTimerTick(seconds);
    // Timer and bar must take the same colour from one tick. 150 px is the timer size the window
    // starts with, as this test neither shows nor resizes it.
    QCOMPARE(out.timer()->styleSheet(), bold(color, 150));
    QCOMPARE(out.bar()->styleSheet(), barStyle.arg(color.name()));
}

// The value is 1000 * seconds / total, rounded and held within 0..1000. One second of 7 gives
// 142.86, so 143; 600 of 300 would give 2000 and stops at 1000. A total below 1 is taken as 1,
// which avoids dividing by zero.
void TestOutputWindow::progress_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("value");

    QTest::newRow("half") << 300 << 150 << 500;
    QTest::newRow("full") << 300 << 300 << 1000;
    QTest::newRow("over the total") << 300 << 600 << 1000;
    QTest::newRow("overtime") << 300 << -10 << 0;
    QTest::newRow("rounds to nearest") << 7 << 1 << 143;
    QTest::newRow("total 0 counts as 1, at 1") << 0 << 1 << 1000;
    QTest::newRow("total 0 counts as 1, at 0") << 0 << 0 << 0;
    QTest::newRow("negative total counts as 1") << -20 << 5 << 1000;
    // 1000 times this total is far beyond an int, so the product needs a wider type.
    QTest::newRow("no overflow near the int limit")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 1000;
}

void TestOutputWindow::progress()
{
    QFETCH(int, total);
    QFETCH(int, seconds);
    QFETCH(int, value);

    Output out;
    // The tick comes before the total on purpose: the first check shows that a new total moves the
    // bar by itself, the second that a tick uses the stored total.
    out->onTimerTick(seconds);
    out->setTotalSeconds(total);
    QCOMPARE(out.bar()->value(), value);
    out->onTimerTick(seconds);
    QCOMPARE(out.bar()->value(), value);
}

// Sizes are set for a height of 1080 and scale with the real one. At 100, the timer's 300 gives
// 27.8, rounded to 28, while the clock's 7.4 and the message's 3.3 are raised to 10 and 8. At 540,
// 301 gives 150.5, which rounds up to 151.
void TestOutputWindow::fontScale_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("timerFontSize");
    QTest::addColumn<int>("timerPx");
    QTest::addColumn<int>("clockPx");
    QTest::addColumn<int>("messagePx");

    QTest::newRow("1080") << 1080 << 300 << 300 << 80 << 36;
    QTest::newRow("540") << 540 << 300 << 150 << 40 << 18;
    QTest::newRow("100 raised to the minimums") << 100 << 300 << 28 << 10 << 8;
    QTest::newRow("half rounds up") << 540 << 301 << 151 << 40 << 18;
}

// Sizes follow the window through its resize events alone.
void TestOutputWindow::fontScale()
{
    QFETCH(int, height);
    QFETCH(int, timerFontSize);
    QFETCH(int, timerPx);
    QFETCH(int, clockPx);
    QFETCH(int, messagePx);

    Output out;
    out.settings.timerFontSize = timerFontSize;
    out.show(1920, 1080);
    out->resize(height * 16 / 9, height);
    QCOMPARE(out->height(), height);
    QCOMPARE(pixelSize(out.timer()), timerPx);
    QCOMPARE(pixelSize(out.clock()), clockPx);
    QCOMPARE(out.message()->styleSheet(),
             messageStyle.arg(out.settings.messageColor.name()).arg(messagePx));
    QCOMPARE(out.clock()->styleSheet(), bold(out.settings.clockColor, clockPx));
}

// A height of 0 would scale every size to nothing. The 150 px set at 540 must outlast both the
// resize and the refresh that follows.
void TestOutputWindow::zeroHeightKeepsSizes()
{
    Output out;
    out.show(960, 540);
    out->resize(960, 0);
    out->refreshSettings();
    QCOMPARE(pixelSize(out.timer()), 150);
}

// The largest sizes the settings allow need more height than the screen has.
// The window must stay the size it was given, not grow to fit its text.
void TestOutputWindow::largeTypeKeepsWindowSize()
{
    Output out;
    out.settings.timerFontSize = 550;
    out.settings.clockFontSize = 300;
    out.settings.messageFontSize = 150;
    out.show(1920, 1080);
    out->setMessage(QString(200, QLatin1Char('W')));
    // Layout requests are posted events, and one pass can post another. Several turns give the
    // window time to grow if its contents could push it.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(out->size(), QSize(1920, 1080));
    QCOMPARE(pixelSize(out.timer()), 550);
}

void TestOutputWindow::readoutsUseFixedWidthDigits()
{
    Output out;
    out.show(1920, 1080);
    for (QLabel *label : {out.timer(), out.clock()}) {
        const QFont font = label->font();
        // QFontInfo describes the font actually found on the system, whereas QFont only holds what
        // was asked for.
        QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
        QVERIFY(QFontInfo(font).bold());
        const QFontMetrics metrics(font);
        const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
        // The colon and the minus sign must be as wide as a digit too, or the readout would shift
        // when the sign appears.
        for (const QChar c : QStringLiteral("123456789:-"))
            QCOMPARE(metrics.horizontalAdvance(c), advance);
    }
}

// Mode 0 shows the timer, 1 the clock and 2 both. An unknown mode leaves the view as it was, which
// is why the last two rows start from different modes and expect different labels.
void TestOutputWindow::viewModes_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("timerShown");
    QTest::addColumn<bool>("clockShown");

    QTest::newRow("timer") << 2 << 0 << true << false;
    QTest::newRow("clock") << 2 << 1 << false << true;
    QTest::newRow("both") << 0 << 2 << true << true;
    QTest::newRow("unknown after timer") << 0 << 3 << true << false;
    QTest::newRow("unknown after clock") << 1 << -1 << false << true;
}

void TestOutputWindow::viewModes()
{
    QFETCH(int, before);
    QFETCH(int, mode);
    QFETCH(bool, timerShown);
    QFETCH(bool, clockShown);

    Output out;
    // A child's isVisible() is false while its window is hidden, so the window has to be shown
    // first.
    out.show(960, 540);
    out->setViewMode(before);
    out->setViewMode(mode);
    QCOMPARE(out.timer()->isVisible(), timerShown);
    QCOMPARE(out.clock()->isVisible(), clockShown);
}

// The clock label is only written by its own tick and by a refresh outside
// the Timer view; a text of the 24-hour pattern stays until then.
void TestOutputWindow::clockKeepsOldTextUntilItsTick()
{
    static const QRegularExpression twentyFour(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    static const QRegularExpression twelve(QStringLiteral("^\\d\\d:\\d\\d (AM|PM)$"));
    Output out;
    out->setViewMode(OutputWindow::Timer);
    out.settings.clock24hr = false;
    out.settings.clockShowSeconds = false;
    out->refreshSettings();
    // In the Timer view neither the refresh above nor this tick writes the label, so the text
    // still has the 24-hour shape from before the settings changed.
    tickClock(*out);
    const QString old = out.clock()->text();
    QVERIFY2(twentyFour.match(old).hasMatch(), qPrintable(old));

    out->setViewMode(OutputWindow::Clock);
    // isHidden() tells whether the label itself was hidden, so the check holds even though this
    // test never shows the window.
    QVERIFY(!out.clock()->isHidden());
    QCOMPARE(out.clock()->text(), old);

    tickClock(*out);
    QVERIFY2(twelve.match(out.clock()->text()).hasMatch(), qPrintable(out.clock()->text()));
}

void TestOutputWindow::clockPatterns_data()
{
    QTest::addColumn<bool>("clock24hr");
    QTest::addColumn<bool>("showSeconds");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shape");

    QTest::newRow("24 h, seconds") << true << true << "HH:mm:ss"
                                   << "^\\d\\d:\\d\\d:\\d\\d$";
    QTest::newRow("24 h") << true << false << "HH:mm"
                          << "^\\d\\d:\\d\\d$";
    QTest::newRow("12 h, seconds") << false << true << "hh:mm:ss AP"
                                   << "^(0\\d|1[0-2]):\\d\\d:\\d\\d (AM|PM)$";
    QTest::newRow("12 h") << false << false << "hh:mm AP"
                          << "^(0\\d|1[0-2]):\\d\\d (AM|PM)$";
}

void TestOutputWindow::clockPatterns()
{
    QFETCH(bool, clock24hr);
    QFETCH(bool, showSeconds);
    QFETCH(QString, pattern);
    QFETCH(QString, shape);

    Output out;
    out.settings.clock24hr = clock24hr;
    out.settings.clockShowSeconds = showSeconds;
    out->refreshSettings();
    const QString text = out.clock()->text();
    QVERIFY2(QRegularExpression(shape).match(text).hasMatch(), qPrintable(text));

    const QTime shown = QTime::fromString(text, pattern);
    QVERIFY(shown.isValid());
    // Adding a day before the modulo keeps the result right across midnight: 23:59:59 shown and
    // 00:00:01 now give -86398 + 86400 = 2.
    const int behind = (shown.secsTo(QTime::currentTime()) + 86400) % 86400;
    // Without seconds the text parses as the start of its minute, so it can be 59 s old and still
    // correct; the rest is slack for a slow run.
    QVERIFY2(behind <= (showSeconds ? 2 : 62), qPrintable(text));
}

void TestOutputWindow::closeOnlyHides()
{
    Output out;
    out.show(400, 300);
    const QPointer<OutputWindow> guard(&*out);
    QVERIFY(out->close());
    // Deferred deletes are not run by an ordinary call to processEvents(), so they are sent here
    // by type. A window that had scheduled its own deletion would then be gone and the guard null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    QVERIFY(out->isHidden());

    out.show(400, 300);
    QVERIFY(out->isVisible());
}

void TestOutputWindow::screenMatchesFullPaint_data()
{
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QStringList>("steps");

    // Ticks: one digit, two, threshold colours, a longer text, count-up.
    const QStringList countdown{"tick 300", "tick 299", "tick 290", "tick 61",   "tick 60",
                                "tick 59",  "tick 10",  "tick 9",   "tick 1",    "tick 0",
                                "tick -1",  "tick -10", "up",       "tick 3599", "tick 3600"};
    // The blink's phases, a tick in the dark phase, and its end.
    const QStringList blink{"tick 1", "tick 0",  "blink", "tick -1", "blink",
                            "blink",  "tick -2", "blink", "tick 5"};
    const QStringList clock{"clock", "message", "clock", "clear", "clock"};
    // Each script runs over a plain colour and over a photo, six rows in all.
    for (const bool image : {false, true}) {
        const char *on = image ? "image" : "colour";
        QTest::addRow("countdown, %s", on) << image << countdown;
        QTest::addRow("blink, %s", on) << image << blink;
        QTest::addRow("clock and message, %s", on) << image << clock;
    }
}

// What reaches the screen after each change, painted only where something
// changed, is what a paint of the whole window gives.
void TestOutputWindow::screenMatchesFullPaint()
{
    QFETCH(bool, withImage);
    QFETCH(QStringList, steps);

    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage image(640, 360, QImage::Format_RGB32);
    // Colour changes from pixel to pixel, so a background patch repainted at a wrong offset or
    // scale shows up in the comparison. A flat picture would hide it.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 360, (x ^ y) & 0xff));
    }
    QVERIFY(image.save(photo));
    Output out;
    out.settings.bgImageEnabled = withImage;
    out.settings.bgImagePath = photo;
    out->refreshSettings();
    out.show(960, 540);

    for (const QString &step : steps) {
        // A step is a verb with an optional number: "tick -10" splits into "tick" and "-10". Only
        // tick reads the second word.
        const QStringList words = step.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("tick"))
            out->onTimerTick(words[1].toInt());
        else if (words[0] == QLatin1String("up"))
            out->setCountUp(true);
        else if (words[0] == QLatin1String("blink"))
            QVERIFY(QMetaObject::invokeMethod(&out.window, "tickBlink"));
        else if (words[0] == QLatin1String("clock"))
            QVERIFY(QMetaObject::invokeMethod(&out.window, "tickClock"));
        else if (words[0] == QLatin1String("message"))
            out->setMessage(QStringLiteral("Two minutes, please"));
        else if (words[0] == QLatin1String("clear"))
            out->clearMessage();
        // A message's lines are laid out when the event loop turns.
        if (words[0] == QLatin1String("message") || words[0] == QLatin1String("clear"))
            QCoreApplication::processEvents();
        // The window's pending repaint, as the event loop would run it.
        QCoreApplication::sendPostedEvents(&out.window, QEvent::UpdateRequest);
        // Reads back what the partial repaints have left on the screen, including anything stale
        // from earlier steps.
        const QImage screen =
            out->screen()->grabWindow(out->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // grab() paints the whole window afresh into a pixmap. Both pictures are converted to one
        // format, since images of different formats don't compare as equal.
        const QImage full = out->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), full.size());
        QVERIFY2(screen == full, qPrintable(QStringLiteral("after \"%1\"").arg(step)));
    }
}

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code compiled in this way.
TESSARIN_TEST_MAIN(TestOutputWindow)
#include "tst_outputwindow.moc"
