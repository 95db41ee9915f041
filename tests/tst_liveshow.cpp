/*
 * Runs a LiveShow through short text steps and compares a one-line description of its state with
 * the expected one. run() turns a step into a call, and the two describe() overloads turn the
 * state and the reported changes into text, so that a table row reads as a small script. The
 * resume tests take a snapshot() from one show and give it to a second with resume(), after
 * loading the running order, as a start after a crash would. Time is moved by calling the engine's
 * timeout or by shifting the snapshot's time, so no test waits for a real second.
 */
#include "liveshow.h"
#include "runningorder.h"
#include "showcontroller.h"
#include "showstate.h"
#include "storefile.h"
#include "testsupportcore.h"
#include "timerengine.h"

#include <QDir>

// The live show driven by its operations alone, without a window: a
// sequence of operations and the state it leaves, and what `changed`
// said about the last one.
class TestLiveShow : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void flashNeedsAMessage();
    void cueMessageHasItsOrigin();
    void resumeTakesUpTheSnapshot_data();
    void resumeTakesUpTheSnapshot();
    void resumeTakesUpTheRundown();
};

namespace {

// The durations all differ, so the count in a state shows which cue was set. Only the first cue
// has a message; moving on from it shows whether that message ends.
RunningOrder threeCues()
{
    RunningOrder order;
    order.title = QStringLiteral("Day 1");
    const QList<std::pair<const char *, int>> cues{
        {"Welcome", 60}, {"Keynote", 120}, {"Panel", 30}};
    for (const auto &[title, seconds] : cues) {
        Cue cue;
        cue.title = QString::fromLatin1(title);
        cue.duration = seconds;
        order.cues.append(cue);
    }
    order.cues[0].message = QStringLiteral("Welcome to day 1");
    return order;
}

// One operation in the table's little language: "set 90", "push Doors open".
void run(LiveShow &show, const QString &step)
{
    const QString op = step.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, with further spaces kept: "push  Doors open " gives "
    // Doors open ", which leaves the trimming to the show.
    const QString arg = step.section(QLatin1Char(' '), 1);
    // A text that is no number gives 0, which does no harm because steps such as "push" don't use
    // n.
    const int n = arg.toInt();
    // "tick" calls the engine's onTimeout by name, in place of waiting for its timer: after "set
    // 90" and "start" it takes 90 to 89. For "up", "blackout" and "output" any number but 0 means
    // on. A step that matches nothing fails the test, so a misspelt row can't pass as one that
    // does nothing.
    if (op == QLatin1String("set"))
        show.setDuration(n);
    else if (op == QLatin1String("add"))
        show.addSeconds(n);
    else if (op == QLatin1String("preset"))
        show.selectPreset(n);
    else if (op == QLatin1String("start"))
        show.start();
    else if (op == QLatin1String("pause"))
        show.pause();
    else if (op == QLatin1String("toggle"))
        show.toggle();
    else if (op == QLatin1String("reset"))
        show.reset();
    else if (op == QLatin1String("up"))
        show.setCountUp(n != 0);
    else if (op == QLatin1String("countdown"))
        show.countDownFrom(n);
    else if (op == QLatin1String("tick"))
        QMetaObject::invokeMethod(show.engine(), "onTimeout");
    else if (op == QLatin1String("push"))
        show.pushMessage(arg);
    else if (op == QLatin1String("pushflash"))
        show.pushMessage(arg, true);
    else if (op == QLatin1String("clear"))
        show.clearMessage();
    else if (op == QLatin1String("flash"))
        show.flashMessage();
    else if (op == QLatin1String("ready"))
        show.pushReadyMessage(n);
    else if (op == QLatin1String("blackout"))
        show.setBlackout(n != 0);
    else if (op == QLatin1String("toggleblackout"))
        show.toggleBlackout();
    else if (op == QLatin1String("view"))
        show.setView(n);
    else if (op == QLatin1String("output"))
        show.setOutputShown(n != 0);
    else if (op == QLatin1String("toggleoutput"))
        show.toggleOutputShown();
    else if (op == QLatin1String("load"))
        show.rundown()->load(threeCues());
    else if (op == QLatin1String("go"))
        show.goToCue(n);
    else if (op == QLatin1String("next"))
        show.nextCue();
    else if (op == QLatin1String("previous"))
        show.previousCue();
    else if (op == QLatin1String("restart"))
        show.restartCue();
    else if (op == QLatin1String("undo"))
        show.undoCue();
    else if (op == QLatin1String("redo"))
        show.redoCue();
    else
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
}

QString describe(const LiveShow &show)
{
    // Remaining and duration, then running or stopped, are always given. The rest is added only
    // when it differs from a fresh show, so a row names just what its steps brought about.
    QStringList parts{QStringLiteral("%1/%2").arg(show.remaining()).arg(show.duration())};
    parts << (show.isRunning() ? QStringLiteral("running") : QStringLiteral("stopped"));
    if (show.isCountUp())
        parts << QStringLiteral("up");
    if (!show.message().isEmpty())
        parts << QStringLiteral("\"%1\"").arg(show.message());
    if (show.flashCount() > 0)
        parts << QStringLiteral("flashed %1").arg(show.flashCount());
    if (show.isBlackout())
        parts << QStringLiteral("blackout");
    if (show.view() != LiveShow::Both)
        parts << QStringLiteral("view %1").arg(show.view());
    if (!show.isOutputShown())
        parts << QStringLiteral("output hidden");
    // The cue is given by its zero-based index: "cue 2" is Panel, the third.
    if (show.rundown()->isLoaded())
        parts << QStringLiteral("cue %1").arg(show.rundown()->order().current);
    return parts.join(QLatin1String(", "));
}

QString describe(LiveShow::Changes changes)
{
    // The names come out in the order of this table, whatever order the changes were reported in,
    // so the expected texts have to follow it too: "count running duration", never "running
    // count".
    static const QList<std::pair<LiveShow::Change, const char *>> names{
        {LiveShow::Count, "count"},
        {LiveShow::Running, "running"},
        {LiveShow::Duration, "duration"},
        {LiveShow::Direction, "direction"},
        {LiveShow::Message, "message"},
        {LiveShow::Blackout, "blackout"},
        {LiveShow::View, "view"},
        {LiveShow::Output, "output"},
        {LiveShow::Cue, "cue"}};
    QStringList parts;
    for (const auto &[flag, name] : names) {
        if (changes.testFlag(flag))
            parts << QLatin1String(name);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

void TestLiveShow::operations_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");
    // What `changed` said during the last step.
    QTest::addColumn<QString>("changes");

    // The state goes through fromUtf8() because the row gives it as a plain literal.
    const auto row = [](const char *name, const QStringList &steps, const char *state,
                        const char *changes) {
        QTest::newRow(name) << steps << QString::fromUtf8(state) << QString::fromUtf8(changes);
    };
    row("set", {"set 90"}, "90/90, stopped", "count duration");
    // Setting a time ends the run, so Running is reported along with the new count and duration.
    row("set while running stops", {"start", "set 90"}, "90/90, stopped", "count running duration");
    row("start", {"set 90", "start"}, "90/90, running", "running");
    row("a tick", {"set 90", "start", "tick"}, "89/90, running", "count");
    row("pause", {"start", "pause"}, "300/300, stopped", "running");
    row("toggle starts", {"toggle"}, "300/300, running", "running");
    row("toggle pauses", {"start", "toggle"}, "300/300, stopped", "running");
    row("reset", {"set 90", "start", "tick", "reset"}, "90/90, stopped", "count running");
    // On a standing count the duration moves with the remaining time: 90 and 60 give 150/150. The
    // next row goes the other way and stops at zero, 30 less 60 being 0/0. Both report the count
    // alone.
    row("add", {"set 90", "add 60"}, "150/150, stopped", "count");
    row("subtract below zero", {"set 30", "add -60"}, "0/0, stopped", "count");
    // operations() sets the presets 60 and 120. They count from 0, so "preset 1" is 120 and
    // "preset 3" lies past the end and changes nothing.
    row("preset", {"preset 1"}, "120/120, stopped", "count duration");
    row("preset past the list", {"set 90", "preset 3"}, "90/90, stopped", "");
    row("count up", {"up 1"}, "300/300, stopped, up", "direction");
    row("count up again", {"up 1", "up 1"}, "300/300, stopped, up", "");
    // One step can change four things: it turns the direction back to down, stops the run and sets
    // both numbers to 600.
    row("count down to a time", {"up 1", "start", "countdown 600"}, "600/600, stopped",
        "count running duration direction");
    row("push", {"push  Doors open "}, "300/300, stopped, \"Doors open\"", "message");
    // A message of nothing but spaces is no message: the one on stage stays, and no change is
    // reported.
    row("push nothing", {"push Doors", "push   "}, "300/300, stopped, \"Doors\"", "");
    row("push and flash", {"pushflash Doors"}, "300/300, stopped, \"Doors\", flashed 1", "message");
    row("flash", {"push Doors", "flash"}, "300/300, stopped, \"Doors\", flashed 1", "message");
    row("flash nothing", {"flash"}, "300/300, stopped", "");
    row("clear", {"push Doors", "clear"}, "300/300, stopped", "message");
    row("clear nothing", {"clear"}, "300/300, stopped", "");
    row("ready message", {"ready 1"}, "300/300, stopped, \"Five minutes\"", "message");
    row("ready message past the list", {"ready 2"}, "300/300, stopped", "");
    row("blackout", {"blackout 1"}, "300/300, stopped, blackout", "blackout");
    row("blackout twice", {"blackout 1", "blackout 1"}, "300/300, stopped, blackout", "");
    row("blackout lifted", {"blackout 1", "toggleblackout"}, "300/300, stopped", "blackout");
    row("view clock", {"view 1"}, "300/300, stopped, view 1", "view");
    row("view out of range", {"view 3"}, "300/300, stopped", "");
    row("output hidden", {"output 0"}, "300/300, stopped, output hidden", "output");
    row("output back", {"output 0", "toggleoutput"}, "300/300, stopped", "output");
    // With the count standing, loading sets the first cue's 60 seconds; in the next row the
    // running count keeps its 90 and only the cue changes.
    row("cues: loaded, the first cue set", {"load"}, "60/60, stopped, cue 0", "count duration cue");
    row("cues: loaded while a count runs, the count goes on", {"set 90", "start", "load"},
        "90/90, running, cue 0", "cue");
    row("cues: go", {"load", "go 1"}, "120/120, stopped, cue 1", "count duration cue");
    // Welcome's message was on stage because "start" began that cue. Going to Panel ends it, which
    // is why the message is among the changes.
    row("cues: go while running starts the cue", {"load", "start", "go 2"}, "30/30, running, cue 2",
        "count running duration message cue");
    row("cues: next", {"load", "go 0", "next"}, "120/120, stopped, cue 1", "count duration cue");
    row("cues: next past the last", {"load", "go 2", "next"}, "30/30, stopped, cue 2", "");
    row("cues: previous", {"load", "go 2", "previous"}, "120/120, stopped, cue 1",
        "count duration cue");
    // The tick took the count to 119 and the restart puts it back to 120. Running is reported
    // although the count runs before and after the step.
    row("cues: restart", {"load", "go 1", "start", "tick", "restart"}, "120/120, running, cue 1",
        "count running duration cue");
    row("cues: go without a running order", {"go 1"}, "300/300, stopped", "");
    // Choosing a cue on a standing show doesn't show its message yet; starting it does.
    row("cues: a cue's message when it starts", {"load", "go 0", "start"},
        "60/60, running, \"Welcome to day 1\", cue 0", "count running duration message cue");
    row("cues: a cue's message ends with it", {"load", "start", "next"}, "120/120, running, cue 1",
        "count running duration message cue");
    row("cues: the operator's message stays", {"load", "start", "push Mind the cables", "next"},
        "120/120, running, \"Mind the cables\", cue 1", "count running duration cue");
    // Setting 90 by hand doesn't start the cue, so START still begins it with its own 60 seconds
    // and its message.
    row("cues: START on a cue not started is Go on it", {"load", "set 90", "start"},
        "60/60, running, \"Welcome to day 1\", cue 0", "count running duration message cue");
    row("cues: Space on a cue not started is Go on it", {"load", "set 90", "toggle"},
        "60/60, running, \"Welcome to day 1\", cue 0", "count running duration message cue");
    // This cue has already begun, so START goes on from 59 and doesn't set it back to 60.
    row("cues: START after a pause goes on", {"load", "start", "tick", "pause", "start"},
        "59/60, running, \"Welcome to day 1\", cue 0", "running");
    row("cues: undo a Go", {"load", "go 2", "undo"}, "60/60, stopped, cue 0", "count duration cue");
    // The tick before "next" left the cue at 59, and undo brings back that time, not the full 60.
    row("cues: undo a Next brings the cue's message back",
        {"load", "start", "tick", "next", "undo"}, "59/60, running, \"Welcome to day 1\", cue 0",
        "count running duration message cue");
    // The operator's message was pushed after the step being undone and outlives it, so the first
    // cue's own message doesn't come back and no message change is reported.
    row("cues: undo keeps the operator's message",
        {"load", "start", "next", "push Mind the cables", "undo"},
        "60/60, running, \"Mind the cables\", cue 0", "count running duration cue");
    row("cues: redo", {"load", "start", "next", "undo", "redo"}, "120/120, running, cue 1",
        "count running duration message cue");
    // Loading a running order is not a step that undo takes back.
    row("cues: nothing to undo", {"load", "undo"}, "60/60, stopped, cue 0", "");
    // The second tick belongs to Keynote. Welcome keeps the 59 it had when it was left.
    row("cues: Previous takes a cue up with its time",
        {"load", "start", "tick", "next", "tick", "previous"},
        "59/60, running, \"Welcome to day 1\", cue 0", "count running duration message cue");
}

void TestLiveShow::operations()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QString, changes);

    LiveShow show;
    // Set before `changed` is connected, so none of this setting up can turn up in a row's
    // changes.
    show.setPresets({60, 120});
    show.setReadyMessages({QStringLiteral("Wrap up"), QStringLiteral("Five minutes")});
    LiveShow::Changes seen;
    // Collected with |= because one step may report its changes in several signals.
    connect(&show, &LiveShow::changed, this, [&seen](LiveShow::Changes what) { seen |= what; });
    for (const QString &step : steps) {
        // Emptied before each step, so after the loop only the last step's changes are left.
        seen = {};
        run(show, step);
    }
    QCOMPARE(describe(show), state);
    QCOMPARE(describe(seen), changes);
}

void TestLiveShow::flashNeedsAMessage()
{
    LiveShow show;
    QSignalSpy flashed(&show, &LiveShow::messageFlashed);
    show.flashMessage();
    QCOMPARE(flashed.size(), 0);
    show.pushMessage(QStringLiteral("Doors"), true);
    QCOMPARE(flashed.size(), 1);
}

// A cue's message is marked as the cue's; the operator's own push is not.
void TestLiveShow::cueMessageHasItsOrigin()
{
    LiveShow show;
    show.rundown()->load(threeCues());
    // On a standing show this only sets the cue; its message goes up with start().
    show.goToCue(0);
    show.start();
    QCOMPARE(show.messageOrigin(), LiveShow::Origin::Cue);
    // The push replaces both the text and its origin. The rows in operations_data() count on the
    // difference: the cue's message ends with the cue, the operator's stays.
    show.pushMessage(QStringLiteral("Mind the cables"));
    QCOMPARE(show.messageOrigin(), LiveShow::Origin::Operator);
}

void TestLiveShow::resumeTakesUpTheSnapshot_data()
{
    QTest::addColumn<QStringList>("steps");
    // Seconds between the snapshot and the start after the crash.
    QTest::addColumn<int>("gone");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<QString>("state");

    // The count stood still, so the 30 seconds that have gone by take nothing off it.
    QTest::newRow("standing") << QStringList{"set 90", "push Doors", "view 1", "blackout 1"} << 30
                              << true << "90/90, stopped, \"Doors\", blackout, view 1";
    // One tick leaves 89, and 20 seconds of real time take it to 69.
    QTest::newRow("running, 20 s later")
        << QStringList{"set 90", "start", "tick"} << 20 << true << "69/90, running";
    QTest::newRow("output hidden")
        << QStringList{"output 0"} << 5 << true << "300/300, stopped, output hidden";
    // Panel's 30 seconds lose one to the tick and ten to the time gone by, which leaves 19.
    QTest::newRow("cue 3, running")
        << QStringList{"load", "go 2", "start", "tick"} << 10 << true << "19/30, running, cue 2";
    QTest::newRow("cue 2 with its message") << QStringList{"load", "start", "next", "push Wrap up"}
                                            << 0 << true << "120/120, running, \"Wrap up\", cue 1";
    // A file changed since: its cue 3 is not the one that ran. The count
    // goes on from the first cue.
    QTest::newRow("another show in the file") << QStringList{"load", "go 2", "start"} << 0 << false
                                              << "30/30, running, \"Welcome to day 1\", cue 0";
}

// What the state file holds, taken up by a new live show as a start after
// an unexpected end does: the count where real time puts it, the stage, the
// running order's cue and each cue's run.
void TestLiveShow::resumeTakesUpTheSnapshot()
{
    QFETCH(QStringList, steps);
    QFETCH(int, gone);
    QFETCH(bool, sameFile);
    QFETCH(QString, state);

    ShowState saved;
    {
        // The first show lives only in this block, so the snapshot is all that the second one can
        // go by.
        LiveShow before;
        for (const QString &step : steps)
            run(before, step);
        saved = before.snapshot();
    }
    // Moves the snapshot `gone` seconds into the past, in milliseconds. The cast comes before the
    // product, so it is worked out in 64 bits. A standing count has no moment to reckon from and
    // gets 0.
    saved.at = saved.running ? QDateTime::currentMSecsSinceEpoch() - 1000 * qint64(gone) : 0;

    LiveShow after;
    // Rows without "load" have no file and a cue below 0, so they resume without a running order.
    // Where there is one, it has to be loaded first, since the cue is taken up in it.
    if (!saved.showFile.isEmpty() || saved.cue >= 0) {
        RunningOrder order = threeCues();
        // A new title on the cue that ran is enough for it to count as another one; the show then
        // falls back to the first cue.
        if (!sameFile)
            order.cues[2].title = QStringLiteral("Closing");
        after.rundown()->load(order);
    }
    after.resume(saved, QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(describe(after), state);
    if (sameFile && saved.cue >= 0) {
        const RunningOrder &order = after.rundown()->order();
        // Each cue's start has to survive, not just the current one's. A cue that never started
        // has no actualStart and stands as -1 in the snapshot.
        for (int i = 0; i < order.count(); ++i)
            QCOMPARE(order.cues.at(i).actualStart.value_or(-1), saved.cueRuns.at(i).start);
    }
}

// A show killed during its second cue, taken up from the state file: the
// cue, each cue's history (Previous still finds the first cue's time) and
// when the show began.
void TestLiveShow::resumeTakesUpTheRundown()
{
    // The state file is written into this folder, so the folder has to exist first.
    QDir().mkpath(StoreFile::folder());
    // These two outlive the block below. The show in it does not, so the second show starts from
    // what was read back from the file.
    ShowState kept;
    qint64 begun = 0;
    {
        LiveShow show;
        show.rundown()->load(threeCues(), QStringLiteral("day1.tessarin-show"));
        // START begins Welcome at 60 and the tick takes it to 59, the time nextCue() leaves it
        // with. The second tick takes Keynote from 120 to 119.
        show.start();
        QMetaObject::invokeMethod(show.engine(), "onTimeout");
        show.nextCue();
        QMetaObject::invokeMethod(show.engine(), "onTimeout");
        // Dereferenced without a check: start() has to have set when the show began.
        begun = *show.rundown()->order().begun;
        const ShowState state = show.snapshot();
        QCOMPARE(state.begun, begun);
        QCOMPARE(state.cueRuns.size(), 3);
        QVERIFY(state.cueRuns.at(0).hasLeft);
        QCOMPARE(state.cueRuns.at(0).leftRemaining, 59);
        // A copy marked as not finished stands for a show that ended unexpectedly.
        ShowState unfinished = state;
        unfinished.finished = false;
        QVERIFY(ShowStateFile::write(unfinished));
        const std::optional<ShowState> read = ShowStateFile::read();
        QVERIFY(read);
        // The whole state has to come back from the file equal to what was written, cue runs
        // included.
        QCOMPARE(*read, unfinished);
        kept = *read;
    }
    LiveShow show;
    show.rundown()->load(threeCues(), QStringLiteral("day1.tessarin-show"));
    // The snapshot's own time is passed as the present, so no seconds have gone by and the count
    // stays at 119 on a slow machine too.
    show.resume(kept, kept.at);
    const RunningOrder &order = show.rundown()->order();
    QCOMPARE(order.current, 1);
    QCOMPARE(order.begun, std::optional<qint64>(begun));
    QVERIFY(order.cues.at(0).ended());
    QVERIFY(order.cues.at(1).started());
    QVERIFY(!order.cues.at(2).started());
    QCOMPARE(show.remaining(), 119);
    QVERIFY(show.isRunning());
    // The way back works in the new show only because the first cue's run came with the snapshot;
    // without it there would be no 59 to return to.
    QVERIFY(show.previousCue());
    QCOMPARE(show.remaining(), 59);
    QCOMPARE(show.rundown()->order().current, 0);
    // Removed so that a later read doesn't find this show.
    QFile::remove(ShowStateFile::path());
}

TESSARIN_CORE_TEST_MAIN(TestLiveShow)
#include "tst_liveshow.moc"
