// The settings store's file as hostile input: a named pipe, a huge or
// foreign file. None may block or slow the program; each starts it from the
// defaults and says so once.

#include "appsettings.h"
#include "remotesettings.h"
#include "stagesettings.h"
#include "storefile.h"
#include "testsupportcore.h"

#include <QDir>
#include <QElapsedTimer>

#include <sys/stat.h>

class TestStoreFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pipeIsNeverOpened();
    void unusableFileIsMovedAside_data();
    void unusableFileIsMovedAside();
    void ownStoreIsKept_data();
    void ownStoreIsKept();
};

namespace {

// A failed check returns only from this helper, and the calling test goes on. The file is closed,
// and its data written out, when `file` goes out of scope.
void writeStore(const QByteArray &bytes)
{
    QDir().mkpath(StoreFile::folder());
    QFile file(StoreFile::path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

// QtTest calls this before each test function and each data row, so no row meets a store or a
// moved-aside file left by the one before.
void TestStoreFile::init()
{
    QFile::remove(StoreFile::path());
    QFile::remove(StoreFile::damagedPath());
}

// Opening a pipe for reading waits for a writer that never comes: every
// reader and writer of the store must pass it by.
void TestStoreFile::pipeIsNeverOpened()
{
    QDir().mkpath(StoreFile::folder());
    // mkfifo fails if the path already exists, so it relies on init() having removed the store.
    QCOMPARE(::mkfifo(QFile::encodeName(StoreFile::path()).constData(), 0600), 0);
    QVERIFY(!StoreFile::isOpenable());

    AppSettings record;
    // Differs from the default of 300, so finding it unchanged after load() shows that the record
    // was left alone rather than reset.
    record.timerFontSize = 123;
    const AppSettings::LoadResult loaded = record.load();
    QCOMPARE(record.timerFontSize, 123);
    QVERIFY(loaded.notice.contains(QLatin1String("not a regular file")));
    const AppSettings::SaveResult saved = record.save();
    QVERIFY(!saved.ok);
    QCOMPARE(saved.reason, QStringLiteral("the path is not a regular file"));

    // The load() calls have no result to check here; the point is that they return instead of
    // waiting on the pipe.
    RemoteSettings remote;
    remote.load();
    QVERIFY(!remote.save());
    StageSettings stage;
    stage.load();
    QVERIFY(!stage.save());
    // The pipe is still in place: neither loading nor a refused save moved or replaced it.
    QVERIFY(QFileInfo(StoreFile::path()).exists());
    QFile::remove(StoreFile::path());
}

void TestStoreFile::unusableFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray huge(StoreFile::kMaxSize + 1, 'x');
    // The valid key in front shows that size alone rules the file out, even when its content would
    // be recognised.
    QTest::newRow("larger than 1 MiB, with our keys")
        << QByteArray("[General]\ntimerFontSize=400\n") + huge;
    QTest::newRow("garbage") << QByteArray("\x01\x02 not settings \xff\xfe = = =\n[[[");
    // Well-formed settings, but with no group or key that belongs to this program.
    QTest::newRow("another program's settings") << QByteArray("[Window]\nwidth=10\nheight=20\n");
}

void TestStoreFile::unusableFileIsMovedAside()
{
    QFETCH(QByteArray, bytes);
    writeStore(bytes);

    AppSettings record;
    const AppSettings::LoadResult loaded = record.load();
    // The default holds even for the row whose file says 400, so nothing was taken from the
    // rejected file.
    QCOMPARE(record.timerFontSize, 300);
    QVERIFY(loaded.notice.contains(StoreFile::damagedPath()));
    QVERIFY(!QFile::exists(StoreFile::path()));
    // The same size as written: the file was set aside whole, not cut to the limit.
    QCOMPARE(QFileInfo(StoreFile::damagedPath()).size(), qint64(bytes.size()));

    // Saves write a small store of the program's own again.
    QVERIFY(record.save().ok);
    // The oversized row wrote more than 1 MiB, so a small file proves that none of the old bulk
    // was carried over.
    QVERIFY(QFileInfo(StoreFile::path()).size() < 4096);
    AppSettings again;
    QVERIFY(again.load().notice.isEmpty());
}

void TestStoreFile::ownStoreIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A file of no bytes exists but holds nothing foreign, so it must not be moved aside.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("one show key") << QByteArray("[General]\ntimerFontSize=400\n");
    QTest::newRow("only the remote group") << QByteArray("[remote]\nenabled=true\n");
    // QSettings stores arrays as numbered entries plus a size; the doubled backslash puts a single
    // one in the file.
    QTest::newRow("only presets") << QByteArray("[presets]\n1\\val=60\nsize=1\n");
    QTest::newRow("only the last show file")
        << QByteArray("[runningOrder]\nlastFile=/home/op/gala.tessarin-show\n");
}

// One key from any of these groups is enough for the file to count as the program's own: no
// notice, and it stays where it is.
void TestStoreFile::ownStoreIsKept()
{
    QFETCH(QByteArray, bytes);
    writeStore(bytes);
    AppSettings record;
    QVERIFY(record.load().notice.isEmpty());
    QVERIFY(QFile::exists(StoreFile::path()));
    QVERIFY(!QFile::exists(StoreFile::damagedPath()));
}

TESSARIN_CORE_TEST_MAIN(TestStoreFile)
#include "tst_storefile.moc"
