// The control window's gear button: the settings dialog, and what a
// confirmed change does at once to both windows, the engine, the preset
// strip and the shortcuts.

#include "controlfixture.h"
#include "cueplayer.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "testsupport.h"
#include "wavfile.h"

#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

using namespace SettingsDialogProbe;

// The tests build a ControlFixture of their own, so the persisted store is what could carry over
// from one to the next. Qt Test runs init() before each test function and empties it there.
class TestSettingsHook : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearStore(); }

    void colourRepaintsBothWindowsAtOnce();
    void newDefaultDurationLeavesRunningCountdown();
    void overtimeOffStopsAtNextExpiry();
    void newStartPauseKeyTakesOver();
    void presetStripFollowsDialog();
    void cancelChangesNothing();
    void redrawAtZeroDoesNotReplayCue();
};

namespace {

// Calls the engine's timeout slot by name, so a test counts down one step without waiting a real
// second. invokeMethod() returns false if no invokable method has that name. A failed QVERIFY
// leaves just this helper, not the calling test.
void expire(TimerEngine &engine)
{
    QVERIFY(QMetaObject::invokeMethod(&engine, "onTimeout"));
}

// Opens the settings with the gear button, lets `edit` work in the dialog
// and closes it with OK or Cancel. Returns once the dialog is gone.
void runSettings(ControlFixture &f, const std::function<void(SettingsDialog *)> &edit, bool ok)
{
    // The answer is set up before the click on the gear, because the click returns once the dialog
    // has closed. Set up afterwards, it would come too late to work in the dialog.
    answerNextModal<SettingsDialog>([edit, ok](SettingsDialog *dialog) {
        edit(dialog);
        click(standardButton(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
    });
    QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);
    QVERIFY(!QApplication::activeModalWidget());
}

// Picks a colour for the row with that label text. The picker is a second modal dialog on top of
// the settings, so its answer too must be waiting before the colour button is clicked.
void pickColour(SettingsDialog *dialog, const char *row, const QColor &colour)
{
    answerNextModal<QColorDialog>([colour](QColorDialog *picker) {
        picker->setCurrentColor(colour);
        picker->accept();
    });
    click(colorButton(dialog, row));
}

// Reads the colour from the first declaration of the style sheet: "color:#00cc00;..." is cut at
// the semicolon to "color:#00cc00", then at the colon to "#00cc00". The colour must therefore come
// first in the sheet, without a space after the colon.
QString colourOf(const QWidget *label)
{
    return label->styleSheet().section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 1);
}

QStringList stripTexts(const ControlFixture &f)
{
    QStringList texts;
    auto *list = f.named<QListWidget>("presetList");
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Everything the cancel test edits, so that a Cancel has something to drop.
void editEverything(SettingsDialog *dialog)
{
    pickColour(dialog, "Timer \u2014 normal", QColor(0x12, 0x34, 0x56));
    click(toggle(dialog, QStringLiteral("Overtime \u2014 continue counting in red past zero")));
    // Row 3 goes to the front, so a change that leaked through Cancel would show in the strip's
    // order.
    presetList(dialog)->model()->moveRow(QModelIndex(), 3, QModelIndex(), 0);
    click(qobject_cast<QPushButton *>(shortcutCell(dialog, 0, ClearColumn)));
}

} // namespace

void TestSettingsHook::colourRepaintsBothWindowsAtOnce()
{
    ControlFixture f;
    auto *outputTimer = f.output->findChild<QLabel *>(QStringLiteral("outputTimerLabel"));
    QVERIFY(outputTimer);
    QCOMPARE(colourOf(f.named<QLabel>("timerPreview")), QStringLiteral("#00cc00"));

    runSettings(
        f, [](SettingsDialog *d) { pickColour(d, "Timer \u2014 normal", QColor("#123456")); },
        true);

    // The engine stands still, so the new colour cannot have come from a tick of the countdown.
    QVERIFY(!f.engine.isRunning());
    QCOMPARE(colourOf(f.named<QLabel>("timerPreview")), QStringLiteral("#123456"));
    QCOMPARE(colourOf(outputTimer), QStringLiteral("#123456"));
    QCOMPARE(stored(QStringLiteral("timerColorNormal")).toString(), QStringLiteral("#123456"));
}

void TestSettingsHook::newDefaultDurationLeavesRunningCountdown()
{
    ControlFixture f;
    // One step after the start leaves 299 of 300 seconds.
    f.engine.start();
    expire(f.engine);

    runSettings(
        f,
        [](SettingsDialog *d) {
            timerSpin(d, DurationMinutes)->setValue(10);
            timerSpin(d, DurationSeconds)->setValue(0);
        },
        true);

    // The countdown ran on while the dialog was open (a slow machine or a
    // sanitizer build may pass a real second there); it was not set anew.
    const int remaining = f.engine.remaining();
    // The lower bound leaves room for nine real ticks below 299. A countdown set anew would stand
    // near 600 and fail the upper bound.
    QVERIFY2(remaining <= 299 && remaining >= 290, qPrintable(QString::number(remaining)));
    QVERIFY(f.engine.isRunning());
    // The duration fields take the new default although the countdown keeps its own time. The
    // comparison relies on the order in which findChildren() returns the two spin boxes.
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    QStringList fields;
    for (const QSpinBox *spin : spins)
        fields << spin->text();
    QCOMPARE(fields, QStringList({"10 min", "0 sec"}));
    // Minutes and seconds are padded to two digits: 299 seconds gives "04:59".
    QCOMPARE(f.named<QLabel>("timerPreview")->text(),
             QStringLiteral("%1:%2")
                 .arg(remaining / 60, 2, 10, QLatin1Char('0'))
                 .arg(remaining % 60, 2, 10, QLatin1Char('0')));
}

void TestSettingsHook::overtimeOffStopsAtNextExpiry()
{
    // From one second, two expiries lead through 0 to -1, so the countdown is already in overtime
    // when the dialog opens.
    ControlFixture f([](AppSettings &s) { s.defaultDuration = 1; });
    f.engine.start();
    expire(f.engine);
    expire(f.engine);
    QCOMPARE(f.engine.remaining(), -1);

    runSettings(
        f,
        [](SettingsDialog *d) {
            click(toggle(d, QStringLiteral("Overtime \u2014 continue counting in red past zero")));
        },
        true);
    QVERIFY(f.engine.isRunning());

    // Confirming the change did not stop the engine. The next expiry still counts, from -1 to -2,
    // and then stops it with a single state change.
    QSignalSpy states(&f.engine, &TimerEngine::stateChanged);
    expire(f.engine);
    QCOMPARE(f.engine.remaining(), -2);
    QVERIFY(!f.engine.isRunning());
    QCOMPARE(states.size(), 1);
    QVERIFY(f.named<QPushButton>("startBtn")->isEnabled());
}

void TestSettingsHook::newStartPauseKeyTakesOver()
{
    ControlFixture f;
    // Shortcuts need an active window, so the control window is shown and waited for.
    f.control->show();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));

    runSettings(
        f,
        [](SettingsDialog *d) {
            click(qobject_cast<QPushButton *>(shortcutCell(d, 0, SetKeyColumn)));
            QTest::keyClick(d->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        },
        true);
    QCOMPARE(stored(QStringLiteral("shortcutStartPause")).toString(), QStringLiteral("Ctrl+K"));

    // The dialog had the activation, so the control window takes it back before the keys are sent.
    // Space must do nothing now, while Ctrl+K starts and then pauses.
    f.control->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));
    QTest::keyClick(f.control.get(), Qt::Key_Space);
    QVERIFY(!f.engine.isRunning());
    QTest::keyClick(f.control.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(f.engine.isRunning());
    QTest::keyClick(f.control.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!f.engine.isRunning());
}

void TestSettingsHook::presetStripFollowsDialog()
{
    ControlFixture f;
    runSettings(
        f,
        [](SettingsDialog *d) {
            // The list goes from 300, 600, 900, 1800 to 1800, 300, 600, 900. Removing row 2 takes
            // out 600, and 1 min 30 sec is appended as 90.
            QListWidget *list = presetList(d);
            list->model()->moveRow(QModelIndex(), 3, QModelIndex(), 0);
            list->setCurrentRow(2);
            click(button(d, QStringLiteral("Remove")));
            timerSpin(d, PresetMinutes)->setValue(1);
            timerSpin(d, PresetSeconds)->setValue(30);
            click(button(d, QStringLiteral("Add")));
        },
        true);
    QCOMPARE(stripTexts(f), QStringList({"30 min", "5 min", "15 min", "1:30"}));
    QCOMPARE(f.settings.presets, QList<int>({1800, 300, 900, 90}));
}

void TestSettingsHook::cancelChangesNothing()
{
    // One second brings overtime within two expiries. It also shows the preview in #ff8800 instead
    // of the normal colour, so the normal colour is checked in the record as well.
    ControlFixture f([](AppSettings &s) { s.defaultDuration = 1; });
    f.control->show();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));

    runSettings(f, editEverything, false);

    QCOMPARE(stripTexts(f), QStringList({"5 min", "10 min", "15 min", "30 min"}));
    QCOMPARE(colourOf(f.named<QLabel>("timerPreview")), QStringLiteral("#ff8800"));
    QCOMPARE(f.settings.timerColorNormal, QColor(0x00, 0xcc, 0x00));
    TestSupport::store().sync();
    // init() emptied the store, so a single key here would mean that Cancel had written something.
    QCOMPARE(TestSupport::store().allKeys(), QStringList());

    // Space still starts, and the engine still runs on into overtime.
    f.control->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));
    QTest::keyClick(f.control.get(), Qt::Key_Space);
    QVERIFY(f.engine.isRunning());
    expire(f.engine);
    expire(f.engine);
    QCOMPARE(f.engine.remaining(), -1);
    QVERIFY(f.engine.isRunning());
}

// Re-applying the settings redraws the big label but is no new arrival at
// zero: the cue that played there does not play again.
void TestSettingsHook::redrawAtZeroDoesNotReplayCue()
{
    // Declared before the fixture and so destroyed after it: the sound file stays on disk as long
    // as the player may use it.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("cue.wav"));
    QVERIFY(TestSupport::writeWav(wav));
    ControlFixture f([&](AppSettings &s) {
        s.defaultDuration = 1;
        s.overtimeEnabled = false;
        s.soundEnabled = true;
        s.soundFilePath = wav;
        // No blink: its dark phase would hide the colour this test reads.
        s.blinkEnabled = false;
    });
    // The spy is connected before the start, so that it sees the first playback.
    QSignalSpy states(f.control->findChild<CuePlayer *>(), &CuePlayer::playbackStateChanged);
    // Pending events are handled first, so that queued state changes are counted too. Other states
    // are reported as well, hence the filter for Playing.
    auto plays = [&states] {
        QCoreApplication::processEvents();
        return std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant> &args) {
            return args.at(0).value<CueSound::State>() == CueSound::State::Playing;
        });
    };
    f.engine.start();
    expire(f.engine);
    QCOMPARE(plays(), 1);

    runSettings(
        f, [](SettingsDialog *d) { pickColour(d, "Timer \u2014 critical", QColor("#aa0000")); },
        true);
    // The new colour proves that the label was redrawn at zero; without that, an unchanged count
    // of plays would say nothing.
    QCOMPARE(colourOf(f.named<QLabel>("timerPreview")), QStringLiteral("#aa0000"));
    QCOMPARE(plays(), 1);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
TESSARIN_TEST_MAIN(TestSettingsHook)
#include "tst_settingshook.moc"
