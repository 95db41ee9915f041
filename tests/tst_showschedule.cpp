/*
 * Checks the schedule arithmetic with tables of small shows written as text, so that no real clock
 * is involved. The helpers turn that text into a RunningOrder: orderOf() builds the cues and the
 * planned start, applyRuns() adds what has happened so far, and at() turns clock texts into
 * seconds on a fixed date. Each test then passes the order, a moment and, where a cue is being
 * timed, the seconds left on the timer to ShowSchedule, and compares the plan or forecast that
 * comes back. Qt Test runs a test once for each row of the function with the same name ending in
 * _data.
 */
#include "runningorder.h"
#include "showschedule.h"
#include "showtime.h"
#include "testsupportcore.h"

// The running order's arithmetic: planned starts, the show's offset from
// its plan, and each cue's over/under, with the clock given by the test.
class TestShowSchedule : public QObject
{
    Q_OBJECT

private slots:
    void plannedStarts_data();
    void plannedStarts();
    void offset_data();
    void offset();
    void expectedStarts_data();
    void expectedStarts();
    void overUnder_data();
    void overUnder();
    void timeTexts_data();
    void timeTexts();
    void planOfTheDayItBegan_data();
    void planOfTheDayItBegan();
};

namespace {

// A moment on the show's day, from "HH:MM" or "HH:MM:SS"; "+1 00:10" is on
// the day after.
qint64 at(const QString &text)
{
    QString t = text;
    int day = 1;
    // The prefix is three characters with its blank, so mid(3) leaves a plain time: "+1 00:10"
    // becomes day 2 and "00:10".
    if (t.startsWith(QLatin1String("+1 "))) {
        day = 2;
        t = t.mid(3);
    }
    // The result is used without a check, so the text must be a valid time of day; an empty one
    // will not do.
    const QTime time = *ShowTime::parseTimeOfDay(t);
    return ShowTime::localSeconds(QDateTime(QDate(2026, 5, day), time));
}

// A leading @ makes a cue that runs until a time of day, and its duration is then left at the
// default. Other lengths go through parseDuration(), where a bare number is minutes: "10" gives
// 600 s.
Cue cueOf(const QString &title, const QString &length)
{
    Cue cue;
    cue.title = title;
    if (length.startsWith(u'@'))
        cue.endsAt = ShowTime::parseTimeOfDay(length.mid(1));
    else
        cue.duration = *ShowTime::parseDuration(length);
    return cue;
}

// Cues as "title=length", a length in minutes ("10") or an end time ("@10:30").
RunningOrder orderOf(const QString &start, const QStringList &cues)
{
    RunningOrder order;
    // An empty start leaves plannedStart unset, which is how the tests describe a show without a
    // plan.
    if (!start.isEmpty())
        order.plannedStart = ShowTime::parseTimeOfDay(start);
    for (const QString &entry : cues) {
        const QStringList parts = entry.split(u'=');
        order.cues.append(cueOf(parts.at(0), parts.at(1)));
    }
    // The first cue is current, or -1 when there are none. Tests that need a later cue overwrite
    // this after building the order.
    order.current = order.cues.isEmpty() ? -1 : 0;
    return order;
}

// Each cue's run as "start-end", "start-" (running) or "" (not yet).
void applyRuns(RunningOrder &order, const QStringList &runs)
{
    // The list may be shorter than the cues, and those beyond it stay as not yet run, but it must
    // not be longer.
    for (int i = 0; i < runs.size(); ++i) {
        const QStringList parts = runs.at(i).split(u'-');
        // An empty entry splits into one empty part and sets nothing, which is also how a skipped
        // cue is written. "10:00-" splits into two parts with the second empty, so the cue gets a
        // start and no end.
        if (!parts.at(0).isEmpty())
            order.cues[i].actualStart = at(parts.at(0));
        if (parts.size() > 1 && !parts.at(1).isEmpty())
            order.cues[i].actualEnd = at(parts.at(1));
    }
}

} // namespace

// The anchor is the moment that decides which day the planned start falls on; starts and end are
// the plan expected from it.
void TestShowSchedule::plannedStarts_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<QString>("end");

    QTest::newRow("durations follow each other")
        << "09:00" << QStringList{"A=10", "B=5:30", "C=1:00:00"} << "08:00"
        << QStringList{"09:00", "09:10", "09:15:30"} << "10:15:30";
    QTest::newRow("an end time is the next start")
        << "09:00" << QStringList{"A=10", "Coffee=@09:30", "B=5"} << "09:00"
        << QStringList{"09:00", "09:10", "09:30"} << "09:35";
    // A runs to 09:45, past Coffee's end time of 09:30. Coffee then takes no time at all, so B
    // starts at 09:45 as well, rather than time running backwards or Coffee lasting until the next
    // day.
    QTest::newRow("an end time already past ends at its start")
        << "09:00" << QStringList{"A=45", "Coffee=@09:30", "B=5"} << "09:00"
        << QStringList{"09:00", "09:45", "09:45"} << "09:50";
    // Here 00:30 is a smaller clock time than the 23:50 start but lies 25 min after Close begins
    // at 00:05, so it has to be taken as the next day's and not as already past.
    QTest::newRow("past midnight")
        << "23:50" << QStringList{"A=15", "Close=@00:30", "B=5"} << "23:00"
        << QStringList{"23:50", "+1 00:05", "+1 00:30"} << "+1 00:35";
    // At 22:00 the coming 00:15 is 2 h 15 min away and the last one 21 h 45 min, so the plan is
    // put on the nearer day.
    QTest::newRow("a show just after midnight, seen the evening before")
        << "00:15" << QStringList{"A=5"} << "22:00" << QStringList{"+1 00:15"} << "+1 00:20";
    QTest::newRow("no cues") << "09:00" << QStringList{} << "09:00" << QStringList{} << "09:00";
}

void TestShowSchedule::plannedStarts()
{
    QFETCH(QString, start);
    QFETCH(QStringList, cues);
    QFETCH(QString, anchor);
    QFETCH(QStringList, starts);
    QFETCH(QString, end);

    const auto plan = ShowSchedule::plan(orderOf(start, cues), at(anchor));
    QVERIFY(plan);
    QList<qint64> expected;
    for (const QString &s : starts)
        expected.append(at(s));
    QCOMPARE(plan->starts, expected);
    QCOMPARE(plan->end, at(end));
    // Without a planned start there is nothing to count from, so the same cues give no plan.
    QVERIFY(!ShowSchedule::plan(orderOf(QString(), cues), at(anchor)));
}

// The show planned at 10:00: A 10 min, B 5, C until 10:30 (or, without the
// fixed end, 15 min: the same plan), D 5; it is planned to end at 10:35.
void TestShowSchedule::offset_data()
{
    QTest::addColumn<bool>("fixedC");
    QTest::addColumn<bool>("planned");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("left"); // what the timer shows for the current cue
    QTest::addColumn<QString>("expectedEnd");
    QTest::addColumn<int>("offset"); // positive behind; ignored without a plan

    // Ten minutes before the start the forecast counts from the planned 10:00, not from now, so
    // waiting does not look like being early.
    QTest::newRow("before the show")
        << true << true << 0 << QStringList{} << "09:50" << 600 << "10:35" << 0;
    // Once the planned time has passed, a show not yet begun is taken to start now: 10:02 plus 35
    // min of cues is 10:37, 120 s behind.
    QTest::newRow("not started at its planned time")
        << false << true << 0 << QStringList{} << "10:02" << 600 << "10:37" << 120;
    QTest::newRow("on time") << true << true << 0 << QStringList{"10:00-"} << "10:04" << 360
                             << "10:35" << 0;
    QTest::newRow("started early")
        << false << true << 0 << QStringList{"09:57-"} << "09:58" << 540 << "10:32" << -180;
    QTest::newRow("started late") << false << true << 0 << QStringList{"10:03-"} << "10:05" << 480
                                  << "10:38" << 180;
    // A ends at 10:05 + 480 s = 10:13 and B at 10:18, still before C's fixed end. C is shortened
    // to 12 min and D keeps its planned 10:30.
    QTest::newRow("a late start absorbed by the fixed end")
        << true << true << 0 << QStringList{"10:03-"} << "10:05" << 480 << "10:35" << 0;
    // With the timer below zero the current cue is taken to end now, not at the moment it should
    // have: 10:12 plus the 25 min of B, C and D is 10:37.
    QTest::newRow("overrun of the current cue")
        << false << true << 0 << QStringList{"10:00-"} << "10:12" << -120 << "10:37" << 120;
    QTest::newRow("an overrun absorbed by the fixed end")
        << true << true << 0 << QStringList{"10:00-"} << "10:12" << -120 << "10:35" << 0;
    // B can end at 10:33 at the earliest, after C's 10:30. C shrinks to nothing but cannot give
    // time back, so D starts at 10:33 and 3 min remain as delay.
    QTest::newRow("an overrun past the fixed end")
        << true << true << 0 << QStringList{"10:00-"} << "10:28" << -1080 << "10:38" << 180;
    // Going from A straight to C saves B's 5 min: 10:11 + 840 s = 10:25, plus D, is 10:30, which
    // is 300 s ahead.
    QTest::newRow("a skipped cue") << false << true << 2 << QStringList{"10:00-10:10", "", "10:10-"}
                                   << "10:11" << 840 << "10:30" << -300;
    QTest::newRow("overtime of the last cue")
        << true << true << 3 << QStringList{"10:00-10:10", "10:10-10:15", "10:15-10:30", "10:30-"}
        << "10:40" << -300 << "10:40" << 300;
    // By the clock A would have 2 min left at 10:08, but the timer shows 5. The forecast must use
    // the timer, as start and length know nothing of the pause: 10:13 plus 25 min is 10:38.
    QTest::newRow("a paused cue") << false << true << 0 << QStringList{"10:00-"} << "10:08" << 300
                                  << "10:38" << 180;
    // A ended on time at 10:10, yet B has not begun, so the wait counts as delay: the rest is
    // reckoned from 10:12.
    QTest::newRow("an ended cue waiting for Next")
        << false << true << 0 << QStringList{"10:00-10:10"} << "10:12" << 0 << "10:37" << 120;
    QTest::newRow("the fixed-end cue running")
        << true << true << 2 << QStringList{"10:00-10:10", "10:10-10:15", "10:15-"} << "10:20"
        << 600 << "10:35" << 0;
    QTest::newRow("the fixed-end cue in overtime")
        << true << true << 2 << QStringList{"10:00-10:10", "10:10-10:15", "10:15-"} << "10:33"
        << -180 << "10:38" << 180;
    QTest::newRow("no planned start")
        << false << false << 0 << QStringList{"10:00-"} << "10:12" << -120 << "10:37" << 0;
}

void TestShowSchedule::offset()
{
    QFETCH(bool, fixedC);
    QFETCH(bool, planned);
    QFETCH(int, current);
    QFETCH(QStringList, runs);
    QFETCH(QString, now);
    QFETCH(int, left);
    QFETCH(QString, expectedEnd);
    QFETCH(int, offset);

    RunningOrder order = orderOf(
        planned ? QStringLiteral("10:00") : QString(),
        {"A=10", "B=5", fixedC ? QStringLiteral("C=@10:30") : QStringLiteral("C=15"), "D=5"});
    applyRuns(order, runs);
    order.current = current;
    const ShowSchedule::Forecast forecast = ShowSchedule::forecast(order, at(now), left);
    // The clock text is compared first so that a failure reads as a time; the seconds after it
    // also catch a right time on the wrong day.
    QCOMPARE(ShowTime::clockText(forecast.expectedEnd), ShowTime::clockText(at(expectedEnd)));
    QCOMPARE(forecast.expectedEnd, at(expectedEnd));
    // An offset needs a plan to be measured against, so both optional values must be empty here,
    // while the expected end above is still forecast from the cues alone.
    if (!planned) {
        QVERIFY(!forecast.offset);
        QVERIFY(!forecast.plannedEnd);
        return;
    }
    // C ends at 10:30 in both its forms, so one planned end serves all the rows.
    QCOMPARE(forecast.plannedEnd, std::optional<qint64>(at("10:35")));
    QVERIFY(forecast.offset);
    QCOMPARE(*forecast.offset, offset);
}

// Per cue, with or without a planned start: A 10 min, B until 10:30.
// The show of offset(): A 10 min, B 5, C until 10:30 or 15 min, D 5, from
// 10:00. Each cue still to come starts when the one before is expected to
// end, so the last one's start plus its length is the expected end.
void TestShowSchedule::expectedStarts_data()
{
    QTest::addColumn<bool>("fixedC");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("left");
    QTest::addColumn<QStringList>("starts"); // "" for none

    // Before the show the current cue has a start to come as well. Once it has begun, its entry is
    // empty, like those of the cues before it.
    QTest::newRow("before the show") << true << 0 << QStringList{} << "09:50" << 600
                                     << QStringList{"10:00", "10:10", "10:15", "10:30"};
    QTest::newRow("not begun at its planned time")
        << false << 0 << QStringList{} << "10:02" << 600
        << QStringList{"10:02", "10:12", "10:17", "10:32"};
    QTest::newRow("started late") << false << 0 << QStringList{"10:03-"} << "10:05" << 480
                                  << QStringList{"", "10:13", "10:18", "10:33"};
    QTest::newRow("a late start absorbed by the fixed end")
        << true << 0 << QStringList{"10:03-"} << "10:05" << 480
        << QStringList{"", "10:13", "10:18", "10:30"};
    // C gets the same start as D: B ends at 10:33, past C's fixed end, so C takes no time.
    QTest::newRow("an overrun past the fixed end")
        << true << 0 << QStringList{"10:00-"} << "10:28" << -1080
        << QStringList{"", "10:28", "10:33", "10:33"};
    // The skipped B stays empty although it never ran, because only cues after the current one are
    // still to come.
    QTest::newRow("after a skipped cue") << false << 2 << QStringList{"10:00-10:10", "", "10:10-"}
                                         << "10:11" << 840 << QStringList{"", "", "", "10:25"};
    QTest::newRow("an ended cue waiting for Next")
        << false << 0 << QStringList{"10:00-10:10"} << "10:12" << 0
        << QStringList{"", "10:12", "10:17", "10:32"};
}

void TestShowSchedule::expectedStarts()
{
    QFETCH(bool, fixedC);
    QFETCH(int, current);
    QFETCH(QStringList, runs);
    QFETCH(QString, now);
    QFETCH(int, left);
    QFETCH(QStringList, starts);

    RunningOrder order = orderOf(
        QStringLiteral("10:00"),
        {"A=10", "B=5", fixedC ? QStringLiteral("C=@10:30") : QStringLiteral("C=15"), "D=5"});
    applyRuns(order, runs);
    order.current = current;
    const QList<std::optional<qint64>> expected =
        ShowSchedule::expectedStarts(order, at(now), left);
    QStringList shown;
    // Cuts the clock text down to hours and minutes, the form the rows are written in.
    for (const std::optional<qint64> &start : expected)
        shown << (start ? ShowTime::clockText(*start).left(5) : QString());
    QCOMPARE(shown, starts);
    // Ties the two functions together: D is last and 5 min long, so its start plus 300 s must be
    // the forecast's end. Reading last() needs D still to come, so no row may make it the current
    // cue once begun.
    QCOMPARE(*expected.last() + 5 * 60, ShowSchedule::forecast(order, at(now), left).expectedEnd);
}

// A cue still within its time has no figure, as how it will end is not known. Once the timer is
// below zero the overrun so far is reported, and after the end the final figure, which may be
// negative.
void TestShowSchedule::overUnder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("left");
    QTest::addColumn<QVariant>("result"); // null: not known

    const QVariant none;
    QTest::newRow("not started") << 0 << QStringList{} << "10:00" << 600 << none;
    QTest::newRow("running within its time")
        << 0 << QStringList{"10:00-"} << "10:05" << 300 << none;
    QTest::newRow("running over") << 0 << QStringList{"10:00-"} << "10:12" << -120 << QVariant(120);
    // 10:00 to 10:11:30 is 690 s against a planned 600, so 90 over; the later 10:20 and the
    // timer's 0 play no part once a cue has ended.
    QTest::newRow("ended over") << 0 << QStringList{"10:00-10:11:30"} << "10:20" << 0
                                << QVariant(90);
    QTest::newRow("ended under") << 0 << QStringList{"10:00-10:08"} << "10:20" << 0
                                 << QVariant(-120);
    // A cue with an end time is measured against that time, so ending at 10:31 instead of 10:30
    // gives 60, whatever its length was.
    QTest::newRow("end time ended late")
        << 1 << QStringList{"10:00-10:10", "10:10-10:31"} << "10:40" << 0 << QVariant(60);
    QTest::newRow("end time running over")
        << 1 << QStringList{"10:00-10:10", "10:10-"} << "10:32" << -120 << QVariant(120);
}

void TestShowSchedule::overUnder()
{
    QFETCH(int, index);
    QFETCH(QStringList, runs);
    QFETCH(QString, now);
    QFETCH(int, left);
    QFETCH(QVariant, result);

    // Over/under concerns one cue alone, so the result must be the same with and without a planned
    // start for the show.
    for (const QString &start : {QString(), QStringLiteral("10:00")}) {
        RunningOrder order = orderOf(start, {"A=10", "B=@10:30"});
        applyRuns(order, runs);
        order.current = index;
        const std::optional<int> got = ShowSchedule::overUnder(order, index, at(now), left);
        // An invalid QVariant stands for no figure, which keeps "not known" apart from a real 0.
        QCOMPARE(got.has_value(), result.isValid());
        if (got)
            QCOMPARE(*got, result.toInt());
    }
}

// The same text goes to both parsers, since a form such as "12:30" is valid in each with a
// different meaning: 12 min 30 s, which is 750 s, or half past twelve.
void TestShowSchedule::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("duration");      // -1: not a duration
    QTest::addColumn<QString>("timeOfDay"); // empty: not a time of day

    QTest::newRow("minutes") << "5" << 300 << "";
    QTest::newRow("mm:ss") << "12:30" << 750 << "12:30:00";
    QTest::newRow("h:mm:ss") << "1:05:00" << 3900 << "01:05:00";
    // Three parts do not settle the meaning: "1:05:00" above passes as a duration of 3900 s, while
    // 19 h 30 min is over the limit and can only be a time of day.
    QTest::newRow("hh:mm:ss, too long for a duration") << "19:30:15" << -1 << "19:30:15";
    // The limit is 999 min 59 s, or 999 * 60 + 59 = 59999 s.
    QTest::newRow("most minutes") << "999:59" << 59999 << "";
    QTest::newRow("too long") << "1000:00" << -1 << "";
    QTest::newRow("seconds past 59") << "1:75" << -1 << "";
    // As minutes and seconds this is 24 * 60 = 1440 s; as a time of day it fails, because hours
    // end at 23.
    QTest::newRow("hour 24 is minutes only") << "24:00" << 1440 << "";
    QTest::newRow("hour 24 with seconds is neither") << "24:00:00" << -1 << "";
    QTest::newRow("the day's last second") << "23:59:59" << -1 << "23:59:59";
    QTest::newRow("words") << "ten" << -1 << "";
    QTest::newRow("negative") << "-5" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
    QTest::newRow("blanks around") << " 7:05 " << 425 << "07:05:00";
}

void TestShowSchedule::timeTexts()
{
    QFETCH(QString, text);
    QFETCH(int, duration);
    QFETCH(QString, timeOfDay);

    const std::optional<int> d = ShowTime::parseDuration(text);
    QCOMPARE(d.value_or(-1), duration);
    const std::optional<QTime> t = ShowTime::parseTimeOfDay(text);
    QCOMPARE(t ? t->toString(QStringLiteral("HH:mm:ss")) : QString(), timeOfDay);
}

// The show planned at 09:00: A 10 min, B 5, Lunch until 13:00, C 30; it is
// planned to end at 13:30. However far the evening has gone, a show that
// has begun is read against the plan of the day it began, and one that has
// not is read against the nearest day's.
void TestShowSchedule::planOfTheDayItBegan_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("plannedStart"); // of the show, on the day the plan is read on
    QTest::addColumn<QString>("expectedEnd");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QVariant>("overUnderA"); // null: not known

    // A ran 12 h 27 min against 10 min, so 12 h 17 min over. B ends at 21:32, Lunch's 13:00 is
    // long past and takes no time, and C's 30 min lead to 22:02, which is 8 h 32 min after 13:30.
    QTest::newRow("begun at 09:00, read at 21:30")
        << 1 << QStringList{"09:00-21:27", "21:27-"} << "21:30" << 120 << "09:00"
        << "22:02" << 8 * 3600 + 32 * 60 << QVariant(12 * 3600 + 17 * 60);
    QTest::newRow("begun at 09:00, still in its first cue at 21:30")
        << 0 << QStringList{"09:00-"} << "21:30" << -(12 * 3600 + 20 * 60) << "09:00"
        << "22:05" << 8 * 3600 + 35 * 60 << QVariant(12 * 3600 + 20 * 60);
    QTest::newRow("begun late at 09:40, read at 21:50")
        << 1 << QStringList{"09:40-21:45", "21:45-"} << "21:50" << 0 << "09:00"
        << "22:20" << 8 * 3600 + 50 * 60 << QVariant(12 * 3600 - 5 * 60);
    // In the last cue with its time used up, the expected end is simply now, on the next day; the
    // plan must stay on the day before for the offset to be 11 h.
    QTest::newRow("begun at 09:00, read past midnight")
        << 3 << QStringList{"09:00-09:10", "09:10-09:15", "09:15-13:00", "13:00-"} << "+1 00:30"
        << -(11 * 3600) << "09:00"
        << "+1 00:30" << 11 * 3600 << QVariant(0);
    QTest::newRow("begun at 09:00, Lunch running into the evening")
        << 2 << QStringList{"09:00-09:10", "09:10-09:15", "09:15-"} << "21:30" << -(8 * 3600 + 1800)
        << "09:00"
        << "22:00" << 8 * 3600 + 1800 << QVariant(0);
    // At 21:30 this morning's 09:00 is 12 h 30 min back and tomorrow's 11 h 30 min ahead, so
    // tomorrow's plan is used. One hour earlier, in the next row, the distances are the other way
    // round.
    QTest::newRow("not begun, read at 21:30: tomorrow's show")
        << 0 << QStringList{} << "21:30" << 600 << "+1 09:00"
        << "+1 13:30" << 0 << QVariant();
    QTest::newRow("not begun, read at 20:30: this morning's show, late")
        << 0 << QStringList{} << "20:30" << 600 << "09:00"
        << "21:15" << 7 * 3600 + 45 * 60 << QVariant();
}

void TestShowSchedule::planOfTheDayItBegan()
{
    QFETCH(int, current);
    QFETCH(QStringList, runs);
    QFETCH(QString, now);
    QFETCH(int, left);
    QFETCH(QString, plannedStart);
    QFETCH(QString, expectedEnd);
    QFETCH(int, offset);
    QFETCH(QVariant, overUnderA);

    RunningOrder order = orderOf(QStringLiteral("09:00"), {"A=10", "B=5", "Lunch=@13:00", "C=30"});
    applyRuns(order, runs);
    order.current = current;
    const qint64 start = at(plannedStart);
    // anchorOf() picks the moment the plan is read from. Using now directly would, for a show
    // begun at 09:00 and read at 21:30, give tomorrow's plan.
    const auto plan = ShowSchedule::plan(order, ShowSchedule::anchorOf(order, at(now)));
    QVERIFY(plan);
    // The starts are 09:00, 09:10, 09:15 and, after Lunch's fixed end, 13:00.
    QCOMPARE(plan->starts, (QList<qint64>{start, start + 600, start + 900, start + 4 * 3600}));
    QCOMPARE(plan->end, start + 4 * 3600 + 1800);
    // Asks for cue 2, Lunch, and must give its planned start, 900 s in, together with the end of
    // the whole show, both matching the plan above.
    const auto marks = ShowSchedule::landmarks(order, ShowSchedule::anchorOf(order, at(now)), 2);
    QVERIFY(marks);
    QCOMPARE(marks->start, start + 900);
    QCOMPARE(marks->end, plan->end);

    const ShowSchedule::Forecast forecast = ShowSchedule::forecast(order, at(now), left);
    QCOMPARE(ShowTime::clockText(forecast.expectedEnd), ShowTime::clockText(at(expectedEnd)));
    QCOMPARE(forecast.expectedEnd, at(expectedEnd));
    // forecast() is given the plain moment, so it has to settle on the same day by itself; a
    // planned end one day off would show up here.
    QCOMPARE(forecast.plannedEnd, std::optional<qint64>(plan->end));
    QCOMPARE(forecast.offset, std::optional<int>(offset));
    const std::optional<int> over = ShowSchedule::overUnder(order, 0, at(now), left);
    QCOMPARE(over.has_value(), overUnderA.isValid());
    if (over)
        QCOMPARE(*over, overUnderA.toInt());
}

// The class with Q_OBJECT is defined in a .cpp file, so moc's output for it has to be included
// after it, as done below; without that the test does not link.
TESSARIN_CORE_TEST_MAIN(TestShowSchedule)
#include "tst_showschedule.moc"
