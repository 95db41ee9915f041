/*
 * Exercises the blink that a countdown window starts when its time reaches zero. A tick of 0 puts
 * the timer in its lit phase, and blink() then swaps dark and lit on demand, so in most tests the
 * phases follow from the calls and not from the clock. The tests read the label's style sheet and
 * text, or grab pixels where the question is what reaches the screen. blinkCadence instead leaves
 * the swapping to the windows' own timers and measures it.
 */
#include "outputfixture.h"
#include "readoutlabel.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using namespace OutputFixture;

namespace {

// Moves the window on by one phase; the slot is looked up by name, so QVERIFY catches a missing
// one. A failure returns from this helper and not from the calling test, which runs on.
void blink(OutputWindow &window)
{
    QVERIFY(QMetaObject::invokeMethod(&window, "tickBlink"));
}

} // namespace

class TestOutputBlink : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, also after a failed one. The application sheet applies to the
    // whole process, so one left behind would restyle the windows of later tests.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void blinkAlternatesWithBackground();
    void darkPhaseTickUpdatesOnlyTheBar();
    void blinkEndsLit_data();
    void blinkEndsLit();
    void blinkCadence();
    void darkPhaseInk_data();
    void darkPhaseInk();
    void copiedReadoutsLookBlended_data();
    void copiedReadoutsLookBlended();
};

void TestOutputBlink::blinkAlternatesWithBackground()
{
    Output out;
    out->onTimerTick(0);
    QCOMPARE(out.timer()->styleSheet(), bold(critical, 150));

    blink(*out);
    QCOMPARE(out.timer()->styleSheet(), bold(background, 150));
    QCOMPARE(out.timer()->text(), QStringLiteral("00:00"));

    blink(*out);
    QCOMPARE(out.timer()->styleSheet(), bold(critical, 150));
}

void TestOutputBlink::darkPhaseInk_data()
{
    QTest::addColumn<bool>("withImage");
    QTest::newRow("colour: no text at all") << false;
    QTest::newRow("image: text in the background colour") << true;
}

// The dark phase on a plain colour would draw text in the colour it is
// drawn on; it draws none. Over an image the text shows in that colour.
void TestOutputBlink::darkPhaseInk()
{
    QFETCH(bool, withImage);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("white.png"));
    QImage white(64, 64, QImage::Format_RGB32);
    white.fill(Qt::white);
    QVERIFY(white.save(path));

    Output out;
    out.settings.bgImageEnabled = withImage;
    out.settings.bgImagePath = path;
    out.show(960, 540);
    auto *timer = qobject_cast<ReadoutLabel *>(out.timer());
    QVERIFY(timer);
    out->onTimerTick(0);
    QVERIFY(timer->isTextVisible());
    blink(*out);
    QVERIFY(out.timerDark());
    QCOMPARE(timer->isTextVisible(), withImage);

    // geometry() is in the parent's coordinates while grab() takes the window's, so the rectangle
    // is shifted by where the parent's corner lies in the window.
    const QImage shot = out->grab(out.timer()->geometry().translated(
                                      out.timer()->parentWidget()->mapTo(&*out, QPoint())))
                            .toImage();
    int backgroundInk = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            backgroundInk += shot.pixelColor(x, y) == background;
    }
    // On the colour every pixel is the background; on the image only the
    // digits are.
    QCOMPARE(backgroundInk == shot.width() * shot.height(), !withImage);
    // Over the image the check above would also hold with no matching pixel at all; this one
    // proves that digits were drawn.
    QCOMPARE(backgroundInk > 1000, true);

    blink(*out);
    QVERIFY(timer->isTextVisible());
}

void TestOutputBlink::darkPhaseTickUpdatesOnlyTheBar()
{
    Output out;
    out->onTimerTick(0);
    blink(*out);
    const QColor later(0x80, 0x00, 0xff);
    out.settings.timerColorCritical = later;

    // Both ticks fall in the dark phase. The bar takes the new colour at once, without
    // refreshSettings(), while the timer keeps 00:00. The next lit phase then shows -00:02, the
    // latest value, and skips -00:01.
    out->onTimerTick(-1);
    out->onTimerTick(-2);
    QVERIFY(out.timerDark());
    QCOMPARE(out.timer()->text(), QStringLiteral("00:00"));
    QCOMPARE(out.bar()->styleSheet(), barStyle.arg(later.name()));
    QCOMPARE(out.bar()->value(), 0);

    blink(*out);
    QCOMPARE(out.timer()->text(), QStringLiteral("-00:02"));
    QCOMPARE(out.timer()->styleSheet(), bold(later, 150));
}

void TestOutputBlink::blinkEndsLit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");

    QTest::newRow("positive tick") << "tick 5"
                                   << "00:05" << warning;
    QTest::newRow("switch to count-up") << "count up"
                                        << "00:00" << critical;
    QTest::newRow("switch to countdown") << "count down"
                                         << "00:00" << critical;
}

// Whatever ends the blink draws the timer at once, even from a dark phase.
void TestOutputBlink::blinkEndsLit()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QColor, color);

    Output out;
    out->onTimerTick(0);
    blink(*out);
    QVERIFY(out.timerDark());

    // The last two rows both call setCountUp(), one with true and one with false. The window is
    // already counting down, since a count-up zero does not blink, so even choosing the mode it is
    // in must end the blink.
    if (how == QLatin1String("tick 5"))
        out->onTimerTick(5);
    else
        out->setCountUp(how == QLatin1String("count up"));
    QCOMPARE(out.timer()->text(), text);
    QCOMPARE(out.timer()->styleSheet(), bold(color, 150));
}

// The one real-time check: the blink's 500 ms cadence, and that the blink
// timer runs exactly when it should. Windows that must not blink are set up
// before the reference, so their timers, had they been started, would fire
// before the reference's.
void TestOutputBlink::blinkCadence()
{
    struct Case
    {
        const char *name;
        bool mustBlink;
        std::function<void(Output &)> setup;
    };
    const std::vector<Case> cases{
        {"blink off", false,
         [](Output &o) {
             o.settings.blinkEnabled = false;
             o->onTimerTick(0);
         }},
        {"count-up zero", false,
         [](Output &o) {
             o->setCountUp(true);
             o->onTimerTick(0);
         }},
        {"ended by a positive tick", false,
         [](Output &o) {
             o->onTimerTick(0);
             o->onTimerTick(3);
         }},
        {"ended by setCountUp", false,
         [](Output &o) {
             o->onTimerTick(0);
             o->setCountUp(true);
         }},
        {"setting turned off while blinking", true,
         [](Output &o) {
             // The blink is under way before the setting changes. Refreshing must let it run on,
             // so this window is expected to go dark.
             o->onTimerTick(0);
             o.settings.blinkEnabled = false;
             o->refreshSettings();
         }},
    };
    std::vector<std::unique_ptr<Output>> outputs;
    for (const Case &c : cases) {
        outputs.push_back(std::make_unique<Output>());
        c.setup(*outputs.back());
    }
    std::vector<bool> wentDark(cases.size(), false);
    // Latches the dark state: a window seen dark in one poll stays marked after it lights up
    // again.
    const auto sample = [&] {
        for (size_t i = 0; i < cases.size(); ++i)
            wentDark[i] = wentDark[i] || outputs[i]->timerDark();
    };

    Output ref;
    QElapsedTimer clock;
    clock.start();
    ref->onTimerTick(0);
    // QTRY_VERIFY runs the event loop and evaluates this until it holds, so every poll also
    // samples the other windows. The inner parentheses make the comma an operator inside a single
    // macro argument.
    QTRY_VERIFY((sample(), ref.timerDark()));
    const qint64 dark = clock.elapsed();
    // Allows 50 ms of slack under the 500 ms period. Lateness is not checked beyond the QTRY
    // timeout, because a busy machine can delay the event.
    QVERIFY2(dark >= 450, qPrintable(QString::number(dark)));

    ref->onTimerTick(-1);
    QCOMPARE(ref.timer()->text(), QStringLiteral("00:00"));
    QTRY_VERIFY((sample(), !ref.timerDark()));
    const qint64 lit = clock.elapsed() - dark;
    QVERIFY2(lit >= 450, qPrintable(QString::number(lit)));
    QCOMPARE(ref.timer()->text(), QStringLiteral("-00:01"));

    sample();
    for (size_t i = 0; i < cases.size(); ++i)
        QVERIFY2(wentDark[i] == cases[i].mustBlink, cases[i].name);
}

void TestOutputBlink::copiedReadoutsLookBlended_data()
{
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QString>("appSheet");
    QTest::newRow("colour") << false << QString();
    QTest::newRow("colour, application sheet")
        << false << QStringLiteral("QWidget { background-color: #1c1c1c; }");
    QTest::newRow("image") << true << QString();
}

// On a colour the readouts copy glyphs made on it; over an image they blend
// as before. Each phase looks as it does with the readouts blending.
void TestOutputBlink::copiedReadoutsLookBlended()
{
    QFETCH(bool, withImage);
    QFETCH(QString, appSheet);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(320, 180, QImage::Format_RGB32);
    // Neighbouring pixels differ, so glyphs put on the wrong patch of the picture would show. At
    // (160, 90) the colour is (127, 127, 250).
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 180, (x ^ y) & 0xff));
    }
    QVERIFY(photo.save(path));

    qApp->setStyleSheet(appSheet);
    Output out;
    out.settings.bgImageEnabled = withImage;
    out.settings.bgImagePath = path;
    out.show(960, 540);
    auto *timer = qobject_cast<ReadoutLabel *>(out.timer());
    auto *clock = qobject_cast<ReadoutLabel *>(out.clock());
    QVERIFY(timer && clock);
    const QColor backdrop = withImage ? QColor() : background;
    QCOMPARE(timer->backdrop(), backdrop);
    QCOMPARE(clock->backdrop(), backdrop);

    out->onTimerTick(0);
    for (int phase = 0; phase < 3; ++phase) {
        const QImage copied = out->grab().toImage();
        for (ReadoutLabel *label : {timer, clock})
            label->setBackdrop(QColor());
        const QImage blended = out->grab().toImage();
        // Without putting the backdrop back, the next round's first grab would blend as well and
        // be compared with its own like. The three rounds are lit, dark and lit again.
        for (ReadoutLabel *label : {timer, clock})
            label->setBackdrop(backdrop);
        QVERIFY2(copied == blended, qPrintable(QString::number(phase)));
        blink(*out);
    }
}

TESSARIN_TEST_MAIN(TestOutputBlink)
#include "tst_outputblink.moc"
