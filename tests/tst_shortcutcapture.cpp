/*
 * Drives the Shortcuts tab of the settings dialog: a row starts capturing, takes the next usable
 * key press as its shortcut, and falls back to its old key if the capture is broken off. init()
 * builds a fresh record and dialog for each test and cleanup() destroys them, then checks that no
 * keyboard grab is left. Tests click a row's buttons, send keys to the dialog's window, and read
 * the row's label, style, button and the grab together through capturing(). New keys stay in the
 * dialog until OK, which writes them to the record and the store.
 */
#include "appsettings.h"
#include "appstylesheet.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "testsupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>

#include <memory>

using namespace SettingsDialogProbe;

// Every test starts with a shown, active dialog on the Shortcuts tab; keys go
// in through the dialog's window, the way the window system delivers them.
class TestShortcutCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsRecordInNativeText();
    void capturesKey_data();
    void capturesKey();
    void loneModifiersAreIgnored_data();
    void loneModifiersAreIgnored();
    void keypadKeyDiffersFromMainBlock();
    void pressWithoutKeyCodeKeepsCapturing();
    void escapeCancelsCaptureAndKeepsDialogOpen_data();
    void escapeCancelsCaptureAndKeepsDialogOpen();
    void escapeWithoutCaptureRejects();
    void rowCancelButtonRestoresKey();
    void setKeyOnAnotherRowMovesCapture();
    void clearDuringCapture_data();
    void clearDuringCapture();
    void resetAllDuringCapture();
    void clearedRowIsStoredEmpty();
    void grabEndsWithDialog_data();
    void grabEndsWithDialog();
    void grabEndsWhenDialogIsDestroyed();
    void applicationShortcutStaysSilentDuringCapture();
    void capturesInsideModalLoop();
    void captureEndsBeforeOtherWindowsTakeKeys_data();
    void captureEndsBeforeOtherWindowsTakeKeys();
    void filePickerGetsTypedText();
    void clashShowsInBothRows();

private:
    void openDialog();
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void setKey(int row);
    QString keyText(int row) const;
    bool capturing(int row) const;
    QStringList keyTexts() const;

    // The dialog keeps a pointer to the record, so the record must live longer. Members are
    // destroyed in reverse order, which takes the dialog first.
    std::unique_ptr<AppSettings> record;
    std::unique_ptr<SettingsDialog> dialog;
};

namespace {

// The text and the two styles below are compared whole with what the dialog sets. A change of look
// there has to be repeated here, or capturing() will report rows as half capturing.
const QString kCapturingText = QStringLiteral("Press any key...");
const QString kIdleStyle =
    QStringLiteral("background:#2b2b2b;color:#e8e8e8;border:1px solid #444;border-radius:4px;"
                   "padding:4px 10px;font-family:monospace;");
const QString kCapturingStyle =
    QStringLiteral("background:#5c4a00;color:#ffa500;border:1px solid #ffa500;border-radius:4px;"
                   "padding:4px 10px;font-family:monospace;");

// Syncs first, so that the value read is the one last written. A missing key reads as an empty
// string too; where the difference matters, a test asks contains() as well.
QString storedShortcut(const char *key)
{
    TestSupport::store().sync();
    return TestSupport::store().value(QLatin1String(key)).toString();
}

// The handler that was installed before dropGrabWarning(). Other messages are passed on to it, so
// Qt Test still sees the warnings that init() turns into failures.
QtMessageHandler testLibHandler = nullptr;

// The offscreen platform cannot grab the keyboard and says so on every grab;
// QWidget::keyboardGrabber() routes the keys all the same.
void dropGrabWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The whole text is compared, so that no other warning gets lost.
    if (message == QLatin1String("This plugin does not support grabbing the keyboard"))
        return;
    testLibHandler(type, context, message);
}

} // namespace

void TestShortcutCapture::initTestCase()
{
    // Installed once for the whole run; the handler it replaces is kept for forwarding.
    testLibHandler = qInstallMessageHandler(dropGrabWarning);
}

void TestShortcutCapture::init()
{
    // capturing() can only return true or false, so it reports a contradictory row as a warning,
    // and this makes the warning fail the test. The pattern holds for the running test function,
    // so it is set again before each one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^row \\d ")));
    TestSupport::clearStore();
    record = std::make_unique<AppSettings>();
    openDialog();
}

void TestShortcutCapture::cleanup()
{
    // The dialog goes before the record it points to. The grab is checked afterwards, so a test
    // that leaves one behind fails itself instead of disturbing the next.
    dialog.reset();
    record.reset();
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

// Also replaces an open dialog: a test that has changed the record calls this again to get a
// dialog that shows the new values. The new dialog is built before the assignment destroys the old
// one.
void TestShortcutCapture::openDialog()
{
    dialog = std::make_unique<SettingsDialog>(record.get(), nullptr);
    dialog->findChild<QTabWidget *>()->setCurrentIndex(ShortcutsTab);
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
}

// Sends the key to the window, not to a widget, so that shortcuts, the keyboard grab and focus
// handling get their turn as with a real key press.
void TestShortcutCapture::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(dialog->windowHandle(), key, modifiers);
}

// The same button starts and cancels a capture, so a second call on a capturing row ends it.
void TestShortcutCapture::setKey(int row)
{
    click(qobject_cast<QPushButton *>(shortcutCell(dialog.get(), row, SetKeyColumn)));
}

QString TestShortcutCapture::keyText(int row) const
{
    return qobject_cast<QLabel *>(shortcutCell(dialog.get(), row, KeyColumn))->text();
}

// Label, label look, button text and keyboard grab must all agree.
bool TestShortcutCapture::capturing(int row) const
{
    auto *label = qobject_cast<QLabel *>(shortcutCell(dialog.get(), row, KeyColumn));
    auto *button = qobject_cast<QPushButton *>(shortcutCell(dialog.get(), row, SetKeyColumn));
    const bool shownCapturing = label->text() == kCapturingText &&
                                label->styleSheet() == kCapturingStyle &&
                                button->text() == QLatin1String("Cancel");
    const bool shownIdle = label->text() != kCapturingText && label->styleSheet() == kIdleStyle &&
                           button->text() == QLatin1String("Set Key");
    // The two looks exclude each other, so equal flags mean that neither fits completely, for
    // example a label that is back to idle beside a button still reading "Cancel".
    if (shownCapturing == shownIdle)
        qWarning("row %d is shown half capturing", row);
    // The label alone could look right while the keys still went elsewhere, so the grab is checked
    // against this dialog too.
    if (shownCapturing && QWidget::keyboardGrabber() != dialog.get())
        qWarning("row %d captures without the keyboard grab", row);
    return shownCapturing;
}

QStringList TestShortcutCapture::keyTexts() const
{
    QStringList texts;
    for (int row = 0; row < SettingsDialog::kShortcutCount; ++row)
        texts << keyText(row);
    return texts;
}

void TestShortcutCapture::showsRecordInNativeText()
{
    // The dialog from init() was built on the defaults, so it is replaced after the record has
    // been changed.
    record->shortcutReset = QStringLiteral("Ctrl+Shift+R");
    record->shortcutMinusMin = QString();
    openDialog();

    QStringList actions;
    for (int row = 0; row < SettingsDialog::kShortcutCount; ++row)
        actions << qobject_cast<QLabel *>(shortcutCell(dialog.get(), row, ActionColumn))->text();
    QCOMPARE(actions, QStringList({QStringLiteral("Start / Pause"), QStringLiteral("Reset"),
                                   QStringLiteral("+1 Minute"), QStringLiteral("-1 Minute"),
                                   QStringLiteral("Toggle Output")}));
    // An empty shortcut is shown as "(none)". That text is for display: OK further down still
    // writes an empty string.
    QCOMPARE(keyTexts(),
             QStringList({QStringLiteral("Space"), QStringLiteral("Ctrl+Shift+R"),
                          QStringLiteral("Up"), QStringLiteral("(none)"), QStringLiteral("O")}));
    for (int row = 0; row < SettingsDialog::kShortcutCount; ++row)
        QVERIFY(!capturing(row));

    // Untouched rows go back as they came.
    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutReset, QStringLiteral("Ctrl+Shift+R"));
    QCOMPARE(record->shortcutMinusMin, QString());
    QCOMPARE(storedShortcut("shortcutStartPause"), QStringLiteral("Space"));
}

// Gives the key code, the modifiers sent with it, and the portable text that OK must store.
void TestShortcutCapture::capturesKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("portable");

    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "Ctrl+1";
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << "Space";
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "Return";
    // Enter on the keypad is a key of its own. It is stored as "Num+Enter", apart from the
    // "Return" of the main block.
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                           << "Num+Enter";
    QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << "Up";
    QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << "Down";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << "Tab";
    // Qt reports Shift+Tab as Key_Backtab with Shift still set, and both end up in the stored
    // text.
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                             << "Shift+Backtab";
    QTest::newRow("F13 from a keypad")
        << int(Qt::Key_F13) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
        << "Ctrl+Alt+F13";
    QTest::newRow("Shift+Meta+P") << int(Qt::Key_P)
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::MetaModifier)
                                  << "Meta+Shift+P";
}

// Keys that would press a button, move the focus or close the dialog are
// taken as the shortcut instead.
void TestShortcutCapture::capturesKey()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, portable);

    // Return, Space or Enter could press a button and end the dialog, and this signal would show
    // it.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    setKey(1);
    QVERIFY(capturing(1));
    // Noted after the click on Set Key, so that a Tab which moves the focus instead of being
    // captured shows up below.
    QWidget *focus = QApplication::focusWidget();
    press(Qt::Key(key), modifiers);

    QVERIFY(!capturing(1));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    // The table holds portable text but the label shows the native form, which can differ by
    // platform, so the expected text is converted.
    const QKeySequence expected = QKeySequence::fromString(portable, QKeySequence::PortableText);
    QCOMPARE(keyText(1), expected.toString(QKeySequence::NativeText));
    QCOMPARE(QApplication::focusWidget(), focus);
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.count(), 0);
    // The capture has changed the row but not the record, which keeps its default "R" until OK.
    QCOMPARE(record->shortcutReset, QStringLiteral("R"));

    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutReset, portable);
    QCOMPARE(storedShortcut("shortcutReset"), portable);
}

// Gives a modifier or lock key, the modifier that stays held for the A that follows, and the text
// stored in the end. AltGr and the lock keys leave no modifier behind, so theirs is plain "A".
void TestShortcutCapture::loneModifiersAreIgnored_data()
{
    QTest::addColumn<int>("modifierKey");
    QTest::addColumn<Qt::KeyboardModifiers>("modifier");
    QTest::addColumn<QString>("portable");

    QTest::newRow("Shift") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                           << "Shift+A";
    QTest::newRow("Control") << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier)
                             << "Ctrl+A";
    QTest::newRow("Alt") << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier) << "Alt+A";
    QTest::newRow("Meta") << int(Qt::Key_Meta) << Qt::KeyboardModifiers(Qt::MetaModifier)
                          << "Meta+A";
    QTest::newRow("AltGr") << int(Qt::Key_AltGr) << Qt::KeyboardModifiers() << "A";
    QTest::newRow("left Super") << int(Qt::Key_Super_L) << Qt::KeyboardModifiers(Qt::MetaModifier)
                                << "Meta+A";
    QTest::newRow("right Super") << int(Qt::Key_Super_R) << Qt::KeyboardModifiers(Qt::MetaModifier)
                                 << "Meta+A";
    QTest::newRow("CapsLock") << int(Qt::Key_CapsLock) << Qt::KeyboardModifiers() << "A";
    QTest::newRow("NumLock") << int(Qt::Key_NumLock) << Qt::KeyboardModifiers() << "A";
    QTest::newRow("ScrollLock") << int(Qt::Key_ScrollLock) << Qt::KeyboardModifiers() << "A";
}

void TestShortcutCapture::loneModifiersAreIgnored()
{
    QFETCH(int, modifierKey);
    QFETCH(Qt::KeyboardModifiers, modifier);
    QFETCH(QString, portable);

    setKey(0);
    // keyClick() knows no text for AltGr or the lock keys; they carry none.
    QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), Qt::Key(modifierKey), QString(),
                        modifier);
    // A combination begins with its modifier key. If that press ended the capture, Ctrl+A could
    // not be entered.
    QVERIFY(capturing(0));
    QCOMPARE(keyText(0), kCapturingText);

    press(Qt::Key_A, modifier);
    QVERIFY(!capturing(0));
    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutStartPause, portable);
}

// Both presses have the same key code and differ only in the keypad modifier. It must survive into
// the label and the stored text, or the two rows would clash.
void TestShortcutCapture::keypadKeyDiffersFromMainBlock()
{
    setKey(0);
    press(Qt::Key_1, Qt::KeypadModifier);
    setKey(1);
    press(Qt::Key_1);
    QVERIFY(keyText(0) != keyText(1));

    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutStartPause, QStringLiteral("Num+1"));
    QCOMPARE(record->shortcutReset, QStringLiteral("1"));
    // The control window parses the stored text back into distinct keys.
    QCOMPARE(QKeySequence::fromString(record->shortcutStartPause, QKeySequence::NativeText),
             QKeySequence(Qt::KeypadModifier | Qt::Key_1));
}

// Some keypads send keys the window system cannot name. Such a press would
// make a sequence that shows and stores as blank text, so the row waits on.
void TestShortcutCapture::pressWithoutKeyCodeKeepsCapturing()
{
    // The unnamed key is sent plain and then with Shift, since a modifier does not make it a
    // usable shortcut either. The F5 afterwards shows that the row was still listening.
    setKey(2);
    // keyClick() cannot make text for an unnamed key.
    QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), Qt::Key_unknown, QString(),
                        Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), Qt::Key_unknown, QString(),
                        Qt::ShiftModifier);
    QVERIFY(capturing(2));

    press(Qt::Key_F5);
    QCOMPARE(keyText(2), QStringLiteral("F5"));
}

void TestShortcutCapture::escapeCancelsCaptureAndKeepsDialogOpen_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Escape") << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Escape") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Escape") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

// Escape is kept for cancelling, with or without modifiers, so it cannot be captured as a
// shortcut. The same press must also not travel on and reject the dialog.
void TestShortcutCapture::escapeCancelsCaptureAndKeepsDialogOpen()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QSignalSpy finished(dialog.get(), &QDialog::finished);
    setKey(4);
    press(Qt::Key_Escape, modifiers);

    QVERIFY(!capturing(4));
    QCOMPARE(keyText(4), QStringLiteral("O"));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.count(), 0);
    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutToggleOutput, QStringLiteral("O"));
}

// The counterpart without a capture: Escape closes the dialog as usual and drops the X captured
// before it. Record and store stay as they were, and no change is announced.
void TestShortcutCapture::escapeWithoutCaptureRejects()
{
    setKey(0);
    press(Qt::Key_X);
    QSignalSpy changed(dialog.get(), &SettingsDialog::settingsChanged);
    press(Qt::Key_Escape);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(record->shortcutStartPause, QStringLiteral("Space"));
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().allKeys(), QStringList());
}

void TestShortcutCapture::rowCancelButtonRestoresKey()
{
    setKey(2);
    QVERIFY(capturing(2));
    // The button reads "Cancel" during the capture, so this second click ends it.
    setKey(2);

    QVERIFY(!capturing(2));
    QCOMPARE(keyText(2), QStringLiteral("Up"));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    // The next key is an ordinary key press again, not a capture.
    press(Qt::Key_Z);
    QCOMPARE(keyText(2), QStringLiteral("Up"));
}

void TestShortcutCapture::setKeyOnAnotherRowMovesCapture()
{
    // The second Set Key ends the first row's capture, gives that row its old key back and starts
    // its own. The grab stays with the dialog throughout the check, as both rows use the same one.
    setKey(0);
    setKey(3);
    QVERIFY(!capturing(0));
    QCOMPARE(keyText(0), QStringLiteral("Space"));
    QVERIFY(capturing(3));
    QCOMPARE(QWidget::keyboardGrabber(), dialog.get());

    press(Qt::Key_X);
    QCOMPARE(keyTexts(),
             QStringList({QStringLiteral("Space"), QStringLiteral("R"), QStringLiteral("Up"),
                          QStringLiteral("X"), QStringLiteral("O")}));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

void TestShortcutCapture::clearDuringCapture_data()
{
    QTest::addColumn<int>("capturingRow");
    QTest::addColumn<int>("clearedRow");
    QTest::newRow("another row") << 0 << 2;
    QTest::newRow("the capturing row") << 2 << 2;
}

void TestShortcutCapture::clearDuringCapture()
{
    QFETCH(int, capturingRow);
    QFETCH(int, clearedRow);

    setKey(capturingRow);
    click(qobject_cast<QPushButton *>(shortcutCell(dialog.get(), clearedRow, ClearColumn)));
    QCOMPARE(keyText(clearedRow), QStringLiteral("(none)"));
    // Clearing row 2 while row 0 captures leaves that capture running. Clearing the capturing row
    // itself ends its capture and releases the grab.
    const bool stillCapturing = capturingRow != clearedRow;
    QCOMPARE(capturing(capturingRow), stillCapturing);
    QCOMPARE(QWidget::keyboardGrabber(), stillCapturing ? dialog.get() : nullptr);

    // Row 0 takes the K if it is still capturing. In the other case the press finds no capture,
    // and the cleared row must stay empty.
    press(Qt::Key_K);
    if (stillCapturing)
        QCOMPARE(keyText(capturingRow), QStringLiteral("K"));
    QCOMPARE(keyText(clearedRow), QStringLiteral("(none)"));
}

void TestShortcutCapture::resetAllDuringCapture()
{
    // Puts three rows into different states before the reset: row 1 cleared, row 4 given a new
    // key, row 2 in the middle of a capture.
    click(qobject_cast<QPushButton *>(shortcutCell(dialog.get(), 1, ClearColumn)));
    setKey(4);
    press(Qt::Key_F2);
    setKey(2);
    click(button(dialog.get(), QStringLiteral("Reset All to Defaults")));

    QCOMPARE(keyTexts(),
             QStringList({QStringLiteral("Space"), QStringLiteral("R"), QStringLiteral("Up"),
                          QStringLiteral("Down"), QStringLiteral("O")}));
    for (int row = 0; row < SettingsDialog::kShortcutCount; ++row)
        QVERIFY(!capturing(row));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);

    // The record is changed behind the dialog's back. OK still writes "Up", which shows that it
    // writes the row's value even where the row ended as it began.
    record->shortcutPlusMin = QStringLiteral("F9");
    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutReset, QStringLiteral("R"));
    QCOMPARE(record->shortcutPlusMin, QStringLiteral("Up"));
    QCOMPARE(record->shortcutToggleOutput, QStringLiteral("O"));
}

void TestShortcutCapture::clearedRowIsStoredEmpty()
{
    click(qobject_cast<QPushButton *>(shortcutCell(dialog.get(), 3, ClearColumn)));
    QCOMPARE(keyText(3), QStringLiteral("(none)"));
    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutMinusMin, QString());
    // The cleared shortcut must be present as an empty value. Reading it alone could not tell that
    // from a key that was not written.
    QVERIFY(TestSupport::store().contains(QStringLiteral("shortcutMinusMin")));
    QCOMPARE(storedShortcut("shortcutMinusMin"), QString());

    openDialog();
    QCOMPARE(keyText(3), QStringLiteral("(none)"));
}

// Gives the way the dialog goes away and whether that way writes the shortcut to the store.
void TestShortcutCapture::grabEndsWithDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("close button") << "close" << false;
    QTest::newRow("hidden") << "hide" << false;
}

// Closing with the mouse mid-capture keeps the row's old key (OK stores it)
// and leaves no grab behind while the dialog object still lives.
void TestShortcutCapture::grabEndsWithDialog()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);

    setKey(0);
    QCOMPARE(QWidget::keyboardGrabber(), dialog.get());
    if (how == QLatin1String("ok"))
        click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    else if (how == QLatin1String("cancel"))
        click(standardButton(dialog.get(), QDialogButtonBox::Cancel));
    else if (how == QLatin1String("close"))
        dialog->windowHandle()->close();
    else
        dialog->hide();

    // Waits for the dialog to go, as a close request may take effect later in the event loop. The
    // dialog object still exists, so its row can be read while hidden.
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    QVERIFY(!capturing(0));
    QCOMPARE(keyText(0), QStringLiteral("Space"));
    QCOMPARE(record->shortcutStartPause, QStringLiteral("Space"));
    QCOMPARE(TestSupport::store().contains(QStringLiteral("shortcutStartPause")), accepted);
}

// The dialog is destroyed in mid-capture without being closed or hidden by the test first. The
// reset() in cleanup() then finds nothing left to do.
void TestShortcutCapture::grabEndsWhenDialogIsDestroyed()
{
    setKey(1);
    QCOMPARE(QWidget::keyboardGrabber(), dialog.get());
    dialog.reset();
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

// A keyboard grab alone lets an application-wide shortcut on the same key
// fire and swallow the press.
void TestShortcutCapture::applicationShortcutStaysSilentDuringCapture()
{
    // The shortcut belongs to another shown window but is application-wide, so it also reacts
    // while the dialog is active. Showing that window can take the activation, so the dialog is
    // activated again.
    QWidget owner;
    owner.show();
    QShortcut shortcut(QKeySequence(Qt::Key_Space), &owner);
    shortcut.setContext(Qt::ApplicationShortcut);
    QSignalSpy activated(&shortcut, &QShortcut::activated);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // Shows first that the shortcut does fire from the dialog without a capture; otherwise its
    // silence later would prove nothing.
    press(Qt::Key_Space);
    QCOMPARE(activated.count(), 1);

    setKey(1);
    press(Qt::Key_Space);
    // The count stays at 1 and row 1 gets the key: the press went to the capture alone.
    QCOMPARE(activated.count(), 1);
    QVERIFY(!capturing(1));
    QCOMPARE(keyText(1), QStringLiteral("Space"));

    // Once the capture has ended the shortcut works again.
    press(Qt::Key_Space);
    QCOMPARE(activated.count(), 2);
}

// As the control window runs it: modal, in its own event loop.
void TestShortcutCapture::capturesInsideModalLoop()
{
    // The dialog from init() is removed, so that the modal one is the only settings dialog.
    dialog.reset();
    SettingsDialog modal(record.get(), nullptr);
    // exec() blocks, so the steps are queued beforehand and run once its event loop turns.
    QTimer::singleShot(0, &modal, [&modal] {
        click(qobject_cast<QPushButton *>(shortcutCell(&modal, 4, SetKeyColumn)));
        QTest::keyClick(modal.windowHandle(), Qt::Key_F8, Qt::ControlModifier);
        click(standardButton(&modal, QDialogButtonBox::Ok));
        // If OK did not close the dialog, exec() would wait for good. Rejecting it makes the test
        // fail on the result instead of hanging.
        if (modal.isVisible())
            modal.reject();
    });
    QCOMPARE(modal.exec(), int(QDialog::Accepted));
    QCOMPARE(record->shortcutToggleOutput, QStringLiteral("Ctrl+F8"));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

void TestShortcutCapture::captureEndsBeforeOtherWindowsTakeKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another tab") << "tab";
    QTest::newRow("a message box opens") << "box";
    QTest::newRow("the dialog loses activation") << "deactivate";
}

// Each ends the capture with the row's old key, and the grab with it.
void TestShortcutCapture::captureEndsBeforeOtherWindowsTakeKeys()
{
    QFETCH(QString, how);

    // The other window is shown before the capture starts. Showing it later could take the
    // activation and end the capture too early.
    QWidget other;
    if (how == QLatin1String("deactivate")) {
        other.show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }
    setKey(0);
    QVERIFY(capturing(0));

    // Starts as the dialog, so the comparison with nullptr fails if the message box is never
    // answered.
    QWidget *grabbedWhileBoxOpen = dialog.get();
    if (how == QLatin1String("tab")) {
        dialog->findChild<QTabWidget *>()->setCurrentIndex(ColorsTab);
    } else if (how == QLatin1String("box")) {
        answerNextModal<QMessageBox>([&](QMessageBox *box) {
            // Read while the box is open, since that is when its keys would otherwise go to the
            // dialog. A check after it has closed would be too late.
            grabbedWhileBoxOpen = QWidget::keyboardGrabber();
            box->reject();
        });
        QMessageBox::information(dialog.get(), QStringLiteral("Tessarin"), QStringLiteral("Hello"));
        QCOMPARE(grabbedWhileBoxOpen, nullptr);
    } else {
        // Activating the other window takes the activation from the dialog, which must end the
        // capture without a key press.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    QVERIFY(!capturing(0));
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    QCOMPARE(keyText(0), QStringLiteral("Space"));
}

// Set Key, then Colors -> Browse... and typing: the letters are the file
// name's, the row keeps its key.
void TestShortcutCapture::filePickerGetsTypedText()
{
    setKey(0);
    QString typed;
    answerNextModal<QFileDialog>([&typed](QFileDialog *picker) {
        // Letters are sent only to an active picker. If it does not become active, the typed text
        // stays empty and the comparison below fails.
        if (QTest::qWaitForWindowActive(picker)) {
            for (const char c : {'a', 'b', 'c'})
                QTest::keyClick(picker->windowHandle(), c);
        }
        // Finds the name field of Qt's own file dialog by its object name and reads it before the
        // picker is rejected.
        if (auto *name = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typed = name->text();
        picker->reject();
    });
    click(button(dialog.get(), QStringLiteral("Browse\u2026")));

    QCOMPARE(typed, QStringLiteral("abc"));
    QVERIFY(!capturing(0));
    QCOMPARE(keyText(0), QStringLiteral("Space"));
    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutStartPause, QStringLiteral("Space"));
}

// The same key on two rows: both rows say so while editing; OK stores the
// operator's choice all the same.
void TestShortcutCapture::clashShowsInBothRows()
{
    // Reads the note in grid column 4 of the row, which is empty as long as no other row has the
    // same key.
    auto note = [this](int row) {
        auto *grid = page(dialog.get(), ShortcutsTab)->findChild<QGridLayout *>();
        return qobject_cast<QLabel *>(grid->itemAtPosition(row, 4)->widget())->text();
    };
    // A row counts as marked when its action label is coloured #ff2200.
    auto marked = [this](int row) {
        return shortcutCell(dialog.get(), row, ActionColumn)
            ->styleSheet()
            .contains(QStringLiteral("color:#ff2200"));
    };
    // The default keys differ from each other, so at the start no row is marked.
    for (int row = 0; row < SettingsDialog::kShortcutCount; ++row) {
        QVERIFY(!marked(row));
        QCOMPARE(note(row), QString());
    }

    // Row 1 takes the Space of row 0. Each of the two names the other, and row 2 stays unmarked.
    setKey(1);
    press(Qt::Key_Space);
    QVERIFY(marked(0));
    QVERIFY(marked(1));
    QVERIFY(!marked(2));
    QCOMPARE(note(0), QStringLiteral("also used by Reset"));
    QCOMPARE(note(1), QStringLiteral("also used by Start / Pause"));
    QCOMPARE(note(2), QString());

    // A third row on the same key names both others.
    setKey(4);
    press(Qt::Key_Space);
    // The others are listed in row order, separated by commas.
    QCOMPARE(note(4), QStringLiteral("also used by Start / Pause, Reset"));
    // The longer note needs more room, and the dialog has to widen for it. The layout may adjust a
    // moment later, hence the wait.
    QTRY_VERIFY(dialog->width() >= dialog->layout()->minimumSize().width());
    // Clearing the third row must also take its name out of the notes of the other two.
    click(qobject_cast<QPushButton *>(shortcutCell(dialog.get(), 4, ClearColumn)));
    QCOMPARE(note(0), QStringLiteral("also used by Reset"));

    click(standardButton(dialog.get(), QDialogButtonBox::Ok));
    QCOMPARE(record->shortcutStartPause, QStringLiteral("Space"));
    QCOMPARE(record->shortcutReset, QStringLiteral("Space"));

    // Resolved: both rows look ordinary again.
    openDialog();
    // The clash was saved, so the new dialog marks it on opening, before anything is edited.
    QVERIFY(marked(0));
    // With R on row 1 again, the mark must also go from row 0, which was not touched itself.
    setKey(1);
    press(Qt::Key_R);
    QVERIFY(!marked(0));
    QVERIFY(!marked(1));
    QCOMPARE(note(0), QString());
}

TESSARIN_TEST_MAIN(TestShortcutCapture)
#include "tst_shortcutcapture.moc"
