// The show's state file at a start: only a recent, possible, unfinished
// show is taken up; anything else is set aside with one line for the
// operator, and a path that is no regular file is never opened or written.

#include "pathkind.h"
#include "showstate.h"
#include "storefile.h"
#include "testsupportcore.h"

#include <QDateTime>
#include <QDir>

#include <functional>

// These tests write a show's state to disk, set the file's modification time by hand and then ask
// ShowStateFile::takeUp what it makes of it. The data rows vary the state, the file's age or both,
// and name one of four outcomes that decides which files must exist afterwards and what the notice
// says. A second test puts something unusable at the state file's path and checks that writing,
// reading and taking up all refuse it. Each case passes kNow as the present, so the results do not
// hang on the real clock. The metatype declaration lets a test data column hold a ShowState.
Q_DECLARE_METATYPE(ShowState)

namespace {

// A fixed "now" for every case: the file's time is set relative to it.
constexpr qint64 kNow = 1780000000000;
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;

// A countdown that ran until 20 seconds ago, changed by `change`.
ShowState showWith(const std::function<void(ShowState &)> &change = {})
{
    ShowState s;
    s.finished = false;
    s.duration = 300;
    s.remaining = 200;
    s.running = true;
    s.at = kNow - 20 * 1000;
    s.message = QStringLiteral("Back soon");
    // The change comes last, so it can override any of the values above; an empty function counts
    // as false and is not called.
    if (change)
        change(s);
    return s;
}

bool setWrittenAt(qint64 ms)
{
    // Append mode opens the file without truncating it, so the state just written survives while
    // its time is changed.
    QFile file(ShowStateFile::path());
    return file.open(QIODevice::Append) &&
           file.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime);
}

} // namespace

class TestShowState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void takeUp_data();
    void takeUp();
    void unusablePathIsLeftAlone_data();
    void unusablePathIsLeftAlone();
};

// Qt Test calls this before every data row, so a file set aside by one row cannot satisfy the next
// row's checks.
void TestShowState::init()
{
    QDir().mkpath(StoreFile::folder());
    for (const QString &path :
         {ShowStateFile::path(), ShowStateFile::damagedPath(), ShowStateFile::stalePath()}) {
        // QFile::remove does not take a folder away, so the recursive removal follows for a path
        // that a row has turned into one.
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

void TestShowState::takeUp_data()
{
    QTest::addColumn<ShowState>("state");
    QTest::addColumn<qint64>("writtenAgo"); // the file's time, before kNow
    QTest::addColumn<QString>("outcome");   // show, none, stale, damaged

    const auto paused = [](qint64 ago) {
        return showWith([ago](ShowState &s) {
            s.running = false;
            s.at = kNow - ago;
        });
    };
    // The LL suffix makes the literal a qint64; a plain int would not match the column's type.
    QTest::newRow("running 20 s ago") << showWith() << 20000LL << "show";
    QTest::newRow("paused an hour ago") << paused(kHour) << kHour << "show";
    // Here ago is kNow itself, so at becomes 0: allowed for a show that stands, while the same 0
    // in a running one is damaged.
    QTest::newRow("standing, never started") << paused(kNow) << kMinute << "show";
    // The state's own time is 11 h 59 min back, but the file's is exactly 12 h back, and the show
    // must still be taken up.
    QTest::newRow("running 11 h 59 min ago")
        << showWith([](ShowState &s) { s.at = kNow - 12 * kHour + kMinute; }) << 12 * kHour
        << "show";
    QTest::newRow("running 13 h ago")
        << showWith([](ShowState &s) { s.at = kNow - 13 * kHour; }) << 13 * kHour << "stale";
    QTest::newRow("paused 13 h ago") << paused(13 * kHour) << 13 * kHour << "stale";
    QTest::newRow("three days after a power cut")
        << showWith([](ShowState &s) { s.at = kNow - 72 * kHour; }) << 72 * kHour << "stale";
    // Only the file is three days old; at stays 20 seconds back. A finished show is neither
    // offered nor called stale.
    QTest::newRow("finished three days ago")
        << showWith([](ShowState &s) { s.finished = true; }) << 72 * kHour << "none";
    // Both times lie two minutes ahead of kNow, which must pass as clock drift; the next row, an
    // hour ahead, must not.
    QTest::newRow("a clock two minutes behind")
        << showWith([](ShowState &s) { s.at = kNow + 2 * kMinute; }) << -2 * kMinute << "show";
    QTest::newRow("running an hour in the future")
        << showWith([](ShowState &s) { s.at = kNow + kHour; }) << -kHour << "damaged";
    // The state's own time is a plausible minute ago, so only the file's time can give this row
    // away.
    QTest::newRow("paused, written an hour in the future")
        << paused(kMinute) << -kHour << "damaged";
    QTest::newRow("running at 0") << showWith([](ShowState &s) { s.at = 0; }) << 0LL << "damaged";
    QTest::newRow("duration -100")
        << showWith([](ShowState &s) { s.duration = -100; }) << 0LL << "damaged";
    QTest::newRow("duration 2147483647")
        << showWith([](ShowState &s) { s.duration = 2147483647; }) << 0LL << "damaged";
    QTest::newRow("remaining 2147483647")
        << showWith([](ShowState &s) { s.remaining = 2147483647; }) << 0LL << "damaged";
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would give a
    // wider type.
    QTest::newRow("remaining -2147483648")
        << showWith([](ShowState &s) { s.remaining = -2147483647 - 1; }) << 0LL << "damaged";
    // Both ends of the allowed range are inclusive: kMaxSeconds as the duration and its negative
    // as the time remaining.
    QTest::newRow("the longest count, deep in overtime") << showWith([](ShowState &s) {
        s.duration = ShowState::kMaxSeconds;
        s.remaining = -ShowState::kMaxSeconds;
    }) << 0LL << "show";
    QTest::newRow("view 3") << showWith([](ShowState &s) { s.view = 3; }) << 0LL << "damaged";
    QTest::newRow("a message of 501 characters")
        << showWith([](ShowState &s) { s.message = QString(501, u'x'); }) << 0LL << "damaged";
    // Being finished does not excuse impossible values: with a duration of -100 the outcome is
    // damaged, not none.
    QTest::newRow("finished, impossible") << showWith([](ShowState &s) {
        s.finished = true;
        s.duration = -100;
    }) << 0LL << "damaged";
}

void TestShowState::takeUp()
{
    QFETCH(ShowState, state);
    QFETCH(qint64, writtenAgo);
    QFETCH(QString, outcome);

    // The write must succeed for the impossible rows too, so it is takeUp that has to reject them.
    // The time is set after it, since writing would stamp the file with the real time.
    QVERIFY(ShowStateFile::write(state));
    QVERIFY(setWrittenAt(kNow - writtenAgo));
    const ShowStateFile::Found found = ShowStateFile::takeUp(kNow);

    QCOMPARE(found.show.has_value(), outcome == QLatin1String("show"));
    // The state comes back exactly as stored; time that has passed since is not taken off
    // remaining here.
    if (found.show)
        QCOMPARE(*found.show, state);
    // A finished show leaves its file in place just as a usable one does; only stale and damaged
    // files leave the path.
    QCOMPARE(QFileInfo::exists(ShowStateFile::path()),
             outcome == QLatin1String("show") || outcome == QLatin1String("none"));
    QCOMPARE(QFileInfo::exists(ShowStateFile::stalePath()), outcome == QLatin1String("stale"));
    QCOMPARE(QFileInfo::exists(ShowStateFile::damagedPath()), outcome == QLatin1String("damaged"));
    if (outcome == QLatin1String("stale")) {
        QVERIFY2(found.notice.contains(QLatin1String("12 hours")), qPrintable(found.notice));
        QVERIFY(found.notice.contains(QLatin1String("Tessarin.show.stale")));
    } else if (outcome == QLatin1String("damaged")) {
        QVERIFY2(found.notice.contains(QLatin1String("Tessarin.show.damaged")),
                 qPrintable(found.notice));
    } else {
        QCOMPARE(found.notice, QString());
    }
}

void TestShowState::unusablePathIsLeftAlone_data()
{
    PathKind::addUnusableRows();
}

// Nothing is opened, written, created through a link or set aside; the
// reason is there for the operator.
void TestShowState::unusablePathIsLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QByteArray elsewhere = R"({"note":"someone else's file"})";
    const PathKind thing(kind, ShowStateFile::path(), elsewhere);
    QVERIFY(thing.isMade());
    const QFileInfo before(ShowStateFile::path());

    QCOMPARE(ShowStateFile::unusableReason(), reason);
    QString why;
    // The state passed is a valid one, so the refusal can only come from the path.
    QVERIFY(!ShowStateFile::write(showWith(), &why));
    QCOMPARE(why, reason);
    QVERIFY(!ShowStateFile::read());
    const ShowStateFile::Found found = ShowStateFile::takeUp(kNow);
    QVERIFY(!found.show);
    // The notice stays empty because nothing was set aside; the reason comes from unusableReason
    // and write instead.
    QCOMPARE(found.notice, QString());

    const QFileInfo after(ShowStateFile::path());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QVERIFY(!QFileInfo::exists(ShowStateFile::damagedPath()));
    QVERIFY(!QFileInfo::exists(ShowStateFile::stalePath()));
    // A write that followed the link would change the other file, so its bytes are compared in
    // full.
    if (kind == QLatin1String("link to a file")) {
        QFile target(thing.targetPath());
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), elsewhere);
    }
    // Opening a dangling link for writing can create its target, so the target must still be
    // absent.
    if (kind == QLatin1String("dangling link"))
        QVERIFY(!QFileInfo::exists(thing.targetPath()));
    QVERIFY(!thing.pipeWasOpened());
    // The target lies outside the three paths init clears, so it is removed here.
    QFile::remove(thing.targetPath());
}

TESSARIN_CORE_TEST_MAIN(TestShowState)
#include "tst_showstate.moc"
