#include "showcontroller.h"
#include "showtime.h"
#include "testsupportcore.h"
#include "timerengine.h"

// Moving through a running order on a real engine, with the clock set by
// the test: what the timer is set to, when it starts, what is recorded.
class TestShowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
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
    void expire() { QMetaObject::invokeMethod(engine, "onTimeout"); }
    void setNow(const QString &time)
    {
        now = QDateTime(QDate(2026, 5, 1), *ShowTime::parseTimeOfDay(time));
    }

    TimerEngine *engine = nullptr;
    ShowController *show = nullptr;
    QDateTime now;
    QStringList calls; // what reached the timer and the stage
};

namespace {

RunningOrder sample()
{
    RunningOrder order;
    order.title = QStringLiteral("Gala");
    order.plannedStart = QTime(19, 0);
    for (const auto &[title, seconds] :
         {std::pair{"Doors", 600}, std::pair{"Welcome", 300}, std::pair{"Keynote", 1800}}) {
        Cue cue;
        cue.title = QString::fromLatin1(title);
        cue.duration = seconds;
        order.cues.append(cue);
    }
    return order;
}

} // namespace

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
    show->load(sample(), QStringLiteral("gala.tessarin"));
}

void TestShowController::cleanup()
{
    delete show;
    delete engine;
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
    QCOMPARE(calls.first(), QStringLiteral("set %1").arg(seconds));
    QCOMPARE(engine->remaining(), seconds);
    QCOMPARE(engine->duration(), seconds);
    QCOMPARE(engine->isRunning(), running);
    QCOMPARE(show->order().current, index);
    QCOMPARE(current.size(), 1);
    QCOMPARE(show->order().cues.at(index).started(), running);
    QVERIFY(!show->go(3));
    QVERIFY(!show->go(-1));
    QCOMPARE(show->order().current, index);
}

void TestShowController::stepsStopAtTheEnds()
{
    QSignalSpy notices(show, &ShowController::notice);
    QVERIFY(!show->previous());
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
    QCOMPARE(calls, (QStringList{"set 300", "set 300"}));
}

void TestShowController::startRecordsAndPushes()
{
    RunningOrder order = sample();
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
    RunningOrder order = sample();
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

    RunningOrder order = sample();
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

    QTest::newRow("insert before") << "insert 0" << 2 << "Welcome";
    QTest::newRow("insert after") << "insert 2" << 1 << "Welcome";
    QTest::newRow("remove before") << "remove 0" << 0 << "Welcome";
    QTest::newRow("remove the current") << "remove 1" << 1 << "Keynote";
    QTest::newRow("move the current down") << "move 1 2" << 2 << "Welcome";
    QTest::newRow("move one over it") << "move 0 2" << 0 << "Welcome";
    QTest::newRow("move one under it") << "move 2 0" << 2 << "Welcome";
}

void TestShowController::editingKeepsCurrent()
{
    QFETCH(QString, edit);
    QFETCH(int, current);
    QFETCH(QString, title);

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
    QVERIFY(calls.isEmpty()); // editing never touches the timer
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
        show->load(sample());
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
        QCOMPARE(show->order().currentCue()->title, sample().cues.at(current + 1).title);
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

    RunningOrder order = sample();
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
    RunningOrder order = sample();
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
