// The program's start with files that are not what they should be: a
// named pipe or a folder as the show file (named on the command line or
// remembered from the last run), a stale or impossible state file, a state
// path that cannot hold the show. Each start completes, the show runs as a
// fresh one and the operator is told once.

#include "appstartup.h"
#include "controlwindow.h"
#include "fontwarmup.h"
#include "liveremote.h"
#include "pathkind.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "showrecorder.h"
#include "showstate.h"
#include "storefile.h"
#include "testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QSettings>

#include <functional>

class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stateFileAtStart_data();
    void stateFileAtStart();
    void unusableStatePathIsToldOnce_data();
    void unusableStatePathIsToldOnce();
    void showFileThatIsNoFile_data();
    void showFileThatIsNoFile();
};

namespace {

constexpr qint64 kHour = 3600 * 1000;

QString noteText(const AppStartup &startup)
{
    const auto *note = startup.controlWindow().findChild<QLabel *>(QStringLiteral("resumeNote"));
    return note && note->isVisible() ? note->text() : QString();
}

void closeBoxes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->inherits("QMessageBox"))
            w->close();
    }
}

} // namespace

void TestAppStartup::init()
{
    TestSupport::clearStore();
    QDir().mkpath(StoreFile::folder());
    const QString state = ShowStateFile::path();
    for (const QString &path : QStringList{state, ShowStateFile::damagedPath(),
                                           ShowStateFile::stalePath(), state + ".target"}) {
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

void TestAppStartup::cleanup()
{
    closeBoxes();
}

void TestAppStartup::stateFileAtStart_data()
{
    QTest::addColumn<qint64>("ago"); // since the count was last true
    QTest::addColumn<int>("duration");
    QTest::addColumn<qint64>("at");        // -1: ago before now
    QTest::addColumn<QString>("setAside"); // empty: taken up

    QTest::newRow("20 seconds ago") << 20000LL << 300 << -1LL << "";
    QTest::newRow("13 hours ago") << 13 * kHour << 300 << -1LL << ".stale";
    QTest::newRow("three days ago") << 72 * kHour << 300 << -1LL << ".stale";
    QTest::newRow("duration -100") << 20000LL << -100 << -1LL << ".damaged";
    QTest::newRow("duration 2147483647") << 20000LL << 2147483647 << -1LL << ".damaged";
    QTest::newRow("running at 0") << 20000LL << 300 << 0LL << ".damaged";
}

// A recent show is taken up; anything else is set aside, the count is the
// default one, standing, and the note names where the file went.
void TestAppStartup::stateFileAtStart()
{
    QFETCH(qint64, ago);
    QFETCH(int, duration);
    QFETCH(qint64, at);
    QFETCH(QString, setAside);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ShowState state;
    state.finished = false;
    state.duration = duration;
    state.remaining = 250;
    state.running = true;
    state.at = at < 0 ? now - ago : at;
    state.message = QStringLiteral("Back soon");
    QVERIFY(ShowStateFile::write(state));
    QFile file(ShowStateFile::path());
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(now - ago),
                             QFileDevice::FileModificationTime));
    file.close();

    FontWarmup fonts;
    const AppStartup startup(fonts, {});
    const RemoteState live = startup.remoteTarget().state();
    if (setAside.isEmpty()) {
        QVERIFY(live.running);
        QCOMPARE(live.message, QStringLiteral("Back soon"));
        QCOMPARE(noteText(startup), QLatin1String(ControlWindow::kResumedText));
        return;
    }
    QVERIFY(!live.running);
    QCOMPARE(live.seconds, 300);
    QCOMPARE(live.message, QString());
    QVERIFY(QFileInfo::exists(ShowStateFile::path() + setAside));
    QVERIFY2(noteText(startup).contains(QStringLiteral("Tessarin.show") + setAside),
             qPrintable(noteText(startup)));
    // The new show is kept from now on.
    QTRY_VERIFY(ShowStateFile::read() && !ShowStateFile::read()->finished);
}

void TestAppStartup::unusableStatePathIsToldOnce_data()
{
    PathKind::addUnusableRows();
}

// Crash resume cannot work there: the operator reads so once in the note
// line, not at every second the show runs, and nothing at the path changes.
void TestAppStartup::unusableStatePathIsToldOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const PathKind thing(kind, ShowStateFile::path(), "someone else's");
    QVERIFY(thing.isMade());
    FontWarmup fonts;
    const AppStartup startup(fonts, {});
    auto *recorder = startup.controlWindow().findChild<ShowRecorder *>();
    QVERIFY(recorder);
    QSignalSpy told(recorder, &ShowRecorder::keepingFailed);
    QTRY_COMPARE(told.count(), 1);
    const QString note = noteText(startup);
    QVERIFY2(note.contains(ShowStateFile::path()) && note.contains(reason), qPrintable(note));

    LiveRemote &remote = startup.remoteTarget();
    remote.start();
    recorder->flush();
    remote.pause();
    recorder->flush();
    QCOMPARE(told.count(), 1);
    QCOMPARE(QFileInfo(ShowStateFile::path()).isSymLink(), kind.contains(QLatin1String("link")));
    QVERIFY(!QFileInfo::exists(ShowStateFile::damagedPath()));
    if (kind == QLatin1String("dangling link"))
        QVERIFY(!QFileInfo::exists(thing.targetPath()));
    QVERIFY(!thing.pipeWasOpened());
}

void TestAppStartup::showFileThatIsNoFile_data()
{
    QTest::addColumn<bool>("remembered"); // the last file, else the command line
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const bool remembered : {false, true}) {
        const char *route = remembered ? "the last file" : "the command line";
        QTest::addRow("%s: a pipe", route) << remembered << "pipe"
                                           << "not a regular file";
        QTest::addRow("%s: a link to a pipe", route) << remembered << "link to a pipe"
                                                     << "not a regular file";
        QTest::addRow("%s: a folder", route) << remembered << "folder"
                                             << "a folder";
    }
}

// Opening a pipe would wait for a writer: a black stage and no remote
// control. The start goes on without a running order and says why; a
// remembered path is forgotten.
void TestAppStartup::showFileThatIsNoFile()
{
    QFETCH(bool, remembered);
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.tessarin-show"));
    const PathKind thing(kind, path);
    QVERIFY(thing.isMade());
    if (remembered) {
        TestSupport::store().setValue(ShowDesk::lastFileKey(), path);
        TestSupport::store().sync();
    }

    FontWarmup fonts;
    const AppStartup startup(fonts, remembered ? QStringList() : QStringList{path});
    ShowDesk *desk = startup.controlWindow().showDesk();
    QVERIFY(!desk->controller()->isLoaded());
    QVERIFY2(desk->lastError().contains(reason), qPrintable(desk->lastError()));
    QVERIFY(desk->lastError().contains(QLatin1String("gala.tessarin-show")));
    QVERIFY(!thing.pipeWasOpened());
    if (remembered) {
        const QSettings store(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
        QVERIFY(!store.contains(ShowDesk::lastFileKey()));
    }
}

TESSARIN_TEST_MAIN(TestAppStartup)
#include "tst_appstartup.moc"
