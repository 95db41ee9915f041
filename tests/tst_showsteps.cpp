#include "showcontroller.h"
#include "showtime.h"
#include "testsupportcore.h"
#include "timerengine.h"

#include <QUndoStack>

// A show day through the controller on a real engine, with a clock to the
// millisecond set by the test: each step in a little language, the record
// of the cues, the stage's time and the offset it leaves. The engine steps
// when the test says, on the second of the count's own start.
class TestShowSteps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void figuresAgreeWithTheStage_data();
    void figuresAgreeWithTheStage();
    void previousKeepsTime_data();
    void previousKeepsTime();
    void undoAndRedo_data();
    void undoAndRedo();
    void editsUndoWithoutTouchingRuns();
    void historyIsBounded();

private:
    void load(const QString &start, const QStringList &cues);
    void run(const QString &step);
    QString describe() const;
    void setAt(const QString &time)
    {
        now = QDateTime(QDate(2026, 5, 1), QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
    }

    TimerEngine *engine = nullptr;
    ShowController *show = nullptr;
    QDateTime now;
    QDateTime countStart; // where the test's engine steps are counted from
    int steps = 0;
};

void TestShowSteps::init()
{
    engine = new TimerEngine(this);
    show = new ShowController(engine, this);
    setAt(QStringLiteral("15:30:00.000"));
    show->setClock([this] { return now; });
    // Every start of the count, whoever makes it, starts its seconds.
    connect(engine, &TimerEngine::stateChanged, this, [this](bool running) {
        if (running) {
            countStart = now;
            steps = 0;
        }
    });
}

void TestShowSteps::cleanup()
{
    delete show;
    delete engine;
}

// Cues as "title=length", a length as the Set fields take it ("0:30") or
// an end time ("@15:39"); a trailing ">" starts the next cue at zero.
void TestShowSteps::load(const QString &start, const QStringList &cues)
{
    RunningOrder order;
    order.title = QStringLiteral("Walk day");
    if (!start.isEmpty())
        order.plannedStart = ShowTime::parseTimeOfDay(start);
    for (const QString &entry : cues) {
        Cue cue;
        cue.title = entry.section(u'=', 0, 0);
        QString length = entry.section(u'=', 1);
        if (length.endsWith(u'>')) {
            cue.onEnd = Cue::OnEnd::Next;
            length.chop(1);
        }
        if (length.startsWith(u'@'))
            cue.endsAt = ShowTime::parseTimeOfDay(length.mid(1));
        else
            cue.duration = *ShowTime::parseDuration(length);
        order.cues.append(cue);
    }
    show->load(order);
}

void TestShowSteps::run(const QString &step)
{
    const QString op = step.section(u' ', 0, 0);
    const QString arg = step.section(u' ', 1);
    if (op == QLatin1String("at")) {
        setAt(arg);
    } else if (op == QLatin1String("start")) {
        // As the live show's START: Go on a cue that has not started.
        if (!show->startCue())
            engine->start();
    } else if (op == QLatin1String("pause")) {
        engine->pause();
    } else if (op == QLatin1String("tick")) {
        // Each step a little after its second since the count's start.
        for (int i = 0; i < arg.toInt(); ++i) {
            now = countStart.addMSecs(qint64(++steps) * 1000 + 20);
            QMetaObject::invokeMethod(engine, "onTimeout");
        }
    } else if (op == QLatin1String("settle")) {
        now = now.addMSecs(arg.toInt());
        QCoreApplication::processEvents();
    } else if (op == QLatin1String("next")) {
        show->next();
    } else if (op == QLatin1String("previous")) {
        show->previous();
    } else if (op == QLatin1String("go")) {
        show->go(arg.toInt());
    } else if (op == QLatin1String("restart")) {
        show->restart();
    } else if (op == QLatin1String("undo")) {
        QVERIFY(show->undo());
    } else if (op == QLatin1String("redo")) {
        QVERIFY(show->redo());
    } else if (op == QLatin1String("remove")) {
        show->removeCue(arg.toInt());
    } else if (op == QLatin1String("add")) {
        engine->addSeconds(arg.toInt());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }
}

// "Welcome 15:36:00-15:36:30 +0 | Keynote 15:36:30- | stage 45 running |
// cue 1 | offset +0": the cues that have a record, then the count.
QString TestShowSteps::describe() const
{
    QStringList parts;
    const RunningOrder &order = show->order();
    for (int i = 0; i < order.count(); ++i) {
        const Cue &cue = order.cues.at(i);
        if (!cue.started())
            continue;
        QString part = cue.title + u' ' + ShowTime::clockText(*cue.actualStart) + u'-';
        if (cue.ended())
            part += ShowTime::clockText(*cue.actualEnd);
        if (const std::optional<int> over = show->overUnder(i))
            part += QStringLiteral(" %1%2").arg(*over >= 0 ? "+" : "").arg(*over);
        parts << part;
    }
    parts << QStringLiteral("stage %1 %2")
                 .arg(engine->remaining())
                 .arg(engine->isRunning() ? "running" : "stopped");
    parts << QStringLiteral("cue %1").arg(order.current);
    if (const std::optional<int> offset = show->forecast().offset)
        parts << QStringLiteral("offset %1%2").arg(*offset >= 0 ? "+" : "").arg(*offset);
    return parts.join(QLatin1String(" | "));
}

// The rounding rule's cases: a cue that ran to zero and moved on by itself
// is on time; an until-cue started past its time is over by what the stage
// shows; a late start is late by the second it started on, between the
// count's steps too; a pause counts; a skipped cue has no figure.
void TestShowSteps::figuresAgreeWithTheStage_data()
{
    QTest::addColumn<QString>("plannedStart");
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("record");

    const QStringList day{"Welcome=0:30>", "Keynote=0:45", "Panel=1:00"};
    QTest::newRow("auto-next at zero, on time")
        << "15:36" << day << QStringList{"at 15:36:00.900", "start", "tick 30", "settle 150"}
        << "Welcome 15:36:00-15:36:30 +0 | Keynote 15:36:30- | stage 45 running | cue 1 | "
           "offset +0";
    QTest::newRow("auto-next at zero, read between steps")
        << "15:36" << day
        << QStringList{"at 15:36:00.900", "start", "tick 30", "settle 150", "tick 10", "settle 700"}
        << "Welcome 15:36:00-15:36:30 +0 | Keynote 15:36:30- | stage 35 running | cue 1 | "
           "offset +0";
    QTest::newRow("an until-cue started past its time, running over")
        << "15:36" << QStringList{"Coffee=@15:39", "Panel=1:00"}
        << QStringList{"at 15:39:09.300", "start", "tick 42", "settle 200"}
        << "Coffee 15:39:09- +51 | stage -51 running | cue 0 | offset +51";
    QTest::newRow("an until-cue started past its time, ended")
        << "15:36" << QStringList{"Coffee=@15:39", "Panel=1:00"}
        << QStringList{"at 15:39:09.300", "start", "tick 42", "settle 200", "next"}
        << "Coffee 15:39:09-15:39:51 +51 | Panel 15:39:51- | stage 60 running | cue 1 | "
           "offset +51";
    QTest::newRow("a cue started late, before its first step")
        << "15:36" << day << QStringList{"at 15:36:09.800", "start", "settle 400"}
        << "Welcome 15:36:09- | stage 30 running | cue 0 | offset +9";
    QTest::newRow("a cue started late, five steps on")
        << "15:36" << day << QStringList{"at 15:36:09.800", "start", "tick 5", "settle 900"}
        << "Welcome 15:36:09- | stage 25 running | cue 0 | offset +9";
    QTest::newRow("moved on by hand between steps")
        << "15:36" << day
        << QStringList{"at 15:36:00.900", "start", "tick 10", "settle 600", "next"}
        << "Welcome 15:36:00-15:36:10 -20 | Keynote 15:36:11- | stage 45 running | cue 1 | "
           "offset -19";
    QTest::newRow("paused, then run to zero")
        << "15:36" << day
        << QStringList{"at 15:36:00.500", "start", "tick 10", "settle 180", "pause",
                       "at 15:36:30.200", "start", "tick 20", "settle 150"}
        << "Welcome 15:36:00-15:36:50 +20 | Keynote 15:36:50- | stage 45 running | cue 1 | "
           "offset +20";
    QTest::newRow("skipped")
        << "15:36" << day << QStringList{"at 15:36:00.000", "start", "tick 3", "go 2"}
        << "Welcome 15:36:00-15:36:03 -27 | Panel 15:36:03- | stage 60 running | cue 2 | "
           "offset -72";
    QTest::newRow("auto-next at zero into an until-cue, running over")
        << "15:36" << QStringList{"Welcome=0:30>", "Coffee=@15:40", "Panel=1:00"}
        << QStringList{"at 15:36:00.950", "start", "tick 30", "settle 100", "tick 220", "settle 10"}
        << "Welcome 15:36:00-15:36:30 +0 | Coffee 15:36:30- +10 | stage -10 running | cue 1 | "
           "offset +10";
    QTest::newRow("auto-next at zero into an until-cue")
        << "15:36" << QStringList{"Welcome=0:30>", "Coffee=@15:40", "Panel=1:00"}
        << QStringList{"at 15:36:00.950", "start",     "tick 30", "settle 100",
                       "tick 220",        "settle 10", "next"}
        << "Welcome 15:36:00-15:36:30 +0 | Coffee 15:36:30-15:40:10 +10 | Panel 15:40:11- | "
           "stage 60 running | cue 2 | offset +11";
    QTest::newRow("a running cue in overtime is over by the stage's figure")
        << "" << QStringList{"Keynote=0:45", "Panel=1:00"}
        << QStringList{"at 15:36:29.700", "start", "tick 50", "settle 900"}
        << "Keynote 15:36:29- +5 | stage -5 running | cue 0";
}

void TestShowSteps::figuresAgreeWithTheStage()
{
    QFETCH(QString, plannedStart);
    QFETCH(QStringList, cues);
    QFETCH(QStringList, steps);
    QFETCH(QString, record);

    load(plannedStart, cues);
    for (const QString &step : steps)
        run(step);
    QCOMPARE(describe(), record);
}

// Keynote (0:45) ran 20 s, Panel 4 s; Previous takes Keynote up with the
// 25 s it had and its own start; Panel has not run.
void TestShowSteps::previousKeepsTime_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("record");

    const QStringList toPanel{"at 15:36:29.000", "start",     "tick 20", "settle 100", "next",
                              "tick 4",          "settle 300"};
    QTest::newRow("running: it runs on from its time")
        << (toPanel + QStringList{"previous"}) << "Keynote 15:36:29- | stage 25 running | cue 0";
    QTest::newRow("stopped: it waits with its time")
        << (toPanel + QStringList{"pause", "previous"})
        << "Keynote 15:36:29- | stage 25 stopped | cue 0";
    QTest::newRow("then run to its end")
        << (toPanel + QStringList{"previous", "tick 25", "settle 100", "next"})
        << "Keynote 15:36:29-15:37:18 +4 | Panel 15:37:18- | stage 60 running | cue 1";
    QTest::newRow("in overtime when it was left")
        << QStringList{"at 15:36:29.000", "start",   "tick 50", "settle 100", "next",
                       "tick 2",          "previous"}
        << "Keynote 15:36:29- +5 | stage -5 running | cue 0";
    QTest::newRow("Restart Cue starts it over") << (toPanel + QStringList{"previous", "restart"})
                                                << "Keynote 15:36:53- | stage 45 running | cue 0";
    QTest::newRow("a cue that never ran is gone to")
        << QStringList{"at 15:36:29.000", "go 2", "previous"} << "stage 60 stopped | cue 1";
}

void TestShowSteps::previousKeepsTime()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, record);

    load(QString(), {"Keynote=0:45", "Panel=1:00", "Coffee=5:00"});
    for (const QString &step : steps)
        run(step);
    QCOMPARE(describe(), record);
}

// Each undo puts the show back where it stood before the step, a running
// count where real time puts it; redo makes the step again.
void TestShowSteps::undoAndRedo_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("record");

    const QStringList keynote{"at 15:36:29.000", "start", "tick 20", "settle 500"};
    QTest::newRow("a Next while running")
        << (keynote + QStringList{"next", "at 15:36:53.100", "undo"})
        << "Keynote 15:36:29- | stage 21 running | cue 0";
    QTest::newRow("a Next while stopped")
        << (keynote + QStringList{"pause", "next", "at 15:37:53.100", "undo"})
        << "Keynote 15:36:29- | stage 25 stopped | cue 0";
    QTest::newRow("a Next undone and made again")
        << (keynote + QStringList{"next", "at 15:36:53.100", "undo", "at 15:36:55.000", "redo"})
        << "Keynote 15:36:29-15:36:49 -25 | Panel 15:36:49- | stage 55 running | cue 1";
    QTest::newRow("a Previous")
        << (keynote + QStringList{"next", "tick 4", "previous", "undo"})
        << "Keynote 15:36:29-15:36:49 -25 | Panel 15:36:49- | stage 56 running | cue 1";
    QTest::newRow("START on a cue")
        << QStringList{"at 15:36:29.000", "start", "undo"} << "stage 45 stopped | cue 0";
    QTest::newRow("a Go, then a Next")
        << QStringList{"go 1", "next", "undo", "undo"} << "stage 45 stopped | cue 0";
    QTest::newRow("the current cue removed")
        << (keynote + QStringList{"remove 0", "at 15:36:50.000", "undo"})
        << "Keynote 15:36:29- | stage 24 running | cue 0";
    QTest::newRow("a cue moved on at zero")
        << QStringList{"at 15:36:29.000", "start", "add -40", "tick 5", "settle 100", "undo"}
        << "Keynote 15:36:29- | stage 0 running | cue 0";
}

void TestShowSteps::undoAndRedo()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, record);

    load(QString(), {"Keynote=0:45>", "Panel=1:00", "Coffee=5:00"});
    for (const QString &step : steps)
        run(step);
    QCOMPARE(describe(), record);
    QCOMPARE(show->order().count(), 3);
}

// An edit undone leaves what the show did since: a cue started after the
// edit keeps its start.
void TestShowSteps::editsUndoWithoutTouchingRuns()
{
    load(QString(), {"Keynote=0:45", "Panel=1:00", "Coffee=5:00"});
    QSignalSpy loaded(show, &ShowController::loadedChanged);
    Cue panel = show->order().cues.at(1);
    panel.title = QStringLiteral("Panel: the future");
    show->setCue(1, panel);
    show->moveCue(2, 0);
    show->setTitle(QStringLiteral("Walk day, revised"));
    Cue extra;
    extra.title = QStringLiteral("Q&A");
    show->insertCue(3, extra);
    show->removeCue(3);
    run(QStringLiteral("at 15:36:29.000"));
    run(QStringLiteral("start")); // Keynote, now the second row
    QCOMPARE(show->history()->undoText(), QStringLiteral("Start Keynote"));
    const std::optional<qint64> started = show->order().cues.at(1).actualStart;
    QVERIFY(started);

    // Undo the start, then the five edits, redo them: the start is the
    // step last undone, and comes back with the redo after them.
    QVERIFY(show->undo());
    const QStringList undone{"Remove Q&A", "Add Q&A", "Edit the show's title", "Move Coffee",
                             "Edit Panel: the future"};
    for (const QString &text : undone) {
        QCOMPARE(show->history()->undoText(), text);
        QVERIFY(show->undo());
    }
    QVERIFY(!show->undo());
    const QStringList titles{"Keynote", "Panel", "Coffee"};
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(show->order().cues.at(i).title, titles.at(i));
    QCOMPARE(show->order().title, QStringLiteral("Walk day"));
    while (show->redo()) {
    }
    QCOMPARE(show->order().cues.at(0).title, QStringLiteral("Coffee"));
    QCOMPARE(show->order().cues.at(2).title, QStringLiteral("Panel: the future"));
    QCOMPARE(show->order().count(), 3);
    QCOMPARE(show->order().current, 1);
    QCOMPARE(show->order().cues.at(1).actualStart, started);
    QVERIFY(engine->isRunning());

    // Edits made now, after the start, undo without touching it.
    show->setTitle(QStringLiteral("Walk day, final"));
    QVERIFY(show->undo());
    QCOMPARE(show->order().cues.at(1).actualStart, started);
    QVERIFY(engine->isRunning());
    QCOMPARE(loaded.size(), 0);

    // A show loaded afresh has no history.
    load(QString(), {"Keynote=0:45"});
    QVERIFY(!show->history()->canUndo());
}

// However long the show day, the history holds a bounded number of steps.
void TestShowSteps::historyIsBounded()
{
    load(QString(), {"Keynote=0:45", "Panel=1:00"});
    for (int i = 0; i < 1000; ++i)
        show->go(i % 2);
    QVERIFY(show->history()->count() <= 100);
    QVERIFY(show->history()->canUndo());
}

TESSARIN_CORE_TEST_MAIN(TestShowSteps)
#include "tst_showsteps.moc"
