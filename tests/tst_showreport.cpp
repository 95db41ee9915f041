#include "liveshow.h"
#include "runningorder.h"
#include "showcontroller.h"
#include "showjournal.h"
#include "showtime.h"
#include "testsupportcore.h"
#include "timerengine.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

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
    void beforeAnyShow();

private:
    static RunningOrder walkDay();
    void at(const char *time)
    {
        now = QDateTime(QDate(2026, 5, 4), QTime::fromString(QLatin1String(time)));
    }
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            now = now.addSecs(1);
            QMetaObject::invokeMethod(live->engine(), "onTimeout");
            // A cue that starts the next at zero does so after its tick.
            QCoreApplication::sendPostedEvents();
        }
    }
    void runShow();

    QDateTime now;
    std::unique_ptr<LiveShow> live;
    std::unique_ptr<ShowJournal> journal;
    ShowReport report;
};

RunningOrder TestShowReport::walkDay()
{
    RunningOrder order;
    order.title = QStringLiteral("Walk Day 1");
    order.plannedStart = QTime(15, 36);
    const auto cue = [&order](const char *title, int seconds) -> Cue & {
        Cue c;
        c.title = QString::fromLatin1(title);
        c.duration = seconds;
        order.cues.append(c);
        return order.cues.last();
    };
    Cue &welcome = cue("Welcome", 30);
    welcome.onEnd = Cue::OnEnd::Next;
    welcome.message = QStringLiteral("Welcome to Walk Day 1");
    cue("Keynote", 60);
    cue("Panel", 0).endsAt = QTime(15, 39);
    cue("Coffee break", 120);
    cue("Closing", 30);
    return order;
}

// Planned: 15:36:00 Welcome 0:30, 15:36:30 Keynote 1:00, 15:37:30 Panel
// until 15:39, 15:39:00 Coffee 2:00, 15:41:00 Closing 0:30, end 15:41:30.
void TestShowReport::runShow()
{
    QDir(QFileInfo(ShowJournal::path()).absolutePath()).removeRecursively();
    at("15:31:00");
    live = std::make_unique<LiveShow>();
    live->rundown()->setClock([this] { return now; });
    journal = std::make_unique<ShowJournal>(live.get(), ShowJournal::Start::Fresh,
                                            [this] { return now; });
    live->rundown()->load(walkDay(), QStringLiteral("/shows/walk.tessarin-show"));
    live->goToCue(0);
    at("15:36:04");
    live->start(); // 4 s late
    run(30);       // Welcome reaches zero and Keynote starts by itself
    run(70);       // Keynote at -00:10
    live->pushMessage(QStringLiteral("Wrap up"));
    run(10);         // Keynote 20 s over
    live->nextCue(); // 15:37:54, Panel until 15:39
    run(76);         // 15:39:10
    live->clearMessage();
    live->goToCue(4); // Closing; Coffee break skipped
    run(35);          // 5 s into overtime
    live->pause();    // the show's end
    report = journal->report();
}

void TestShowReport::initTestCase()
{
    runShow();
    QCOMPARE(report.rows.size(), 5);
}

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

    QTest::newRow("late start, then next at zero: on time")
        << 0 << "15:36:00"
        << "15:36:04" << 30 << 30 << "+0"
        << "done" << QStringList{"Welcome to Walk Day 1"};
    QTest::newRow("overrun") << 1 << "15:36:30"
                             << "15:36:34" << 60 << 80 << "+20"
                             << "done" << QStringList{"Wrap up"};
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
    QCOMPARE(report.plannedTotal(), 330);
    QCOMPARE(report.actualTotal(), 221);
    QVERIFY(report.complete);
}

// The over/under of each cue the show moved on from is the running order's
// own figure, so the report and the Running Order window agree.
void TestShowReport::agreesWithTheRunningOrder()
{
    const ShowController *rundown = live->rundown();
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
    const QList<QByteArray> lines = r.toCsv().split('\n');
    QCOMPARE(lines.at(1),
             QByteArray("1,\"Q&A, \"\"open\"\" floor\",,,,,,,not run,'+1 more | two\r"));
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
    journal.reset();
    live.reset();
    QDir(QFileInfo(ShowJournal::path()).absolutePath()).removeRecursively();
    live = std::make_unique<LiveShow>();
    journal = std::make_unique<ShowJournal>(live.get(), ShowJournal::Start::Fresh);
    live->start();
    const ShowReport none = journal->report();
    QVERIFY(!none.hasShow);
    QVERIFY(none.rows.isEmpty());
    QCOMPARE(none.toCsv().count('\n'), 1); // the header alone
}

TESSARIN_CORE_TEST_MAIN(TestShowReport)
#include "tst_showreport.moc"
