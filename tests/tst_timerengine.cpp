/*
 * Exercises a TimerEngine through its slots and signals, mostly without waiting for real seconds.
 * The table tests bring an engine into a state with `run()` or direct calls, attach a `SignalLog`
 * and compare the exact sequence of signals and the final state. Because the log hears only what
 * follows its construction, where it is created decides which signals a test has to account for.
 * The tests of the tick grid, the cadence and the stall use the real clock instead and accept a
 * range of values, since timers and machine load shift the result by some milliseconds.
 */
#include "testsupportcore.h"
#include "timerengine.h"

#include <QElapsedTimer>
#include <QThread>

#include <limits>

// Records both of the engine's signals in one list, so the tests see their
// interleaving ("tick 2", "state false", ...).
class SignalLog : public QObject
{
public:
    // Both connections use the log as context object, so they end with it. The engine must outlive
    // construction only, but the tests declare it first, so the log is destroyed before it.
    explicit SignalLog(TimerEngine *engine)
    {
        connect(engine, &TimerEngine::tick, this,
                [this](int s) { events << QStringLiteral("tick %1").arg(s); });
        connect(engine, &TimerEngine::stateChanged, this, [this](bool r) {
            events << (r ? QStringLiteral("state true") : QStringLiteral("state false"));
        });
    }
    // Hands over the list and leaves it empty, so a second call returns only the signals that came
    // after the first.
    QStringList take() { return std::exchange(events, {}); }

private:
    QStringList events;
};

class TestTimerEngine : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void nextTickIsOnStartsGrid();
    void slotSequences_data();
    void slotSequences();
    void countdown_data();
    void countdown();
    void addSecondsLowersDurationForReset();
    void countUpSwitchContinuesFromValue();
    void tickCadence_data();
    void tickCadence();
    void stallCostsNoTime_data();
    void stallCostsNoTime();
};

namespace {

// One expiry of the engine's ticker, without waiting a real second.
void expire(TimerEngine &engine)
{
    // The slot is looked up by name at run time, so renaming it breaks this check and not the
    // build. A failing QVERIFY here leaves only this helper; the calling test records the failure
    // but runs on.
    QVERIFY(QMetaObject::invokeMethod(&engine, "onTimeout"));
}

// The calls a table row can name. A new value needs its own case in `run()`, or the step does
// nothing.
enum class Op { Start, Pause, Reset, SetDuration, AddSeconds, Expire };

struct Step
{
    Op op;
    // Read for SetDuration and AddSeconds only, in seconds; the other steps leave it at 0.
    int arg = 0;
};

void run(TimerEngine &engine, const Step &step)
{
    switch (step.op) {
    case Op::Start:
        engine.start();
        break;
    case Op::Pause:
        engine.pause();
        break;
    case Op::Reset:
        engine.reset();
        break;
    case Op::SetDuration:
        engine.setDuration(step.arg);
        break;
    case Op::AddSeconds:
        engine.addSeconds(step.arg);
        break;
    case Op::Expire:
        expire(engine);
        break;
    }
}

} // namespace

// Lets a Step travel through the test table as a QVariant. QList<Step> then works as a column too,
// because Qt registers lists of a declared type by itself.
Q_DECLARE_METATYPE(Step)

void TestTimerEngine::initialState()
{
    TimerEngine engine;
    // Rows below that set no duration rely on this starting value.
    QCOMPARE(engine.remaining(), 300);
    QVERIFY(!engine.isRunning());
    QVERIFY(!engine.isCountUp());
}

// The next tick is due a whole second after START, whatever a late expiry
// did; a stopped engine has none.
void TestTimerEngine::nextTickIsOnStartsGrid()
{
    TimerEngine engine;
    QCOMPARE(engine.msToNextTick(), -1);
    QElapsedTimer since;
    engine.start();
    since.start();
    const qint64 first = engine.msToNextTick();
    // The elapsed time is read after the value under test, so it can only widen the range. With 3
    // ms elapsed, 996 to 1000 is accepted; the extra 1 allows for rounding to whole milliseconds.
    QVERIFY(first >= 1000 - since.elapsed() - 1 && first <= 1000);
    // An expiry handled now steps one second; the next is due at 2 s.
    QVERIFY(QMetaObject::invokeMethod(&engine, "onTimeout"));
    const qint64 second = engine.msToNextTick();
    // With 3 ms elapsed this accepts 997 to 1998, and a tick due 2 s after the start gives about
    // 1997.
    QVERIFY(second > 1000 - since.elapsed() - 1 && second <= 2000 - since.elapsed() + 1);
    engine.pause();
    QCOMPARE(engine.msToNextTick(), -1);
}

void TestTimerEngine::slotSequences_data()
{
    QTest::addColumn<QList<Step>>("setup");
    QTest::addColumn<Step>("action");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("running");

    const Step start{Op::Start};
    QTest::newRow("start") << QList<Step>{} << start << QStringList{"state true"} << 300 << true;
    // A second start is silent: no repeated "state true".
    QTest::newRow("start while running")
        << QList<Step>{start} << start << QStringList{} << 300 << true;
    QTest::newRow("pause while running")
        << QList<Step>{start} << Step{Op::Pause} << QStringList{"state false"} << 300 << false;
    QTest::newRow("pause while stopped")
        << QList<Step>{} << Step{Op::Pause} << QStringList{} << 300 << false;
    // Unlike pause, reset announces the value and the stopped state even when nothing was running.
    QTest::newRow("reset while stopped")
        << QList<Step>{{Op::SetDuration, 90}, {Op::Expire}} << Step{Op::Reset}
        << QStringList{"tick 90", "state false"} << 90 << false;
    QTest::newRow("reset while running") << QList<Step>{start, {Op::Expire}} << Step{Op::Reset}
                                         << QStringList{"tick 300", "state false"} << 300 << false;
    // A new duration stops a running engine, and the tick with the new value comes before the
    // state change.
    QTest::newRow("setDuration while running")
        << QList<Step>{start} << Step{Op::SetDuration, 120}
        << QStringList{"tick 120", "state false"} << 120 << false;
    QTest::newRow("setDuration while stopped")
        << QList<Step>{} << Step{Op::SetDuration, 120} << QStringList{"tick 120"} << 120 << false;
    // setDuration takes a negative value as it is, whereas addSeconds below does not go under
    // zero.
    QTest::newRow("setDuration negative")
        << QList<Step>{} << Step{Op::SetDuration, -20} << QStringList{"tick -20"} << -20 << false;
    // 30 - 60 would be -30; the result is held at 0.
    QTest::newRow("minus a minute at 30")
        << QList<Step>{{Op::SetDuration, 30}} << Step{Op::AddSeconds, -60} << QStringList{"tick 0"}
        << 0 << false;
    QTest::newRow("plus a minute keeps running")
        << QList<Step>{start} << Step{Op::AddSeconds, 60} << QStringList{"tick 360"} << 360 << true;
    QTest::newRow("plus a minute in overtime at -10")
        << QList<Step>{{Op::SetDuration, -10}} << Step{Op::AddSeconds, 60} << QStringList{"tick 50"}
        << 50 << false;
    // -100 + 60 is still -40, so this too ends at 0 and not in overtime.
    QTest::newRow("plus a minute in overtime at -100")
        << QList<Step>{{Op::SetDuration, -100}} << Step{Op::AddSeconds, 60} << QStringList{"tick 0"}
        << 0 << false;
    // Adding 60 to the maximum less one would overflow an int; the sum is held at the maximum.
    QTest::newRow("plus a minute near the int limit")
        << QList<Step>{{Op::SetDuration, std::numeric_limits<int>::max() - 1}}
        << Step{Op::AddSeconds, 60} << QStringList{"tick 2147483647"}
        << std::numeric_limits<int>::max() << false;
}

void TestTimerEngine::slotSequences()
{
    QFETCH(QList<Step>, setup);
    QFETCH(Step, action);
    QFETCH(QStringList, emitted);
    QFETCH(int, remaining);
    QFETCH(bool, running);

    TimerEngine engine;
    for (const Step &step : setup)
        run(engine, step);
    // Attached after the setup, so `emitted` lists the action's signals alone.
    SignalLog log(&engine);
    run(engine, action);

    QCOMPARE(log.take(), emitted);
    QCOMPARE(engine.remaining(), remaining);
    QCOMPARE(engine.isRunning(), running);
}

void TestTimerEngine::countdown_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("overtime");
    QTest::addColumn<int>("expiries");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("running");

    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    const QString atLowest = QStringLiteral("tick %1").arg(lowest);
    const QString atHighest = QStringLiteral("tick %1").arg(highest);

    // The tick for zero is sent before the engine reports that it stopped.
    QTest::newRow("from 3 without overtime")
        << 3 << false << false << 3 << QStringList{"tick 2", "tick 1", "tick 0", "state false"}
        << false;
    QTest::newRow("from 1 with overtime")
        << 1 << false << true << 4 << QStringList{"tick 0", "tick -1", "tick -2", "tick -3"}
        << true;
    // The step comes before the check for the end, so a start at 0 still counts to -1 and then
    // stops.
    QTest::newRow("start at 0 without overtime")
        << 0 << false << false << 1 << QStringList{"tick -1", "state false"} << false;
    // The count stops at the ends of the int range instead of wrapping round.
    QTest::newRow("overtime held at the int minimum")
        << lowest + 1 << false << true << 3 << QStringList{atLowest, atLowest, atLowest} << true;
    // There is no lower value to step to, yet the expiry still sends its tick and the engine still
    // stops.
    QTest::newRow("start at the int minimum without overtime")
        << lowest << false << false << 1 << QStringList{atLowest, "state false"} << false;
    // The first expiry reaches the maximum; the next two repeat it, and the engine keeps running.
    QTest::newRow("count-up held at the int maximum")
        << highest - 1 << true << false << 3 << QStringList{atHighest, atHighest, atHighest}
        << true;
}

void TestTimerEngine::countdown()
{
    QFETCH(int, from);
    QFETCH(bool, up);
    QFETCH(bool, overtime);
    QFETCH(int, expiries);
    QFETCH(QStringList, emitted);
    QFETCH(bool, running);

    TimerEngine engine;
    engine.setOvertimeEnabled(overtime);
    engine.setCountUp(up);
    // Must come before start(), because setting a duration stops the engine. The log follows
    // start() so that "state true" stays out of the expected lists.
    engine.setDuration(from);
    engine.start();
    SignalLog log(&engine);
    for (int i = 0; i < expiries; ++i)
        expire(engine);

    QCOMPARE(log.take(), emitted);
    QCOMPARE(engine.isRunning(), running);
}

// addSeconds moves the value that reset returns to as well. 30 - 60 is held at 0, and the cut-off
// 30 is not carried along, so adding 45 gives 45 and not 15. In the second part 100 - 60 leaves
// 40.
void TestTimerEngine::addSecondsLowersDurationForReset()
{
    TimerEngine engine;
    engine.setDuration(30);
    engine.addSeconds(-60);
    engine.addSeconds(45);
    engine.reset();
    QCOMPARE(engine.remaining(), 45);

    engine.setDuration(100);
    engine.addSeconds(-60);
    engine.reset();
    QCOMPARE(engine.remaining(), 40);
}

void TestTimerEngine::countUpSwitchContinuesFromValue()
{
    TimerEngine engine;
    engine.setDuration(42);
    engine.start();
    SignalLog log(&engine);
    // Switching direction in mid-run sends no signal and does not stop the engine; the log below
    // holds just the two ticks after 42.
    engine.setCountUp(true);
    QVERIFY(engine.isCountUp());
    QVERIFY(engine.isRunning());
    expire(engine);
    expire(engine);
    QCOMPARE(log.take(), QStringList({"tick 43", "tick 44"}));

    // A count-up never stops by itself, not even without overtime at <= 0.
    engine.setOvertimeEnabled(false);
    engine.setDuration(-2);
    engine.start();
    // Drops what setDuration and start() sent, leaving only the ticks of the two expiries.
    log.take();
    expire(engine);
    expire(engine);
    QCOMPARE(log.take(), QStringList({"tick -1", "tick 0"}));
    QVERIFY(engine.isRunning());
}

void TestTimerEngine::tickCadence_data()
{
    QTest::addColumn<bool>("pauseFirst");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    // Pausing 0.7 s into a second drops that part: the next tick comes a
    // full second after the new start (Qt's default coarse timer may move
    // it up to 5 % towards a round time).
    QTest::newRow("pause then start") << true << 900 << 1300;
    // start() while running keeps the interval already under way.
    QTest::newRow("start while running") << false << 150 << 600;
}

void TestTimerEngine::tickCadence()
{
    QFETCH(bool, pauseFirst);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    TimerEngine engine;
    engine.start();
    // Short of a second, so no tick has come yet and about 300 ms of the interval are left.
    QTest::qWait(700);
    if (pauseFirst)
        engine.pause();
    QSignalSpy ticks(&engine, &TimerEngine::tick);
    QElapsedTimer clock;
    clock.start();
    // With the pause, a full second follows from here. Without it only the remaining 300 ms or so
    // do; an interval begun anew would take about 1000 ms and miss the 600 ms limit.
    engine.start();
    QVERIFY(ticks.wait(2000));
    QCOMPARE(ticks.size(), 1);
    QVERIFY2(clock.elapsed() >= minMs && clock.elapsed() <= maxMs,
             qPrintable(QStringLiteral("tick after %1 ms").arg(clock.elapsed())));
}

void TestTimerEngine::stallCostsNoTime_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("overtime");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<bool>("running");

    // 3.5 s hold three whole seconds, so 60 becomes 57, or 56 if the fourth second has also passed
    // by the time of the check.
    QTest::newRow("countdown") << 60 << false << true << 56 << 57 << true;
    QTest::newRow("count-up") << 0 << true << true << 3 << 4 << true;
    QTest::newRow("into overtime") << 2 << false << true << -2 << -1 << true;
    // Without overtime the count stops at zero, not past it.
    QTest::newRow("to zero without overtime") << 2 << false << false << 0 << 0 << false;
}

// The GUI thread blocked for 3.5 s (a slow disk, a heavy layout): once the
// loop runs again the count is where real time puts it.
void TestTimerEngine::stallCostsNoTime()
{
    QFETCH(int, from);
    QFETCH(bool, up);
    QFETCH(bool, overtime);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(bool, running);

    TimerEngine engine;
    engine.setOvertimeEnabled(overtime);
    engine.setCountUp(up);
    engine.setDuration(from);
    engine.start();
    QSignalSpy ticks(&engine, &TimerEngine::tick);
    // Sleeping, unlike QTest::qWait, runs no event loop, so no expiry is handled until the wait
    // below.
    QThread::msleep(3500);
    QVERIFY(ticks.wait(1500));
    QVERIFY2(engine.remaining() >= lowest && engine.remaining() <= highest,
             qPrintable(QStringLiteral("remaining %1").arg(engine.remaining())));
    QCOMPARE(engine.isRunning(), running);
    // A count that passed zero during the stall still arrived there.
    if (!up && from > 0 && lowest <= 0)
        QVERIFY(ticks.contains(QVariantList{0}));
}

TESSARIN_CORE_TEST_MAIN(TestTimerEngine)
#include "tst_timerengine.moc"
