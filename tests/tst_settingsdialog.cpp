/*
 * Tests the settings dialog from opening to closing: a record goes in, widgets are changed by
 * clicks or values, and the dialog ends through OK or a rejection. OK has to update the record,
 * write the store, emit settingsChanged and close, in that order; a rejection must leave record
 * and store as they were. Other tests cover the tab order, the update check and the fixed widget
 * sizes. Some change application-wide state such as the proxy, the style sheet or an event filter,
 * and undo it for the tests that follow.
 */
#include "appsettings.h"
#include "appstylesheet.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "settingsfields.h"
#include "updater.h"

#include <QColorDialog>
#include <QNetworkProxy>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTcpServer>

using namespace SettingsDialogProbe;
using SettingsFields::boolField;
using SettingsFields::intField;

// The dialog as a whole: tabs, toggles, clamped fields, OK, Cancel and the
// update check.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too. The tests that expect a missing key or an empty store depend
    // on it.
    void init() { TestSupport::clearStore(); }

    void showsTabsInOrder();
    void togglesWriteTheirFields_data();
    void togglesWriteTheirFields();
    void outOfRangeValuesAreClamped_data();
    void outOfRangeValuesAreClamped();
    void okSavesThenSignalsOnce();
    void rejectChangesNothing_data();
    void rejectChangesNothing();
    void checkForUpdatesReturnsAtOnce();
    void fixedSizesHoldUnderAppSheet();
};

namespace {

// Every field of the record, to see that a rejected dialog left it alone.
QVariantList snapshot(const AppSettings &s)
{
    // The presets go in as a nested list, so the comparison covers their number, values and order.
    // The fields below are listed by hand; one that is left out would not be noticed when a
    // rejected dialog changes it.
    QVariantList presets;
    for (const int p : s.presets)
        presets << p;
    return {s.clock24hr,           s.clockShowSeconds,   s.bgColor,         s.timerColorNormal,
            s.timerColorWarning,   s.timerColorCritical, s.clockColor,      s.messageColor,
            s.timerFontSize,       s.clockFontSize,      s.messageFontSize, s.defaultDuration,
            s.warningThreshold,    s.overtimeEnabled,    s.blinkEnabled,    presets,
            s.bgImagePath,         s.bgImageEnabled,     s.soundFilePath,   s.soundEnabled,
            s.shortcutStartPause,  s.shortcutReset,      s.shortcutPlusMin, s.shortcutMinusMin,
            s.shortcutToggleOutput};
}

// Maps a record key to its spin box. Keys not named here fall through to the message font, so a
// new integer field needs its own branch before it is used in a data row.
QSpinBox *spinFor(QWidget *dialog, const QString &key)
{
    if (key == QLatin1String("warningThreshold"))
        return timerSpin(dialog, Warning);
    if (key == QLatin1String("timerFontSize"))
        return fontSpin(dialog, QStringLiteral("Timer font size"));
    if (key == QLatin1String("clockFontSize"))
        return fontSpin(dialog, QStringLiteral("Clock font size"));
    return fontSpin(dialog, QStringLiteral("Message font size"));
}

// Sees an Updater scheduled for deletion: it has given its one answer.
class UpdaterFinishWatch final : public QObject
{
public:
    bool finished = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees the event before the Updater handles it,
        // so the object is still whole and the cast works.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<Updater *>(watched))
            finished = true;
        // Lets the event through; returning true would swallow it and keep the Updater alive.
        return false;
    }
};

} // namespace

// The order matters beyond looks: fixedSizesHoldUnderAppSheet() passes ColorsTab and FontsTab to
// the tab widget as indexes.
void TestSettingsDialog::showsTabsInOrder()
{
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    auto *tabs = dialog.findChild<QTabWidget *>();
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    // The show's five tabs in their order; the remote control's and the
    // stage's and the ready-made messages' after them.
    QCOMPARE(titles, QStringList({QStringLiteral("Clock"), QStringLiteral("Colors"),
                                  QStringLiteral("Fonts"), QStringLiteral("Timer"),
                                  QStringLiteral("Shortcuts"), QStringLiteral("Remote"),
                                  QStringLiteral("Stage"), QStringLiteral("Messages")}));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(dialog.minimumWidth(), 420);
}

// A check box mirrors its field, so shownChecked equals recordValue. The radio rows start from the
// choice that is not active, because clicking a checked radio changes nothing: with clock24hr true
// the 12-hour radio shows unchecked, and clicking it must store false.
void TestSettingsDialog::togglesWriteTheirFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("recordValue");
    QTest::addColumn<bool>("shownChecked");

    QTest::newRow("24-hour radio") << "clock24hr"
                                   << "24-hour  (14:30)" << false << false;
    QTest::newRow("12-hour radio") << "clock24hr"
                                   << "12-hour  (2:30 PM)" << true << false;
    QTest::newRow("seconds on") << "clockShowSeconds"
                                << "Show seconds on output" << false << false;
    QTest::newRow("seconds off") << "clockShowSeconds"
                                 << "Show seconds on output" << true << true;
    QTest::newRow("overtime on") << "overtimeEnabled"
                                 << "Overtime \u2014 continue counting in red past zero" << false
                                 << false;
    QTest::newRow("overtime off") << "overtimeEnabled"
                                  << "Overtime \u2014 continue counting in red past zero" << true
                                  << true;
    QTest::newRow("blink on") << "blinkEnabled"
                              << "Blink effect at zero" << false << false;
    QTest::newRow("blink off") << "blinkEnabled"
                               << "Blink effect at zero" << true << true;
    QTest::newRow("image on") << "bgImageEnabled"
                              << "Use image instead of background colour" << false << false;
    QTest::newRow("image off") << "bgImageEnabled"
                               << "Use image instead of background colour" << true << true;
}

void TestSettingsDialog::togglesWriteTheirFields()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, recordValue);
    QFETCH(bool, shownChecked);

    AppSettings record;
    // boolField() gives access to the field itself, so the data row can name it by its key. It
    // must be set before the dialog is built, which reads the record to fill its widgets.
    boolField(record, key) = recordValue;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QAbstractButton *box = toggle(&dialog, text);
    QVERIFY(box);
    QCOMPARE(box->isChecked(), shownChecked);

    click(box);
    // The click has changed the widget only; the record follows at OK.
    QCOMPARE(boolField(record, key), recordValue);
    pressOk(&dialog);
    QCOMPARE(boolField(record, key), !recordValue);
    QCOMPARE(stored(key).toBool(), !recordValue);
    if (key == QLatin1String("clock24hr")) {
        // Whichever radio was clicked, exactly one of the two may be checked at the end.
        const auto radios = page(&dialog, ClockTab)->findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 2);
        QVERIFY(radios.at(0)->isChecked() != radios.at(1)->isChecked());
    }
}

// Most rows lie just past a limit, such as 301 against a clock font maximum of 300 or 19 against a
// minimum of 20. The in-range rows show that a valid value passes unchanged.
void TestSettingsDialog::outOfRangeValuesAreClamped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("recordValue");
    QTest::addColumn<int>("clamped");

    QTest::newRow("timer font too big") << "timerFontSize" << 1000 << 550;
    QTest::newRow("timer font too small") << "timerFontSize" << 5 << 30;
    QTest::newRow("timer font in range") << "timerFontSize" << 301 << 301;
    QTest::newRow("clock font too big") << "clockFontSize" << 301 << 300;
    QTest::newRow("clock font too small") << "clockFontSize" << 19 << 20;
    QTest::newRow("message font too big") << "messageFontSize" << 151 << 150;
    QTest::newRow("message font too small") << "messageFontSize" << 11 << 12;
    QTest::newRow("warning zero") << "warningThreshold" << 0 << 1;
    QTest::newRow("warning too big") << "warningThreshold" << 3601 << 3600;
    QTest::newRow("warning in range") << "warningThreshold" << 45 << 45;
}

void TestSettingsDialog::outOfRangeValuesAreClamped()
{
    QFETCH(QString, key);
    QFETCH(int, recordValue);
    QFETCH(int, clamped);

    AppSettings record;
    intField(record, key) = recordValue;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QSpinBox *spin = spinFor(&dialog, key);
    QVERIFY(spin);
    QCOMPARE(spin->value(), clamped);
    // Opening the dialog shows the clamped number without correcting the record. With a timer font
    // of 1000 the spin box shows 550, the record keeps 1000, and OK then writes 550 to both record
    // and store, even though nobody edited the field.
    QCOMPARE(intField(record, key), recordValue);

    pressOk(&dialog);
    QCOMPARE(intField(record, key), clamped);
    QCOMPARE(stored(key).toInt(), clamped);
}

// Looks at record, store and window from inside a slot, to fix what a receiver of settingsChanged
// may rely on: the new values are already in the record and on disk, and the dialog is still open.
void TestSettingsDialog::okSavesThenSignalsOnce()
{
    AppSettings record;
    record.soundFilePath = QStringLiteral("/cues/gong.wav");
    record.soundEnabled = true;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    spinFor(&dialog, QStringLiteral("timerFontSize"))->setValue(123);
    // Setting the spin box must not save by itself. The store was cleared, so the key is missing
    // until OK.
    QVERIFY(!stored(QStringLiteral("timerFontSize")).isValid());

    QSignalSpy spy(&dialog, &SettingsDialog::settingsChanged);
    QVariant storedInSlot;
    int recordInSlot = 0;
    bool visibleInSlot = false;
    // Sender and context are the same object in one thread, so the slot runs directly within the
    // emit and catches the state at that very moment.
    connect(&dialog, &SettingsDialog::settingsChanged, &dialog, [&] {
        storedInSlot = stored(QStringLiteral("timerFontSize"));
        recordInSlot = record.timerFontSize;
        visibleInSlot = dialog.isVisible();
    });
    pressOk(&dialog);

    QCOMPARE(spy.count(), 1);
    QCOMPARE(storedInSlot, QVariant(123));
    QCOMPARE(recordInSlot, 123);
    QVERIFY(visibleInSlot);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(record.soundFilePath, QStringLiteral("/cues/gong.wav"));
    QCOMPARE(record.soundEnabled, true);
    // save() writes the whole record, the dialog's untouched fields too.
    QCOMPARE(stored(QStringLiteral("soundFilePath")).toString(), QStringLiteral("/cues/gong.wav"));
    // Nothing set this shortcut; its default is stored because the whole record is written.
    QCOMPARE(stored(QStringLiteral("shortcutStartPause")).toString(), QStringLiteral("Space"));
}

void TestSettingsDialog::rejectChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void TestSettingsDialog::rejectChangesNothing()
{
    QFETCH(QString, how);

    AppSettings record;
    // Taken before the dialog is built, so a change made by its constructor would be caught as
    // well.
    const QVariantList before = snapshot(record);
    SettingsDialog dialog(&record, nullptr);
    QSignalSpy spy(&dialog, &SettingsDialog::settingsChanged);
    dialog.show();
    // The Escape row sends its key to the window, which passes it on to the focused widget, so the
    // window has to be active first.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // Edit something on every tab.
    click(toggle(&dialog, QStringLiteral("12-hour  (2:30 PM)")));
    answerNextModal<QColorDialog>([](QColorDialog *picker) {
        picker->setCurrentColor(Qt::blue);
        picker->accept();
    });
    click(colorButton(&dialog, "Clock"));
    spinFor(&dialog, QStringLiteral("clockFontSize"))->setValue(99);
    // Remove acts on the current row, so one must be selected before the click.
    presetList(&dialog)->setCurrentRow(0);
    click(button(&dialog, QStringLiteral("Remove")));
    click(qobject_cast<QPushButton *>(shortcutCell(&dialog, 1, ClearColumn)));
    // Proves that an edit really took hold. Without it, an unchanged record could simply mean that
    // the clicks missed.
    QCOMPARE(colorButton(&dialog, "Clock")->text(), QStringLiteral("#0000FF"));

    if (how == QLatin1String("cancel"))
        click(standardButton(&dialog, QDialogButtonBox::Cancel));
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    else
        dialog.windowHandle()->close();

    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(snapshot(record), before);
    TestSupport::store().sync();
    // Stricter than comparing values: a rejected dialog must not write a single key, not even one
    // with its old value.
    QCOMPARE(TestSupport::store().allKeys(), QStringList());
}

void TestSettingsDialog::checkForUpdatesReturnsAtOnce()
{
    // Any request the check makes goes to a closed port on this machine.
    QTcpServer probe;
    // Without a port argument the system picks a free one. Its number has to be read before
    // close(), after which the server no longer reports it.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), closedPort));

    UpdaterFinishWatch watch;
    // In place before the click, so that an Updater which finishes quickly is not missed.
    qApp->installEventFilter(&watch);
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QPushButton *check = button(&dialog, QStringLiteral("Check for Updates"));
    QVERIFY(check);
    QCOMPARE(check->styleSheet(), QStringLiteral("color:#aaa; font-size:11px;"));
    click(check);
    QVERIFY(dialog.isVisible());
    // The click returns with the dialog still open, and the check ends later in the event loop.
    // Waiting for it here keeps the request from running on after the proxy has been reset.
    QTRY_VERIFY(watch.finished);
    // Carries out deletions that are still pending while the filter and the proxy are in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qApp->removeEventFilter(&watch);
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
    // OK would store the whole record, clock24hr included, so its absence shows that checking for
    // updates saves nothing.
    QVERIFY(!TestSupport::store().contains(QStringLiteral("clock24hr")));
}

// As the program shows the dialog: under the application sheet, whose
// button minimum would outgrow these fixed sizes.
void TestSettingsDialog::fixedSizesHoldUnderAppSheet()
{
    qApp->setStyleSheet(appStyleSheet());
    // Resets the sheet even when a failing check returns early; otherwise later tests would run
    // styled.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *tabs = dialog.findChild<QTabWidget *>();

    // The page has to be the current one, because a hidden page is not laid out and its widgets
    // have no final size. The sizes are then polled, as the layout may settle only after further
    // events.
    tabs->setCurrentIndex(ColorsTab);
    for (const char *row : {"Background", "Timer \u2014 normal", "Message"}) {
        QPushButton *swatch = colorButton(&dialog, row);
        QTRY_COMPARE(swatch->size(), QSize(80, 26));
    }
    tabs->setCurrentIndex(FontsTab);
    // The form field is a composite around the spin box, with two arrow buttons that must fill its
    // full height of 32.
    QWidget *stepper = formField(&dialog, FontsTab, QStringLiteral("Timer font size"));
    QTRY_COMPARE(stepper->height(), 32);
    const QList<QPushButton *> arrows = stepper->findChildren<QPushButton *>();
    QCOMPARE(arrows.size(), 2);
    for (QPushButton *arrow : arrows)
        QCOMPARE(arrow->size(), QSize(28, 32));
}

TESSARIN_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
