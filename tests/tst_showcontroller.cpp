#include "galashow.h"
#include "showcontroller.h"
#include "showtime.h"
#include "testsupportcore.h"
#include "timerengine.h"

#include <QUndoStack>

// Moving through a running order on a real engine, with the clock set by
// the test: what the timer is set to, when it starts, what is recorded.
class TestShowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void armedOnLoad_data();
    void armedOnLoad();
    void startIsGo_data();
    void startIsGo();
    void goSetsTimer_data();
    void goSetsTimer();
    void stepsStopAtTheEnds();
    void startRecordsAndPushes();
    void endTimeCountsFromStart();
    void nextAtZero_data();
    void nextAtZero();
    void editingKeepsCurrent_data();
    void editingKeepsCurrent();
    void planRevisionFollowsTheList_data();
    void planRevisionFollowsTheList();
    void insertAtTheCurrentRow_data();
    void insertAtTheCurrentRow();
    void planReadLongAfterItsStart_data();
    void planReadLongAfterItsStart();
    void restartInTheEveningKeepsTheDay();

private:
    // Ticks the countdown by hand, so no test has to wait for real seconds. The slot is found by
    // its name as text, so it must keep that name and stay invokable.
    void expire() { QMetaObject::invokeMethod(engine, "onTimeout"); }
    // The text must be a valid time of day, since the parsed optional is dereferenced unchecked.
    // All times fall on one fixed date, so a later time is also a later moment.
    void setNow(const QString &time)
    {
        now = QDateTime(QDate(2026, 5, 1), *ShowTime::parseTimeOfDay(time));
    }

    TimerEngine *engine = nullptr;
    ShowController *show = nullptr;
    QDateTime now;
    // Entries read "set <seconds>" or "message <text>", in the order in which the controller made
    // the calls.
    QStringList calls; // what reached the timer and the stage
};

void TestShowController::init()
{
    engine = new TimerEngine(this);
    show = new ShowController(engine, this);
    setNow(QStringLiteral("19:00"));
    calls.clear();
    show->setClock([this] { return now; });
    show->setTimerSetter([this](int s) {
        calls << QStringLiteral("set %1").arg(s);
        engine->setDuration(s);
    });
    show->setMessagePusher([this](const QString &t) { calls << QStringLiteral("message ") + t; });
    show->load(galaShow(), QStringLiteral("gala.tessarin"));
    calls.clear(); // the load's own setting of the first cue: see armedOnLoad
}

void TestShowController::cleanup()
{
    // The controller goes first because it was built on the engine. Deleting both here also takes
    // them off their parent, so each data row starts with a fresh pair.
    delete show;
    delete engine;
}

void TestShowController::armedOnLoad_data()
{
    QTest::addColumn<bool>("running"); // a count runs when the show is loaded
    QTest::addColumn<bool>("untilFirst");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("timer");
    QTest::addColumn<QVariant>("startsIn"); // null: none
    QTest::addColumn<int>("offset");

    QTest::newRow("before the show: the first cue set")
        << false << false << "18:55:48" << QStringList{"set 600"} << QVariant(252) << 0;
    QTest::newRow("loaded late: behind from the planned start")
        << false << false << "19:02" << QStringList{"set 600"} << QVariant() << 120;
    QTest::newRow("a first cue to a time of day")
        << false << true << "18:55" << QStringList{"set 1500"} << QVariant(300) << 0;
    QTest::newRow("a count running goes on")
        << true << false << "18:55:48" << QStringList{} << QVariant(252) << 0;
}

// Loading a show sets the timer to its first cue, not started: the stage
// shows that cue's time, and before its planned start the offset is 0.
void TestShowController::armedOnLoad()
{
    QFETCH(bool, running);
    QFETCH(bool, untilFirst);
    QFETCH(QString, at);
    QFETCH(QStringList, timer);
    QFETCH(QVariant, startsIn);
    QFETCH(int, offset);

    show->unload();
    engine->setDuration(300);
    if (running)
        engine->start();
    calls.clear();
    setNow(at);
    RunningOrder order = galaShow();
    if (untilFirst)
        order.cues[0].endsAt = QTime(19, 20);
    show->load(order);
    QCOMPARE(calls, timer);
    QCOMPARE(engine->isRunning(), running);
    QCOMPARE(engine->remaining(), running ? 300 : timer.first().mid(4).toInt());
    QVERIFY(!show->order().cues.at(0).started());
    QVERIFY(!show->order().begun);
    const ShowSchedule::Forecast forecast = show->forecast();
    QCOMPARE(forecast.startsIn.has_value(), startsIn.isValid());
    if (forecast.startsIn)
        QCOMPARE(*forecast.startsIn, startsIn.toInt());
    QCOMPARE(forecast.offset, std::optional<int>(offset));
    QVERIFY(!show->history()->canUndo());
}

void TestShowController::startIsGo_data()
{
    QTest::addColumn<QString>("before"); // what happened to the timer after the load
    QTest::addColumn<bool>("isGo");
    QTest::addColumn<int>("remaining");

    QTest::newRow("armed") << "" << true << 600;
    QTest::newRow("the timer set to something else") << "set 90" << true << 600;
    QTest::newRow("a cue that has started, paused") << "started" << false << 600;
    QTest::newRow("a count running") << "running" << false << 600;
}

// START on a cue that has not started is Go on it: its own time, its
// actual start recorded and its message pushed. Once it has started,
// START is the timer's own.
void TestShowController::startIsGo()
{
    QFETCH(QString, before);
    QFETCH(bool, isGo);
    QFETCH(int, remaining);

    RunningOrder order = galaShow();
    order.cues[0].message = QStringLiteral("Doors are open");
    show->load(order);
    if (before == QLatin1String("set 90")) {
        engine->setDuration(90);
    } else if (before == QLatin1String("started")) {
        engine->start();
        engine->pause();
    } else if (before == QLatin1String("running")) {
        engine->start();
    }
    calls.clear();
    setNow(QStringLiteral("19:01"));
    QCOMPARE(show->startCue(), isGo);
    if (!isGo) {
        QVERIFY(!calls.contains(QStringLiteral("set 600")));
        return;
    }
    QCOMPARE(calls, (QStringList{"set 600", "message Doors are open"}));
    QVERIFY(engine->isRunning());
    QCOMPARE(engine->remaining(), remaining);
    QCOMPARE(show->order().cues.at(0).actualStart,
             std::optional<qint64>(ShowTime::localSeconds(now)));
    QCOMPARE(show->order().begun, show->order().cues.at(0).actualStart);
    QCOMPARE(show->forecast().offset, std::optional<int>(60));
    QVERIFY(!show->startCue());
}

void TestShowController::goSetsTimer_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("seconds");

    QTest::newRow("stopped stays stopped") << false << 1 << 300;
    QTest::newRow("running goes on running") << true << 2 << 1800;
    QTest::newRow("back to the first") << true << 0 << 600;
}

void TestShowController::goSetsTimer()
{
    QFETCH(bool, running);
    QFETCH(int, index);
    QFETCH(int, seconds);

    if (running)
        engine->start();
    QSignalSpy current(show, &ShowController::currentChanged);
    QVERIFY(show->go(index));
    // calls was last cleared before load(), so being first here also means that loading the order
    // set nothing on the timer.
    QCOMPARE(calls.first(), QStringLiteral("set %1").arg(seconds));
    QCOMPARE(engine->remaining(), seconds);
    QCOMPARE(engine->duration(), seconds);
    QCOMPARE(engine->isRunning(), running);
    QCOMPARE(show->order().current, index);
    // One signal even in the row that goes to 0, although a freshly loaded order already stands at
    // cue 0.
    QCOMPARE(current.size(), 1);
    QCOMPARE(show->order().cues.at(index).started(), running);
    // With three cues, 3 is the first index past the end. A refused index must leave the current
    // cue alone.
    QVERIFY(!show->go(3));
    QVERIFY(!show->go(-1));
    QCOMPARE(show->order().current, index);
}

void TestShowController::stepsStopAtTheEnds()
{
    QSignalSpy notices(show, &ShowController::notice);
    QVERIFY(!show->previous());
    // takeFirst() removes the notice, so the next takeFirst() below also proves that the two
    // successful steps in between gave none.
    QCOMPARE(notices.takeFirst().at(0).toString(), QStringLiteral("This is the first cue."));
    QVERIFY(show->next());
    QVERIFY(show->next());
    const int revision = show->revision();
    calls.clear();
    QVERIFY(!show->next());
    QCOMPARE(notices.takeFirst().at(0).toString(), QStringLiteral("This is the last cue."));
    // Nothing else happened: the timer and the list are as they were.
    QVERIFY(calls.isEmpty());
    QCOMPARE(show->revision(), revision);
    QCOMPARE(show->order().current, 2);
    QVERIFY(show->previous());
    QCOMPARE(show->order().current, 1);
    QVERIFY(show->restart());
    // previous() lands on cue 1 and sets its 300 seconds; restart() sets the same cue again.
    QCOMPARE(calls, (QStringList{"set 300", "set 300"}));
}

void TestShowController::startRecordsAndPushes()
{
    RunningOrder order = galaShow();
    order.cues[1].message = QStringLiteral("Welcome, everyone");
    show->load(order);
    show->go(0);
    setNow(QStringLiteral("19:01"));
    engine->start();
    QCOMPARE(show->order().cues.at(0).actualStart,
             std::optional<qint64>(ShowTime::localSeconds(now)));
    setNow(QStringLiteral("19:12"));
    calls.clear();
    show->next(); // running: the next cue starts at once
    QCOMPARE(show->order().cues.at(0).actualEnd,
             std::optional<qint64>(ShowTime::localSeconds(now)));
    QCOMPARE(calls, (QStringList{"set 300", "message Welcome, everyone"}));
    QCOMPARE(*show->overUnder(0), 60);
    // A pause and a start again are the same run: no second message.
    engine->pause();
    engine->start();
    QCOMPARE(calls.size(), 2);
    // Going to a cue while stopped sets it; it starts with the timer.
    engine->pause();
    show->go(2);
    QVERIFY(!show->order().cues.at(2).started());
    engine->start();
    QVERIFY(show->order().cues.at(2).started());
}

void TestShowController::endTimeCountsFromStart()
{
    RunningOrder order = galaShow();
    order.cues[1].endsAt = QTime(19, 30);
    show->load(order);
    setNow(QStringLiteral("19:20"));
    show->go(1);
    QCOMPARE(engine->remaining(), 600);
    // Past its time: straight into overtime, as any countdown.
    setNow(QStringLiteral("19:35"));
    show->go(1);
    QCOMPARE(engine->remaining(), -300);
    // Set at 19:20 and started at 19:25, it still ends at 19:30.
    setNow(QStringLiteral("19:20"));
    show->go(1);
    setNow(QStringLiteral("19:25"));
    engine->start();
    QTRY_COMPARE(engine->remaining(), 300);
    QVERIFY(engine->isRunning());
}

void TestShowController::nextAtZero_data()
{
    QTest::addColumn<bool>("startNext");
    QTest::addColumn<bool>("overtime");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("running");

    QTest::newRow("stop: overtime goes on") << false << true << 0 << true;
    QTest::newRow("stop: the timer stops at zero") << false << false << 0 << false;
    QTest::newRow("next: starts the next cue") << true << true << 1 << true;
    QTest::newRow("next: also when zero stops the timer") << true << false << 1 << true;
}

void TestShowController::nextAtZero()
{
    QFETCH(bool, startNext);
    QFETCH(bool, overtime);
    QFETCH(int, current);
    QFETCH(bool, running);

    RunningOrder order = galaShow();
    order.cues[0].duration = 2;
    order.cues[0].onEnd = startNext ? Cue::OnEnd::Next : Cue::OnEnd::Stop;
    show->load(order);
    engine->setOvertimeEnabled(overtime);
    show->go(0);
    engine->start();
    expire();
    expire();
    QCOMPARE(engine->remaining(), startNext ? 2 - 2 : 0);
    QTRY_COMPARE(show->order().current, current);
    QCOMPARE(engine->isRunning(), running);
    if (startNext) {
        QCOMPARE(engine->remaining(), 300);
        QVERIFY(show->order().cues.at(0).ended());
        QVERIFY(show->order().cues.at(1).started());
    }
}

void TestShowController::editingKeepsCurrent_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("current"); // after the edit; it was 1 ("Welcome")
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("timer"); // what reached the timer

    const QStringList untouched;
    QTest::newRow("insert before") << "insert 0" << 2 << "Welcome" << untouched;
    QTest::newRow("insert after") << "insert 2" << 1 << "Welcome" << untouched;
    QTest::newRow("remove before") << "remove 0" << 0 << "Welcome" << untouched;
    // The timer follows the cue that takes the current one's place, so the
    // stage never shows one cue's title over another's time.
    QTest::newRow("remove the current")
        << "remove 1" << 1 << "Keynote" << QStringList{QStringLiteral("set 1800")};
    QTest::newRow("move the current down") << "move 1 2" << 2 << "Welcome" << untouched;
    QTest::newRow("move one over it") << "move 0 2" << 0 << "Welcome" << untouched;
    QTest::newRow("move one under it") << "move 2 0" << 2 << "Welcome" << untouched;
}

void TestShowController::editingKeepsCurrent()
{
    QFETCH(QString, edit);
    QFETCH(int, current);
    QFETCH(QString, title);
    QFETCH(QStringList, timer);

    show->go(1);
    calls.clear();
    QVERIFY(!show->isModified()); // going to cues is no edit
    const QStringList words = edit.split(u' ');
    const int a = words.at(1).toInt();
    if (words.at(0) == QLatin1String("insert"))
        show->insertCue(a, Cue());
    else if (words.at(0) == QLatin1String("remove"))
        show->removeCue(a);
    else
        show->moveCue(a, words.at(2).toInt());
    QCOMPARE(show->order().current, current);
    QCOMPARE(show->order().currentCue()->title, title);
    QCOMPARE(calls, timer); // editing touches the timer only for a new current cue
    QVERIFY(show->isModified());
}

void TestShowController::planRevisionFollowsTheList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("planChanges");

    QTest::newRow("go to a cue") << "go" << false;
    QTest::newRow("start the cue") << "start" << false;
    QTest::newRow("next cue while running") << "next" << false;
    QTest::newRow("edit a cue") << "edit" << true;
    QTest::newRow("insert a cue") << "insert" << true;
    QTest::newRow("remove a cue") << "remove" << true;
    QTest::newRow("move a cue") << "move" << true;
    QTest::newRow("retitle the show") << "title" << true;
    QTest::newRow("new planned start") << "planned" << true;
    QTest::newRow("load a show") << "load" << true;
    QTest::newRow("unload") << "unload" << true;
}

// Every change moves the revision; only the list's own changes move the
// plan's, so a page listing the cues fetches them on edits, not on steps.
void TestShowController::planRevisionFollowsTheList()
{
    QFETCH(QString, change);
    QFETCH(bool, planChanges);

    const int revision = show->revision();
    const int plan = show->planRevision();
    if (change == QLatin1String("go")) {
        show->go(1);
    } else if (change == QLatin1String("start")) {
        engine->start();
    } else if (change == QLatin1String("next")) {
        engine->start();
        show->next();
        show->next();
    } else if (change == QLatin1String("edit")) {
        Cue cue = show->order().cues.at(0);
        cue.duration += 60;
        show->setCue(0, cue);
    } else if (change == QLatin1String("insert")) {
        show->insertCue(1, Cue());
    } else if (change == QLatin1String("remove")) {
        show->removeCue(2);
    } else if (change == QLatin1String("move")) {
        show->moveCue(0, 2);
    } else if (change == QLatin1String("title")) {
        show->setTitle(QStringLiteral("Gala night"));
    } else if (change == QLatin1String("planned")) {
        show->setPlannedStart(QTime(19, 30));
    } else if (change == QLatin1String("load")) {
        show->load(galaShow());
    } else {
        show->unload();
    }
    QVERIFY(show->revision() > revision);
    QCOMPARE(show->planRevision() != plan, planChanges);
}

void TestShowController::insertAtTheCurrentRow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("running");

    QTest::newRow("the first cue, stopped") << 0 << false;
    QTest::newRow("a middle cue, running") << 1 << true;
    QTest::newRow("the last cue, running") << 2 << true;
}

// A new cue put in at the current cue's row pushes it down: the same cue
// stays current, one row lower, and its run and the timer go on untouched.
void TestShowController::insertAtTheCurrentRow()
{
    QFETCH(int, current);
    QFETCH(bool, running);

    show->go(current);
    if (running)
        engine->start();
    const QString title = show->order().currentCue()->title;
    const int remaining = engine->remaining();
    calls.clear();
    QSignalSpy moved(show, &ShowController::currentChanged);

    Cue fresh;
    fresh.title = QStringLiteral("Walk-in music");
    show->insertCue(current, fresh);

    QCOMPARE(show->order().count(), 4);
    QCOMPARE(show->order().cues.at(current).title, QStringLiteral("Walk-in music"));
    QCOMPARE(show->order().current, current + 1);
    QCOMPARE(show->order().currentCue()->title, title);
    QCOMPARE(show->order().currentCue()->started(), running);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().at(0).toInt(), current + 1);
    QVERIFY(calls.isEmpty());
    QCOMPARE(engine->isRunning(), running);
    QCOMPARE(engine->remaining(), remaining);
    // Next goes on from the cue that was current, not into the new one.
    const bool last = current == 2;
    QCOMPARE(show->next(), !last);
    if (!last)
        QCOMPARE(show->order().currentCue()->title, galaShow().cues.at(current + 1).title);
}

void TestShowController::planReadLongAfterItsStart_data()
{
    QTest::addColumn<QTime>("startedAt");
    QTest::addColumn<QTime>("readAt");
    QTest::addColumn<int>("offset"); // positive: behind

    // Planned at 09:00: Doors 10 min, Welcome 5, Keynote 30; it ends at
    // 09:45. Doors runs until three minutes before the reading, Welcome has
    // 2 minutes left then: the show ends 32 minutes after the reading.
    const int late = 12 * 3600 + 17 * 60;
    QTest::newRow("started on time, read at 21:30") << QTime(9, 0) << QTime(21, 30) << late;
    QTest::newRow("started late, read at 21:30") << QTime(9, 20) << QTime(21, 30) << late;
    QTest::newRow("started early, read at 21:30") << QTime(8, 50) << QTime(21, 30) << late;
    QTest::newRow("read just before midnight")
        << QTime(9, 0) << QTime(23, 59) << 14 * 3600 + 46 * 60;
    QTest::newRow("read in the afternoon") << QTime(9, 0) << QTime(15, 0) << 5 * 3600 + 47 * 60;
}

// A show that began in the morning and runs on into the evening is read
// against its own day's plan: hours late, never tomorrow's plan ahead.
void TestShowController::planReadLongAfterItsStart()
{
    QFETCH(QTime, startedAt);
    QFETCH(QTime, readAt);
    QFETCH(int, offset);

    RunningOrder order = galaShow();
    order.plannedStart = QTime(9, 0);
    show->load(order);
    const qint64 nine = ShowTime::localSeconds(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    now = QDateTime(QDate(2026, 5, 1), startedAt);
    const qint64 doorsStart = ShowTime::localSeconds(now);
    show->go(0);
    engine->start();
    const QDateTime reading(QDate(2026, 5, 1), readAt);
    now = reading.addSecs(-180);
    show->next();
    engine->addSeconds(-180);
    now = reading;

    const std::optional<ShowSchedule::Plan> plan = show->plan();
    QVERIFY(plan);
    QCOMPARE(plan->starts, (QList<qint64>{nine, nine + 600, nine + 900}));
    QCOMPARE(plan->end, nine + 2700);
    QCOMPARE(show->plannedStartOf(2), std::optional<qint64>(nine + 900));
    const ShowSchedule::Forecast forecast = show->forecast();
    QCOMPARE(forecast.plannedEnd, std::optional<qint64>(nine + 2700));
    QCOMPARE(forecast.expectedEnd, ShowTime::localSeconds(reading) + 32 * 60);
    QCOMPARE(forecast.offset, std::optional<int>(offset));
    const qint64 doorsEnd = ShowTime::localSeconds(reading) - 180;
    QCOMPARE(show->overUnder(0), std::optional<int>(int(doorsEnd - doorsStart - 600)));
}

// Going to the one cue that has run starts its record afresh; the show
// still began in the morning and is read against that morning's plan.
void TestShowController::restartInTheEveningKeepsTheDay()
{
    RunningOrder order = galaShow();
    order.plannedStart = QTime(9, 0);
    show->load(order);
    const qint64 nine = ShowTime::localSeconds(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    setNow(QStringLiteral("09:00"));
    show->go(0);
    engine->start();
    setNow(QStringLiteral("21:30"));
    QVERIFY(show->restart());
    QCOMPARE(show->order().currentCue()->actualStart,
             std::optional<qint64>(ShowTime::localSeconds(now)));

    const std::optional<ShowSchedule::Plan> plan = show->plan();
    QVERIFY(plan);
    QCOMPARE(plan->starts.first(), nine);
    QCOMPARE(show->plannedStartOf(1), std::optional<qint64>(nine + 600));
    // Doors' 10 minutes from now, then Welcome and the Keynote: 22:15
    // against 09:45.
    QCOMPARE(show->forecast().offset, std::optional<int>(12 * 3600 + 30 * 60));
    // A show loaded again is a new show: its day is the nearest again.
    show->load(order);
    QCOMPARE(show->plan()->starts.first(), nine + ShowTime::kDay);
}

TESSARIN_CORE_TEST_MAIN(TestShowController)
#include "tst_showcontroller.moc"
