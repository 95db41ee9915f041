/*
 * Runs a show on a clock the tests move by hand and reads the journal file back from the disk
 * after each stage. A LiveShow takes the operations, a ShowJournal attached to it writes the
 * lines, lines() parses the file and report() gives the summary. The tests share `now`, `live` and
 * `journal`: init() empties the journal's folder, starts the program and loads a three-cue show.
 * Dropping the objects without finish() stands for a crash, finish() first for a clean quit, and
 * another startProgram() for the next launch.
 */
#include "liveshow.h"
#include "pathkind.h"
#include "runningorder.h"
#include "showcontroller.h"
#include "showjournal.h"
#include "showtime.h"
#include "testsupportcore.h"
#include "timerengine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The show's journal as a file: a line on the disk after every operation,
// whichever input it came by, numbered and timed; what a crash, a new show
// and a clean quit leave of it; its file only a regular one, never through
// a link; its size bounded.
class TestShowJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachOperationIsALine_data();
    void eachOperationIsALine();
    void linesAreNumberedAndTimed();
    void crashKeepsEveryLine();
    void freshStartAfterACrashKeepsTheShow();
    void newShowIsANewSection();
    void cleanQuitKeepsTheJournal();
    void onlyARegularFile_data();
    void onlyARegularFile();
    void stopsAtItsLimit();
    void newShowPastTheBoundStartsANewFile();

private:
    // The program's objects as start-up makes them, on the test's clock.
    void startProgram(ShowJournal::Start start = ShowJournal::Start::Fresh)
    {
        // The journal gets a bare pointer to the show, so the show has to exist first. Both clocks
        // are lambdas that read `now` when called, so later() takes effect without setting them
        // again.
        live = std::make_unique<LiveShow>();
        live->rundown()->setClock([this] { return now; });
        live->setReadyMessages({QStringLiteral("Five minutes")});
        journal = std::make_unique<ShowJournal>(live.get(), start, [this] { return now; });
    }
    void stopProgram()
    {
        // The journal goes first because it was built on a pointer to the show. finish() is not
        // called here, so unless a test has called it, the file ends the way a killed program
        // leaves it.
        journal.reset();
        live.reset();
    }
    void load(const QString &title = QStringLiteral("Day 1"))
    {
        live->rundown()->load(showNamed(title),
                              QStringLiteral("/shows/%1.tessarin-show").arg(title));
    }
    void later(int seconds) { now = now.addSecs(seconds); }
    void tick()
    {
        // Moves the clock and then calls the engine's timeout slot by name, so the engine is
        // driven without waiting for a real timer. The name is looked up at run time: if onTimeout
        // is renamed, this still compiles and merely warns.
        later(1);
        QMetaObject::invokeMethod(live->engine(), "onTimeout");
    }
    static RunningOrder showNamed(const QString &title);
    static QList<QJsonObject> lines();

    QDateTime now;
    std::unique_ptr<LiveShow> live;
    std::unique_ptr<ShowJournal> journal;
};

// Builds the show the expected figures rest on: cue 0 lasts 60 seconds, cue 1 120 and cue 2 90,
// with a planned start of 9:00.
RunningOrder TestShowJournal::showNamed(const QString &title)
{
    RunningOrder order;
    order.title = title;
    order.plannedStart = QTime(9, 0);
    for (const auto &[name, seconds] :
         {std::pair{"Welcome", 60}, std::pair{"Keynote", 120}, std::pair{"Panel", 90}}) {
        Cue cue;
        cue.title = QString::fromLatin1(name);
        cue.duration = seconds;
        order.cues.append(cue);
    }
    return order;
}

// Every line of the file as it is on the disk now; a line that does not
// parse (cut off by a crash) is left out.
QList<QJsonObject> TestShowJournal::lines()
{
    QFile file(ShowJournal::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            out.append(doc.object());
    }
    return out;
}

void TestShowJournal::init()
{
    // The whole folder goes, not just the journal, so nothing from the test before is read back
    // and numbering starts at 1 again, which linesAreNumberedAndTimed() counts on.
    QDir(QFileInfo(ShowJournal::path()).absolutePath()).removeRecursively();
    now = QDateTime(QDate(2026, 5, 4), QTime(8, 58));
    startProgram();
    load();
}

void TestShowJournal::cleanup()
{
    stopProgram();
}

void TestShowJournal::eachOperationIsALine_data()
{
    // `before` holds the steps that bring the show into position and `step` the one under test;
    // `op` and `field` say what to look up in the last line. The value is a QVariant so that
    // flags, numbers and texts fit in one column.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");

    const QStringList none;
    QTest::newRow("start") << none << "start"
                           << "start"
                           << "running" << QVariant(true);
    QTest::newRow("pause") << QStringList{"start"} << "pause"
                           << "pause"
                           << "running" << QVariant(false);
    QTest::newRow("set") << none << "set 90"
                         << "set"
                         << "seconds" << QVariant(90);
    QTest::newRow("add") << none << "add 60"
                         << "add"
                         << "seconds" << QVariant(60);
    QTest::newRow("reset") << QStringList{"start", "tick"} << "reset"
                           << "reset"
                           << "left" << QVariant(60);
    QTest::newRow("count up") << none << "up"
                              << "countUp"
                              << "running" << QVariant(false);
    QTest::newRow("push") << none << "push Doors open"
                          << "message"
                          << "text" << QVariant("Doors open");
    QTest::newRow("ready-made") << none << "ready"
                                << "message"
                                << "text" << QVariant("Five minutes");
    QTest::newRow("clear") << QStringList{"push Doors open"} << "clear"
                           << "message"
                           << "text" << QVariant("");
    QTest::newRow("flash") << QStringList{"push Doors open"} << "flash"
                           << "flash"
                           << "running" << QVariant(false);
    QTest::newRow("blackout") << none << "blackout"
                              << "blackout"
                              << "on" << QVariant(true);
    QTest::newRow("view") << none << "view"
                          << "view"
                          << "mode" << QVariant(0);
    QTest::newRow("output") << none << "hide"
                            << "output"
                            << "shown" << QVariant(false);
    QTest::newRow("next") << none << "next"
                          << "cue"
                          << "cue" << QVariant(1);
    QTest::newRow("previous") << QStringList{"next"} << "previous"
                              << "cue"
                              << "cue" << QVariant(0);
    QTest::newRow("go") << none << "go"
                        << "cue"
                        << "cue" << QVariant(2);
    QTest::newRow("go from the window") << none << "window go"
                                        << "cue"
                                        << "cue" << QVariant(2);
    QTest::newRow("restart") << QStringList{"next"} << "restart"
                             << "cue"
                             << "from" << QVariant(1);
    QTest::newRow("a cue starts") << QStringList{"go"} << "start"
                                  << "start"
                                  << "running" << QVariant(true);
}

void TestShowJournal::eachOperationIsALine()
{
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(QString, op);
    QFETCH(QString, field);
    QFETCH(QVariant, value);

    live->goToCue(0);
    // Turns a step's words into the call on the show. The number or text follows a fixed prefix:
    // "set 90" loses its first 4 characters and gives 90, "push Doors open" loses 5. An unknown
    // word calls nothing, so no new line appears and the checks below fail.
    const auto run = [this](const QString &s) {
        if (s == QLatin1String("start"))
            live->start();
        else if (s == QLatin1String("pause"))
            live->pause();
        else if (s == QLatin1String("tick"))
            tick();
        else if (s.startsWith(QLatin1String("set ")))
            live->setDuration(s.mid(4).toInt());
        else if (s.startsWith(QLatin1String("add ")))
            live->addSeconds(s.mid(4).toInt());
        else if (s == QLatin1String("reset"))
            live->reset();
        else if (s == QLatin1String("up"))
            live->setCountUp(true);
        else if (s.startsWith(QLatin1String("push ")))
            live->pushMessage(s.mid(5));
        else if (s == QLatin1String("ready"))
            live->pushReadyMessage(0);
        else if (s == QLatin1String("clear"))
            live->clearMessage();
        else if (s == QLatin1String("flash"))
            live->flashMessage();
        else if (s == QLatin1String("blackout"))
            live->setBlackout(true);
        else if (s == QLatin1String("view"))
            live->setView(LiveShow::Timer);
        else if (s == QLatin1String("hide"))
            live->setOutputShown(false);
        else if (s == QLatin1String("next"))
            live->nextCue();
        else if (s == QLatin1String("previous"))
            live->previousCue();
        else if (s == QLatin1String("go"))
            live->goToCue(2);
        else if (s == QLatin1String("window go"))
            live->rundown()->go(2); // the Running Order window's own path
        else if (s == QLatin1String("restart"))
            live->restartCue();
    };
    for (const QString &s : std::as_const(before))
        run(s);
    // Taken after the preparing steps, so that a line they wrote cannot pass for the one under
    // test. In the "previous" row, for instance, both steps write the op `cue`.
    const qint64 seqBefore = lines().constLast().value(QLatin1String("seq")).toInteger();
    // The clock jumps 7 seconds between the steps, so the `t` check passes only if the line was
    // stamped with the time of this operation.
    later(7);
    run(step);

    // Read straight after the operation, the writer still running: on disk.
    const QList<QJsonObject> all = lines();
    const QJsonObject last = all.constLast();
    QCOMPARE(last.value(QLatin1String("op")).toString(), op);
    QCOMPARE(last.value(field).toVariant(), value);
    QVERIFY(last.value(QLatin1String("seq")).toInteger() > seqBefore);
    QCOMPARE(last.value(QLatin1String("t")).toInteger(), now.toMSecsSinceEpoch());
}

void TestShowJournal::linesAreNumberedAndTimed()
{
    live->goToCue(0);
    live->start();
    later(2);
    live->pushMessage(QStringLiteral("Hello"));
    stopProgram();
    later(3);
    startProgram();
    live->setBlackout(true);

    const QList<QJsonObject> all = lines();
    QVERIFY(all.size() >= 6);
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The first line must carry seq 1, the second seq 2 and so on, so a gap, a repeat or a
        // count begun again after the restart fails here.
        QCOMPARE(all.at(i).value(QLatin1String("seq")).toInteger(), i + 1);
        if (i > 0)
            QVERIFY(all.at(i).value(QLatin1String("t")).toInteger() >=
                    all.at(i - 1).value(QLatin1String("t")).toInteger());
    }
    QCOMPARE(all.constLast().value(QLatin1String("op")).toString(), QStringLiteral("blackout"));
    QCOMPARE(all.constLast().value(QLatin1String("t")).toInteger(), now.toMSecsSinceEpoch());
}

// A program that ends without finish() (a crash, a kill) keeps every line
// it wrote; a line it was cutting off is passed over, and the program that
// takes the show up goes on in the same show, on a line of its own.
void TestShowJournal::crashKeepsEveryLine()
{
    now = QDateTime(QDate(2026, 5, 4), QTime(9, 0));
    live->goToCue(0);
    live->start();
    later(60);
    live->nextCue();
    later(30);
    live->pushMessage(QStringLiteral("Wrap up"));
    const int before = int(lines().size());
    stopProgram();
    {
        // The block closes the file, which flushes the fragment before the next program reads it.
        // The fragment has no closing brace and no newline, so a line written straight after it
        // would be lost with it.
        QFile file(ShowJournal::path());
        QVERIFY(file.open(QIODevice::Append));
        file.write(R"({"op":"message","text":"half a li)");
    }

    // As start-up takes the show up: the show file opened again, the cue
    // and its history from the state file, the count running again.
    live = std::make_unique<LiveShow>();
    live->rundown()->setClock([this] { return now; });
    load();
    // The clock stands at 9:01:30, so now minus 90 seconds is 9:00:00, when cue 0 started, and
    // minus 30 is 9:01:00, when it gave way to cue 1. Cue 1 has a start and no end because it is
    // still running; cue 2 has neither.
    live->rundown()->takeUp(
        1,
        {{ShowTime::localSeconds(now.addSecs(-90)), ShowTime::localSeconds(now.addSecs(-30)), {}},
         {ShowTime::localSeconds(now.addSecs(-30)), std::nullopt, {}},
         {}});
    live->start();
    // Made last, after the cue and the count are back, so the taking up is not recorded as fresh
    // operations: the check below allows just two new lines, `resume` and `plan`.
    journal = std::make_unique<ShowJournal>(live.get(), ShowJournal::Start::Resumed,
                                            [this] { return now; });
    const QList<QJsonObject> all = lines();
    QCOMPARE(all.size(), before + 2);
    QCOMPARE(all.at(before).value(QLatin1String("op")).toString(), QStringLiteral("resume"));
    QCOMPARE(all.constLast().value(QLatin1String("op")).toString(), QStringLiteral("plan"));

    const ShowReport report = journal->report();
    QCOMPARE(report.title, QStringLiteral("Day 1"));
    QCOMPARE(report.rows.at(0).status, ShowReport::Status::Done);
    QCOMPARE(report.rows.at(1).status, ShowReport::Status::Running);
    // The message was sent before the crash and is not handed to takeUp(), so it can only have
    // come from the file.
    QCOMPARE(report.rows.at(1).messages, QStringList{QStringLiteral("Wrap up")});
}

// Started again after a crash but not taken up (the state file too old):
// the show that was running is still the report, its cue interrupted.
void TestShowJournal::freshStartAfterACrashKeepsTheShow()
{
    live->goToCue(0);
    live->start();
    later(20);
    stopProgram();
    later(13 * 3600);
    startProgram();
    load(); // the last file, opened again at the start

    const ShowReport report = journal->report();
    QCOMPARE(report.date, QDate(2026, 5, 4));
    QCOMPARE(report.rows.at(0).status, ShowReport::Status::Interrupted);
    // The start was at 8:58:00, which is 13 hours and 20 seconds before the present 21:58:20. No
    // line tells when the cue stopped, so its end stays empty.
    QCOMPARE(report.rows.at(0).actualStart, ShowTime::localSeconds(now.addSecs(-13 * 3600 - 20)));
    QCOMPARE(report.rows.at(0).actualEnd, std::nullopt);
}

void TestShowJournal::newShowIsANewSection()
{
    live->goToCue(0);
    live->start();
    later(5);
    load(QStringLiteral("Day 2"));
    // Nothing of Day 2 has run: the report is still of Day 1.
    QCOMPARE(journal->report().title, QStringLiteral("Day 1"));
    QCOMPARE(lines().constLast().value(QLatin1String("op")).toString(), QStringLiteral("show"));
    QCOMPARE(lines().constLast().value(QLatin1String("title")).toString(), QStringLiteral("Day 2"));

    // Cue 1 is started without cue 0 of this show having run. That first start moves the report on
    // to Day 2 and leaves cue 0 marked as skipped.
    live->goToCue(1);
    live->start();
    const ShowReport report = journal->report();
    QCOMPARE(report.title, QStringLiteral("Day 2"));
    QCOMPARE(report.rows.at(0).status, ShowReport::Status::Skipped);
    QCOMPARE(report.rows.at(1).status, ShowReport::Status::Running);
}

void TestShowJournal::cleanQuitKeepsTheJournal()
{
    live->goToCue(0);
    live->start();
    later(75);
    journal->finish();
    QCOMPARE(lines().constLast().value(QLatin1String("op")).toString(), QStringLiteral("quit"));
    stopProgram();

    // The next morning the last show file opens again: the report after the
    // show is still yesterday's, its last cue ended when Tessarin quit.
    later(12 * 3600);
    startProgram();
    load();
    const ShowReport report = journal->report();
    QCOMPARE(report.date, QDate(2026, 5, 4));
    QCOMPARE(report.rows.at(0).status, ShowReport::Status::Stopped);
    // The length is counted up to the quit line, not to the launch 12 hours later: 75 seconds run
    // in a 60-second cue leaves 15 over.
    QCOMPARE(report.rows.at(0).actualDuration, 75);
    QCOMPARE(report.rows.at(0).overUnder, 15);
}

void TestShowJournal::onlyARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a file") << "link to a file";
    QTest::newRow("dangling link") << "dangling link";
}

void TestShowJournal::onlyARegularFile()
{
    QFETCH(QString, kind);
    stopProgram();
    QFile::remove(ShowJournal::path());
    const PathKind thing(kind, ShowJournal::path(), "kept\n");
    QVERIFY(thing.isMade());

    startProgram();
    // The spy is attached after the constructor has returned, so the failure has to be signalled
    // later, from the event loop; one emitted during construction would be missed and the wait
    // would run out.
    QSignalSpy told(journal.get(), &ShowJournal::keepingFailed);
    QTRY_COMPARE(told.size(), 1);
    load();
    live->goToCue(0);
    live->start();
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1); // once, however many lines could not be written

    QVERIFY(!thing.pipeWasOpened());
    // A link must not be followed: the file behind it keeps its content, and a dangling link must
    // not have had its target created by a write. The pipe is let off the existence check.
    const QFileInfo target(thing.targetPath());
    if (kind == QLatin1String("link to a file")) {
        QFile kept(thing.targetPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept\n"));
    } else {
        QVERIFY(!target.exists() || kind == QLatin1String("pipe"));
    }
    // The report of this run is kept in memory all the same.
    QCOMPARE(journal->report().rows.at(0).status, ShowReport::Status::Running);
}

void TestShowJournal::stopsAtItsLimit()
{
    journal->setLimits(16 * 1024, ShowJournal::kNewFileBytes);
    QSignalSpy failed(journal.get(), &ShowJournal::keepingFailed);
    // The texts alone come to 17,890 bytes (10 of 16 characters, 90 of 17 and 900 of 18), more
    // than the 16,384 allowed, so the limit is certain to be reached.
    for (int i = 0; i < 1000; ++i)
        live->pushMessage(QStringLiteral("Message number %1").arg(i));
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(QFileInfo(ShowJournal::path()).size() <= 16 * 1024);
    // Messages past the limit are dropped and `full` is the last line written for them, yet
    // finish() still gets its `quit` line in after it.
    QCOMPARE(lines().constLast().value(QLatin1String("op")).toString(), QStringLiteral("full"));
    QVERIFY(!journal->report().complete);
    journal->finish();
    QCOMPARE(lines().constLast().value(QLatin1String("op")).toString(), QStringLiteral("quit"));
}

void TestShowJournal::newShowPastTheBoundStartsANewFile()
{
    // Here the overall limit keeps its default and the second bound is small. Forty lines pass
    // 2048 bytes at 52 bytes each, but the new file is begun only when the next show is loaded.
    journal->setLimits(ShowJournal::kMaxBytes, 2048);
    live->goToCue(0);
    live->start();
    for (int i = 0; i < 40; ++i)
        live->pushMessage(QStringLiteral("Message number %1").arg(i));
    const qint64 lastSeq = lines().constLast().value(QLatin1String("seq")).toInteger();
    load(QStringLiteral("Day 2"));

    QVERIFY(QFileInfo::exists(ShowJournal::asidePath()));
    const QList<QJsonObject> all = lines();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().value(QLatin1String("op")).toString(), QStringLiteral("show"));
    QCOMPARE(all.first().value(QLatin1String("seq")).toInteger(), lastSeq + 1);
    // Both files are read back at the next start: Day 1 is still the report.
    stopProgram();
    startProgram();
    // Nothing is loaded after this start, and Day 2 had a `show` line but no cue run, so the
    // report falls back to Day 1 in the file set aside.
    QCOMPARE(journal->report().title, QStringLiteral("Day 1"));
}

TESSARIN_CORE_TEST_MAIN(TestShowJournal)
#include "tst_showjournal.moc"
