/*
 * Runs one five-cue show through a shared fixture and checks the report its journal gives as rows,
 * totals, CSV text and JSON. initTestCase() plays the show once and keeps the report by value; the
 * row, total, CSV and JSON checks then read that one result without running the show again. Qt
 * Test calls private slots in the order they are declared, which matters because the last one
 * destroys the fixture's journal and live show to look at a journal with nothing in it.
 */
#include "showtime.h"
#include "testsupportcore.h"
#include "walkdayshow.h"

#include <QJsonArray>
#include <QJsonObject>

// The report after a show, from its journal: a show run on the test's clock
// with a late start, a cue that moves on by itself at zero, an overrun, a
// cue counting to a time of day and run past it, a skipped cue and a last
// cue stopped in overtime, read row by row, in total, as CSV and as JSON.
class TestShowReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rows_data();
    void rows();
    void totals();
    void agreesWithTheRunningOrder();
    void csv();
    void csvKeepsTextAsText();
    void json();
    // Has to stay last: it takes down the show that agreesWithTheRunningOrder() still reads.
    void beforeAnyShow();

private:
    WalkDayShow show;
    ShowReport report;
};

void TestShowReport::initTestCase()
{
    show.runShow();
    report = show.journal->report();
    // A failure here keeps Qt Test from running the other slots, so rows 0 to 4 can be indexed
    // without a check below.
    QCOMPARE(report.rows.size(), 5);
}

// Values that can be missing are given as text or -1: an empty string means no time or no
// over/under, which "+0" keeps apart from a cue exactly on time.
void TestShowReport::rows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("plannedStart");
    QTest::addColumn<QString>("actualStart");
    QTest::addColumn<int>("planned");
    QTest::addColumn<int>("actual"); // -1: none
    QTest::addColumn<QString>("overUnder");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("messages");

    // Starting 4 s late moves the start but not the over/under: 15:36:04 to 15:36:34 is the
    // planned 30 s.
    QTest::newRow("late start, then next at zero: on time")
        << 0 << "15:36:00"
        << "15:36:04" << 30 << 30 << "+0"
        << "done" << QStringList{"Welcome to Walk Day 1"};
    QTest::newRow("overrun") << 1 << "15:36:30"
                             << "15:36:34" << 60 << 80 << "+20"
                             << "done" << QStringList{"Wrap up"};
    // Planned at 90 s, up to 15:39:00. From its real start at 15:37:54 only 66 s were left until
    // then and it ran 76, so it is 10 s over, not 14 s under.
    QTest::newRow("until a time of day, run past it") << 2 << "15:37:30"
                                                      << "15:37:54" << 90 << 76 << "+10"
                                                      << "done" << QStringList{"Wrap up"};
    QTest::newRow("skipped") << 3 << "15:39:00"
                             << "" << 120 << -1 << ""
                             << "skipped" << QStringList();
    QTest::newRow("last cue, stopped in overtime") << 4 << "15:41:00"
                                                   << "15:39:10" << 30 << 35 << "+5"
                                                   << "stopped" << QStringList();
}

void TestShowReport::rows()
{
    QFETCH(int, row);
    QFETCH(QString, plannedStart);
    QFETCH(QString, actualStart);
    QFETCH(int, planned);
    QFETCH(int, actual);
    QFETCH(QString, overUnder);
    QFETCH(QString, status);
    QFETCH(QStringList, messages);

    const ShowReport::Row &r = report.rows.at(row);
    QCOMPARE(r.number, row + 1);
    QCOMPARE(ShowTime::clockText(r.plannedStart.value_or(-1)), plannedStart);
    QCOMPARE(r.actualStart ? ShowTime::clockText(*r.actualStart) : QString(), actualStart);
    QCOMPARE(r.plannedDuration, planned);
    QCOMPARE(r.actualDuration.value_or(-1), actual);
    // A negative number brings its own minus sign, so only zero and above need one added.
    QCOMPARE(r.overUnder
                 ? QStringLiteral("%1%2").arg(*r.overUnder >= 0 ? "+" : "").arg(*r.overUnder)
                 : QString(),
             overUnder);
    QCOMPARE(ShowReport::statusName(r.status), status);
    QCOMPARE(r.messages, messages);
}

void TestShowReport::totals()
{
    QCOMPARE(report.title, QStringLiteral("Walk Day 1"));
    QCOMPARE(report.date, QDate(2026, 5, 4));
    QCOMPARE(ShowTime::clockText(*report.plannedStart), QStringLiteral("15:36:00"));
    QCOMPARE(ShowTime::clockText(*report.actualStart), QStringLiteral("15:36:04"));
    QCOMPARE(ShowTime::clockText(*report.plannedEnd), QStringLiteral("15:41:30"));
    QCOMPARE(ShowTime::clockText(*report.actualEnd), QStringLiteral("15:39:45"));
    // The skipped coffee break more than makes up for the overruns.
    QCOMPARE(report.overUnder, -105);
    // The 105 s under come from the ends, 15:39:45 against 15:41:30. The durations differ by 109
    // s, 330 against 30 + 80 + 76 + 35 = 221, as the 4 s late start is in no cue's duration.
    QCOMPARE(report.plannedTotal(), 330);
    QCOMPARE(report.actualTotal(), 221);
    QVERIFY(report.complete);
}

// The over/under of each cue the show moved on from is the running order's
// own figure, so the report and the Running Order window agree.
void TestShowReport::agreesWithTheRunningOrder()
{
    const ShowController *rundown = show.live->rundown();
    // Both sides are optional values, so the skipped cue at index 3 must lack a figure in the
    // controller too.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(report.rows.at(i).overUnder, rundown->overUnder(i));
}

void TestShowReport::csv()
{
    const QByteArray expected =
        "Cue,Title,Planned start,Actual start,Actual end,Planned duration (s),"
        "Actual duration (s),Over/under (s),Status,Messages\r\n"
        "1,Welcome,15:36:00,15:36:04,15:36:34,30,30,0,done,Welcome to Walk Day 1\r\n"
        "2,Keynote,15:36:30,15:36:34,15:37:54,60,80,20,done,Wrap up\r\n"
        "3,Panel,15:37:30,15:37:54,15:39:10,90,76,10,done,Wrap up\r\n"
        "4,Coffee break,15:39:00,,,120,,,skipped,\r\n"
        "5,Closing,15:41:00,15:39:10,15:39:45,30,35,5,stopped,\r\n"
        "Total,Walk Day 1,15:36:00,15:36:04,15:39:45,330,221,-105,done,\r\n";
    QCOMPARE(report.toCsv(), expected);
}

void TestShowReport::csvKeepsTextAsText()
{
    ShowReport r;
    r.hasShow = true;
    r.title = QStringLiteral("=HYPERLINK(\"x\")");
    ShowReport::Row row;
    row.number = 1;
    row.title = QStringLiteral("Q&A, \"open\" floor");
    row.messages = {QStringLiteral("+1 more"), QStringLiteral("two")};
    r.rows.append(row);
    // Splitting at the line feed leaves the carriage return on each piece, hence the one at the
    // end of the expected lines.
    const QList<QByteArray> lines = r.toCsv().split('\n');
    // Two rules meet here. A comma or quote puts the field in quotes and doubles the inner ones; a
    // leading + gets an apostrophe, so that a spreadsheet takes it as text and not as a formula.
    QCOMPARE(lines.at(1),
             QByteArray("1,\"Q&A, \"\"open\"\" floor\",,,,,,,not run,'+1 more | two\r"));
    // With both rules at work the apostrophe goes inside the quotes, directly before the equals
    // sign.
    QCOMPARE(lines.at(2), QByteArray("Total,\"'=HYPERLINK(\"\"x\"\")\",,,,,,,not run,\r"));
}

void TestShowReport::json()
{
    const QJsonObject o = report.toJson();
    QCOMPARE(o.value(QLatin1String("title")).toString(), QStringLiteral("Walk Day 1"));
    QCOMPARE(o.value(QLatin1String("date")).toString(), QStringLiteral("2026-05-04"));
    QCOMPARE(o.value(QLatin1String("actualEnd")).toString(), QStringLiteral("15:39:45"));
    QCOMPARE(o.value(QLatin1String("overUnder")).toInt(), -105);
    const QJsonArray cues = o.value(QLatin1String("cues")).toArray();
    QCOMPARE(cues.size(), 5);
    const QJsonObject coffee = cues.at(3).toObject();
    QVERIFY(coffee.value(QLatin1String("skipped")).toBool());
    // isNull() is false for a key that is absent, so the skipped cue must carry these keys with an
    // explicit null.
    QVERIFY(coffee.value(QLatin1String("actualStart")).isNull());
    QVERIFY(coffee.value(QLatin1String("overUnder")).isNull());
    const QJsonObject panel = cues.at(2).toObject();
    QCOMPARE(panel.value(QLatin1String("endsAt")).toString(), QStringLiteral("15:39"));
    QCOMPARE(panel.value(QLatin1String("overUnder")).toInt(), 10);
    QCOMPARE(cues.at(0).toObject().value(QLatin1String("messages")).toArray().first().toString(),
             QStringLiteral("Welcome to Walk Day 1"));
}

void TestShowReport::beforeAnyShow()
{
    // The journal goes before the live show, since a ShowJournal is built on a pointer to its
    // LiveShow. The locals below keep the same order, being destroyed in reverse.
    show.journal.reset();
    show.live.reset();
    QDir(QFileInfo(ShowJournal::path()).absolutePath()).removeRecursively();
    LiveShow live;
    const ShowJournal journal(&live, ShowJournal::Start::Fresh);
    live.start();
    const ShowReport none = journal.report();
    QVERIFY(!none.hasShow);
    QVERIFY(none.rows.isEmpty());
    QCOMPARE(none.toCsv().count('\n'), 1); // the header alone
}

TESSARIN_CORE_TEST_MAIN(TestShowReport)
#include "tst_showreport.moc"
