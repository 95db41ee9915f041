// A store that refuses to be written: every save the operator causes (OK in
// the settings, the sound cue set-up, adding and reordering presets) warns
// once in a box on the control window, and the program runs on with the
// change in memory.

#include "controlfixture.h"
#include "savereporter.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "testsupport.h"
#include "wavfile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>

#include <unistd.h>

using namespace SettingsDialogProbe;

class TestSaveFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TestSupport::clearStore(); }
    void cleanup();

    void everySaveReports_data();
    void everySaveReports();
    void repeatedSavesShowOneBoxAtATime();

private:
    QTemporaryDir dir;
    QString wav;
};

namespace {

enum class Store { Writable, Damaged, ConfIsFolder, ReadOnlyFile, ReadOnlyFolder };

QString storeFile()
{
    return TestSupport::store().fileName();
}

QString storeFolder()
{
    return QFileInfo(storeFile()).absolutePath();
}

// Breaks the store the way a person's system can. Returns the reason the
// warning should give, or an empty text when the store stays writable.
QString breakStore(Store kind)
{
    switch (kind) {
    case Store::Writable:
        return QString();
    case Store::Damaged: {
        // Unreadable to QSettings, but the save writes the file anew.
        QFile file(storeFile());
        if (file.open(QIODevice::WriteOnly))
            file.write("[presets\n\"size=3\n\x01\xff[\n");
        return QString();
    }
    case Store::ConfIsFolder:
        QFile::remove(storeFile());
        QDir().mkpath(storeFile());
        return QStringLiteral("the path is a folder, not a file");
    case Store::ReadOnlyFile:
        QFile(storeFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser);
        return QStringLiteral("the file is read-only");
    case Store::ReadOnlyFolder:
        QFile(storeFolder())
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                            QFileDevice::ExeUser);
        return QStringLiteral("the folder is read-only");
    }
    return QString();
}

void repairStore()
{
    QFile(storeFolder())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile(storeFile()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (QFileInfo(storeFile()).isDir())
        QDir(storeFile()).removeRecursively();
}

// The warning boxes open on the control window.
QList<QMessageBox *> warnings(const ControlFixture &f)
{
    QList<QMessageBox *> open;
    const QList<QMessageBox *> boxes = f.control->findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible())
            open << box;
    }
    return open;
}

QSpinBox *controlSpin(const ControlFixture &f, const char *suffix)
{
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    for (QSpinBox *s : spins) {
        if (s->suffix() == QLatin1String(suffix))
            return s;
    }
    return nullptr;
}

void reorderPresets(const ControlFixture &f)
{
    // What a drag inside the strip does to the model.
    auto *list = f.named<QListWidget>("presetList");
    QVERIFY(list->model()->moveRow(QModelIndex(), list->count() - 1, QModelIndex(), 0));
}

} // namespace

void TestSaveFailure::initTestCase()
{
    QVERIFY(dir.isValid());
    wav = dir.filePath(QStringLiteral("cue.wav"));
    QVERIFY(TestSupport::writeWav(wav));
}

void TestSaveFailure::cleanup()
{
    repairStore();
}

void TestSaveFailure::everySaveReports_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("action");

    const QList<QPair<Store, const char *>> stores = {
        {Store::Writable, "writable store"},         {Store::Damaged, "damaged but writable file"},
        {Store::ConfIsFolder, "conf is a folder"},   {Store::ReadOnlyFile, "read-only file"},
        {Store::ReadOnlyFolder, "read-only folder"},
    };
    const char *actions[] = {"settings OK", "sound enabled", "sound file", "add preset",
                             "reorder presets"};
    for (const auto &store : stores) {
        for (const char *action : actions)
            QTest::addRow("%s, %s", store.second, action) << store.first << QString(action);
    }
}

void TestSaveFailure::everySaveReports()
{
    QFETCH(Store, store);
    QFETCH(QString, action);

    if ((store == Store::ReadOnlyFile || store == Store::ReadOnlyFolder) && ::geteuid() == 0)
        QSKIP("Running as root, which writes through read-only permissions; the folder case "
              "covers the failure path.");

    ControlFixture f([](AppSettings &s) { s.presets = {60, 120}; });
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    // A file that exists, as after any earlier run.
    QVERIFY(f.settings.save().ok);
    const QString reason = breakStore(store);

    std::function<bool(const AppSettings &)> changed;
    if (action == QLatin1String("settings OK")) {
        answerNextModal<SettingsDialog>([](SettingsDialog *dialog) {
            delete presetList(dialog)->item(0);
            pressOk(dialog);
        });
        QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);
        changed = [&](const AppSettings &s) { return s.presets == QList<int>{120}; };
    } else if (action == QLatin1String("sound enabled")) {
        f.control->findChild<QCheckBox *>()->click();
        changed = [&](const AppSettings &s) { return s.soundEnabled; };
    } else if (action == QLatin1String("sound file")) {
        answerNextModal<QFileDialog>([this](QFileDialog *dialog) {
            dialog->selectFile(wav);
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseClick(f.button(QStringLiteral("Browse\u2026")), Qt::LeftButton);
        changed = [&](const AppSettings &s) { return s.soundFilePath == wav; };
    } else if (action == QLatin1String("add preset")) {
        controlSpin(f, " min")->setValue(3);
        QTest::mouseClick(f.button(QStringLiteral("Add to Preset")), Qt::LeftButton);
        changed = [&](const AppSettings &s) { return s.presets == QList<int>{60, 120, 180}; };
    } else {
        reorderPresets(f);
        changed = [&](const AppSettings &s) { return s.presets == QList<int>{120, 60}; };
    }

    // The change applies for this run either way.
    QVERIFY(changed(f.settings));
    QVERIFY(f.control->isVisible());

    if (reason.isEmpty()) {
        QTest::qWait(50);
        QVERIFY(warnings(f).isEmpty());
        AppSettings reread;
        reread.load();
        QVERIFY2(changed(reread), "the change did not reach the store");
        return;
    }

    QTRY_COMPARE(warnings(f).size(), 1);
    QMessageBox *box = warnings(f).constFirst();
    QCOMPARE(QApplication::activeModalWidget(), box);
    QCOMPARE(box->parentWidget(), f.control.get());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->text(), QStringLiteral("Settings could not be saved to %1: %2. They apply "
                                         "until Tessarin closes.")
                              .arg(storeFile(), reason));
    // The box waits for the operator without holding up the show.
    f.engine.start();
    QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
    QCOMPARE(f.named<QLabel>("timerPreview")->text(), QStringLiteral("04:59"));
    box->accept();
    QTRY_VERIFY(warnings(f).isEmpty());
}

void TestSaveFailure::repeatedSavesShowOneBoxAtATime()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    breakStore(Store::ConfIsFolder);

    // A drag that saves on every step while the first warning is up.
    reorderPresets(f);
    reorderPresets(f);
    QTest::qWait(20);
    reorderPresets(f);
    QTRY_COMPARE(warnings(f).size(), 1);
    QTest::qWait(50);
    QCOMPARE(warnings(f).size(), 1);

    // Once the operator closed it, the next failing save warns again.
    warnings(f).constFirst()->accept();
    QTRY_VERIFY(warnings(f).isEmpty());
    reorderPresets(f);
    QTRY_COMPARE(warnings(f).size(), 1);
    warnings(f).constFirst()->accept();
}

TESSARIN_TEST_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
