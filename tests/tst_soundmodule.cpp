/*
 * Takes the sound module through being not yet loaded, unable to load and loaded, all in one
 * process. The order of the tests matters: the first checks that the libraries are not mapped,
 * which an earlier sound could have changed. The search path is shared by the whole program, so it
 * is saved at the start and put back after each test.
 */
#include "cueplayer.h"
#include "cuesoundfactory.h"
#include "soundmodule.h"
#include "testsupport.h"
#include "wavfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

// The sound cue's media stack is a module loaded on first use. A start
// never loads it; a missing or broken module leaves the cue silent with a
// warning, and never takes the program down.
class TestSoundModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void notLoadedUntilPrepared();
    void unusableModuleLeavesCueSilent_data();
    void unusableModuleLeavesCueSilent();
    void loadedModulePlaysCue();

private:
    QTemporaryDir dir;
    QString wav;
    QStringList builtPath;
};

void TestSoundModule::initTestCase()
{
    QVERIFY(dir.isValid());
    wav = dir.filePath(QStringLiteral("cue.wav"));
    QVERIFY(TestSupport::writeWav(wav));
    // Read before a test replaces the path, as cleanup needs the original.
    builtPath = SoundModule::searchPath();
}

void TestSoundModule::cleanup()
{
    // Qt Test runs this after every row, failed ones included, so no later test looks in a deleted
    // folder.
    SoundModule::setSearchPath(builtPath);
}

// Runs first: nothing before it has asked for a sound.
void TestSoundModule::notLoadedUntilPrepared()
{
    CuePlayer player;
    player.setFile(wav);
    QVERIFY(!TestSupport::isMapped("libQt6Multimedia"));
    QVERIFY(!TestSupport::isMapped("libtessarin_sound"));
    player.prepare();
    QCOMPARE(player.loadedSource(), QUrl::fromLocalFile(wav));
    QVERIFY(TestSupport::isMapped("libtessarin_sound"));
}

void TestSoundModule::unusableModuleLeavesCueSilent_data()
{
    QTest::addColumn<QByteArray>("moduleBytes");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no module") << QByteArray() << "was not found in";
    // The text becomes part of a regular expression, hence the escaped bracket.
    QTest::newRow("not a library") << QByteArray("not an ELF file") << "libtessarin_sound.so \\(";
}

void TestSoundModule::unusableModuleLeavesCueSilent()
{
    QFETCH(QByteArray, moduleBytes);
    QFETCH(QString, warning);

    QTemporaryDir folder;
    if (!moduleBytes.isEmpty()) {
        // The file closes at the end of this block, so its bytes are on disk before the module is
        // looked for.
        QFile module(folder.filePath(QStringLiteral("libtessarin_sound.so")));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(moduleBytes);
    }
    SoundModule::setSearchPath({folder.path()});

    CuePlayer player;
    player.setFile(wav);
    QSignalSpy states(&player, &CuePlayer::playbackStateChanged);
    // Has to stand before play; if the warning never comes, the test fails.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^The sound cue is silent: .*") + warning));
    player.play();
    player.play(); // warned once, and still silent
    // Delivers queued signals, so a late state change would still be counted.
    QCoreApplication::processEvents();
    QVERIFY(player.loadedSource().isEmpty());
    QCOMPARE(states.count(), 0);
    QVERIFY(!SoundModule::factory());
}

void TestSoundModule::loadedModulePlaysCue()
{
    QVERIFY2(SoundModule::factory(), "the sound module beside the program loads");
    CuePlayer player;
    player.setFile(wav);
    QSignalSpy states(&player, &CuePlayer::playbackStateChanged);
    player.play();
    // Other states may come before Playing, so the whole record is searched.
    QTRY_VERIFY(std::any_of(states.cbegin(), states.cend(), [](const QList<QVariant> &args) {
        return args.at(0).value<CueSound::State>() == CueSound::State::Playing;
    }));
}

TESSARIN_TEST_MAIN(TestSoundModule)
#include "tst_soundmodule.moc"
