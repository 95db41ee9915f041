// The five show keys during a show: number fields keep their step keys,
// fields let go of the focus once used, and every dialog and message box of
// the program passes the show keys on to the timer.

#include "aboutdialog.h"
#include "controlfixture.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "showkeybindings.h"
#include "testhttpsserver.h"
#include "testsupport.h"
#include "updater.h"
#include "urlrecorder.h"

#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QSpinBox>

#include <functional>

using namespace SettingsDialogProbe;

namespace {

// Through the window, as the window system delivers keys: shortcut map
// first, then the focus widget.
// A dialog that has just opened may not have the keyboard yet.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!QTest::qWaitForWindowActive(window))
        qWarning("%s never became active", window->metaObject()->className());
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Sends one press per character without waiting, so the window must already be active and the
// field focused. Characters go through toLatin1(), which limits the text to Latin-1.
void type(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    // A failing QVERIFY returns from this helper, not from the test that called it: the test is
    // marked as failed but goes on.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A null widget counts as not a field, because qobject_cast passes null through; that covers the
// case where nothing has the focus.
bool inField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget);
}

QPushButton *buttonIn(QWidget *root, const QString &text)
{
    return SettingsDialogProbe::button(root, text);
}

// The state of a show, read while a dialog is still open.
struct Seen
{
    // The defaults are chosen to fail: if a dialog's handler never runs, -1 matches no expected
    // time and `dialogOpen` stays false.
    int remaining = -1;
    bool running = false;
    bool dialogOpen = false;
};

Seen seen(const ControlFixture &f, const QWidget *dialog)
{
    return {f.engine.remaining(), f.engine.isRunning(), dialog->isVisible()};
}

// Opens a message box over the control window, presses Up in it and tells
// what the show looked like then.
Seen upInMessageBox(ControlFixture &f)
{
    Seen inside;
    // The handler is registered before the box opens, because information() returns only when the
    // box is closed. It therefore runs inside that call, where the references to the locals here
    // are still valid, and must close the box itself or the call never returns.
    answerNextModal<QMessageBox>([&f, &inside](QMessageBox *box) {
        press(box, Qt::Key_Up);
        inside = seen(f, box);
        box->reject();
    });
    QMessageBox::information(f.control.get(), QStringLiteral("Tessarin"),
                             QStringLiteral("A message"));
    return inside;
}

} // namespace

class TestShowKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test and each data row, so that settings saved by one do not reach the
    // next; presetKeysFollowTheStrip() saves nine keys.
    void init() { TestSupport::clearStore(); }

    void numberFieldKeepsStepKeys_data();
    void numberFieldKeepsStepKeys();
    void stepKeysElsewhereStayShowKeys();
    void fieldLetsGoOnceUsed_data();
    void fieldLetsGoOnceUsed();
    void typingKeepsTheKeys();
    void dialogsPassShowKeys_data();
    void dialogsPassShowKeys();
    void focusedDialogButtonIsNotPressed();
    void sharedKeyStaysSilent();
    void dialogFieldsKeepTheirKeys();
    void announcementPassesSpace();
    void keypadKeys_data();
    void keypadKeys();
    void presetKeysFollowTheStrip_data();
    void presetKeysFollowTheStrip();

private:
    TestHttpsServer server;
};

void TestShowKeys::initTestCase()
{
    // Nothing may leave this machine, whatever the environment says.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
}

void TestShowKeys::numberFieldKeepsStepKeys_data()
{
    QTest::addColumn<bool>("secondsField");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");

    // The fixture starts at 5 minutes 0 seconds. Up and Down step by 1 and the page keys by 10, so
    // PageUp gives 15, while PageDown would give -5 and stops at the minimum, 0.
    QTest::newRow("minutes, Up") << false << int(Qt::Key_Up) << 6;
    QTest::newRow("minutes, Down") << false << int(Qt::Key_Down) << 4;
    QTest::newRow("minutes, PageUp") << false << int(Qt::Key_PageUp) << 15;
    QTest::newRow("minutes, PageDown") << false << int(Qt::Key_PageDown) << 0;
    QTest::newRow("seconds, Up") << true << int(Qt::Key_Up) << 1;
}

void TestShowKeys::numberFieldKeepsStepKeys()
{
    QFETCH(bool, secondsField);
    QFETCH(int, key);
    QFETCH(int, value);

    // PageUp and PageDown as show keys too, so that they could be lost.
    ControlFixture f([](AppSettings &s) {
        s.shortcutReset = QStringLiteral("PgUp");
        s.shortcutToggleOutput = QStringLiteral("PgDown");
    });
    showActive(f.control.get());
    f.engine.start();
    // 300 - 100 leaves 200, a value that gives away a show key that fired by mistake: a reset
    // would bring back 300, and plus or minus a minute would give 260 or 140.
    f.engine.addSeconds(-100);
    const QList<QSpinBox *> fields = f.control->findChildren<QSpinBox *>();
    QSpinBox *field = fields.value(secondsField ? 1 : 0);
    field->setFocus();

    press(f.control.get(), Qt::Key(key));
    QCOMPARE(field->value(), value);
    QCOMPARE(f.engine.remaining(), 200);
    QVERIFY(f.engine.isRunning());
    QVERIFY(!f.output->isVisible());
}

void TestShowKeys::stepKeysElsewhereStayShowKeys()
{
    ControlFixture f;
    showActive(f.control.get());
    // A button has the focus here, so the step keys are free to act on the show: one Up takes 300
    // to 360 and two Downs bring it to 240.
    f.button(QStringLiteral("Set"))->setFocus();
    press(f.control.get(), Qt::Key_Up);
    QCOMPARE(f.engine.remaining(), 360);
    press(f.control.get(), Qt::Key_Down);
    press(f.control.get(), Qt::Key_Down);
    QCOMPARE(f.engine.remaining(), 240);
}

void TestShowKeys::fieldLetsGoOnceUsed_data()
{
    using Act = std::function<void(ControlFixture &)>;
    QTest::addColumn<bool>("inMinutes");
    // The action is a column of its own, a function the test calls with its fixture. The next
    // column is what must be left in the message field; rows that work in the minutes field never
    // type there, so they expect it empty.
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("message");

    const auto click = [](const QString &text) {
        // The text is captured by value because the function is kept in the data table and called
        // long after click() has returned.
        return Act(
            [text](ControlFixture &f) { QTest::mouseClick(f.button(text), Qt::LeftButton); });
    };
    const Act returnKey = [](ControlFixture &f) { press(f.control.get(), Qt::Key_Return); };
    const Act escape = [](ControlFixture &f) { press(f.control.get(), Qt::Key_Escape); };
    const Act clickTime = [](ControlFixture &f) {
        QTest::mouseClick(f.named<QWidget>("timerPreview"), Qt::LeftButton);
    };
    const Act preset = [](ControlFixture &f) {
        // Clicks the second preset, so the strip needs at least two. visualItemRect() is in
        // viewport coordinates, which is why the click goes to the viewport and not to the list.
        auto *strip = f.named<QListWidget>("presetList");
        const QRect item = strip->visualItemRect(strip->item(1));
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    };

    QTest::newRow("Return in the message") << false << returnKey << "Hi";
    QTest::newRow("Push") << false << click(QStringLiteral("Push")) << "Hi";
    QTest::newRow("Clear") << false << click(QStringLiteral("Clear")) << "";
    QTest::newRow("preset") << false << preset << "Hi";
    QTest::newRow("Return in minutes") << true << returnKey << "";
    QTest::newRow("Set") << true << click(QStringLiteral("Set")) << "";
    // Leaving without doing anything keeps the draft as it was.
    QTest::newRow("Escape in the message") << false << escape << "Hi";
    QTest::newRow("Escape in minutes") << true << escape << "";
    QTest::newRow("a click on the time, from the message") << false << clickTime << "Hi";
    QTest::newRow("a click on the time, from minutes") << true << clickTime << "";
}

void TestShowKeys::fieldLetsGoOnceUsed()
{
    using Act = std::function<void(ControlFixture &)>;
    QFETCH(bool, inMinutes);
    QFETCH(Act, act);
    QFETCH(QString, message);

    ControlFixture f;
    showActive(f.control.get());
    // Takes the first line edit found, which has to be the message field: spin boxes contain line
    // edits of their own.
    auto *edit = f.control->findChild<QLineEdit *>();
    if (inMinutes) {
        f.control->findChild<QSpinBox *>()->setFocus();
    } else {
        edit->setFocus();
        type(f.control.get(), QStringLiteral("Hi"));
    }

    act(f);
    QVERIFY2(!inField(QApplication::focusWidget()),
             QApplication::focusWidget()->metaObject()->className());

    // Space and R show that the focus is truly gone: they must start and reset the countdown. Had
    // the message field kept them, the timer would not react and the text would read "Hi r".
    press(f.control.get(), Qt::Key_Space);
    QVERIFY(f.engine.isRunning());
    press(f.control.get(), Qt::Key_R);
    QVERIFY(!f.engine.isRunning());
    QCOMPARE(edit->text(), message);
}

// The operator is typing: the field keeps Space, R and O.
void TestShowKeys::typingKeepsTheKeys()
{
    ControlFixture f;
    showActive(f.control.get());
    auto *edit = f.control->findChild<QLineEdit *>();
    edit->setFocus();
    type(f.control.get(), QStringLiteral("Hi ro"));
    QCOMPARE(edit->text(), QStringLiteral("Hi ro"));
    QVERIFY(!f.engine.isRunning());
    QVERIFY(!f.output->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestShowKeys::dialogsPassShowKeys_data()
{
    // Opens a dialog with a click and returns what the keys did inside it.
    using Open = std::function<Seen(ControlFixture &)>;
    QTest::addColumn<Open>("open");

    // Each row sets up its handler before the dialog is opened, since the opening call does not
    // return until the dialog closes. The handler takes its snapshot while the dialog is up and
    // then rejects it.
    QTest::newRow("settings") << Open([](ControlFixture &f) {
        Seen inside;
        answerNextModal<SettingsDialog>([&f, &inside](SettingsDialog *d) {
            press(d, Qt::Key_Up);
            inside = seen(f, d);
            d->reject();
        });
        QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);
        return inside;
    });
    QTest::newRow("About card") << Open([](ControlFixture &f) {
        Seen inside;
        answerNextModal<AboutDialog>([&f, &inside](AboutDialog *d) {
            press(d, Qt::Key_Up);
            inside = seen(f, d);
            d->reject();
        });
        QTest::mouseClick(f.named<QPushButton>("appTitle"), Qt::LeftButton);
        return inside;
    });
    QTest::newRow("colour picker") << Open([](ControlFixture &f) {
        Seen inside;
        answerNextModal<SettingsDialog>([&f, &inside](SettingsDialog *d) {
            // Two dialogs deep: the outer handler registers the inner one before it clicks the
            // colour button. The picker is closed first, then that click returns and the settings
            // dialog can be closed.
            answerNextModal<QColorDialog>([&f, &inside](QColorDialog *picker) {
                press(picker, Qt::Key_Up);
                inside = seen(f, picker);
                picker->reject();
            });
            click(colorButton(d, "Clock"));
            d->reject();
        });
        QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);
        return inside;
    });
    QTest::newRow("file picker") << Open([](ControlFixture &f) {
        Seen inside;
        answerNextModal<QFileDialog>([&f, &inside](QFileDialog *picker) {
            press(picker, Qt::Key_Up);
            inside = seen(f, picker);
            picker->reject();
        });
        QTest::mouseClick(f.button(QStringLiteral("Browse\u2026")), Qt::LeftButton);
        return inside;
    });
    QTest::newRow("message box") << Open(upInMessageBox);
}

void TestShowKeys::dialogsPassShowKeys()
{
    using Open = std::function<Seen(ControlFixture &)>;
    QFETCH(Open, open);

    ControlFixture f;
    showActive(f.control.get());
    const Seen inside = open(f);
    QVERIFY(!QApplication::activeModalWidget());
    // 300 plus one minute, exactly once: 420 would mean that a single press had been handled
    // twice.
    QCOMPARE(inside.remaining, 360);
    QVERIFY(inside.dialogOpen);
}

// Space on a focused button runs the show key and presses nothing; Return
// still presses the button.
void TestShowKeys::focusedDialogButtonIsNotPressed()
{
    ControlFixture f;
    showActive(f.control.get());
    Seen afterSpace;
    // Starts out as the failing answer, like the -1 below it, so a handler that never runs cannot
    // pass.
    bool openAfterReturn = true;
    int result = -1;
    answerNextModal<SettingsDialog>([&](SettingsDialog *d) {
        standardButton(d, QDialogButtonBox::Cancel)->setFocus();
        press(d, Qt::Key_Space);
        afterSpace = seen(f, d);
        press(d, Qt::Key_Return);
        openAfterReturn = d->isVisible();
        result = d->result();
        if (d->isVisible())
            d->reject();
    });
    QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);

    QVERIFY(afterSpace.running);
    QVERIFY(afterSpace.dialogOpen);
    QVERIFY(!openAfterReturn);
    QCOMPARE(result, int(QDialog::Rejected));
}

// Two actions on one key: neither fires, in the control window or under a
// dialog, and the dialog keeps the press to itself.
void TestShowKeys::sharedKeyStaysSilent()
{
    // Start/pause is given the key of plus one minute, which is Up, so that one press matches two
    // actions. Either one firing would show: the time would be 360 or the timer would run.
    ControlFixture f([](AppSettings &s) { s.shortcutStartPause = s.shortcutPlusMin; });
    showActive(f.control.get());
    press(f.control.get(), Qt::Key_Up);
    QCOMPARE(f.engine.remaining(), 300);
    QVERIFY(!f.engine.isRunning());

    const Seen inside = upInMessageBox(f);
    QVERIFY(inside.dialogOpen);
    QCOMPARE(inside.remaining, 300);
    QVERIFY(!inside.running);
}

// A number field and a capturing shortcut row keep the keys they take.
void TestShowKeys::dialogFieldsKeepTheirKeys()
{
    ControlFixture f;
    showActive(f.control.get());
    int warning = -1;
    Seen afterStep;
    Seen afterCapture;
    answerNextModal<SettingsDialog>([&](SettingsDialog *d) {
        // The tab has to be in front first, because a widget on a hidden page cannot receive the
        // keyboard focus.
        d->findChild<QTabWidget *>()->setCurrentIndex(TimerTab);
        QSpinBox *spin = timerSpin(d, Warning);
        spin->setFocus();
        press(d, Qt::Key_Up);
        warning = spin->value();
        afterStep = seen(f, d);

        // Row 1 is the reset action, as the saved `shortcutReset` shows. The click starts the
        // capture, and the Space that follows is taken as the new key instead of starting the
        // countdown.
        click(qobject_cast<QPushButton *>(shortcutCell(d, 1, SetKeyColumn)));
        press(d, Qt::Key_Space);
        afterCapture = seen(f, d);
        click(standardButton(d, QDialogButtonBox::Ok));
    });
    QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);

    QCOMPARE(warning, 61);
    QCOMPARE(afterStep.remaining, 300);
    QVERIFY(!afterCapture.running);
    QCOMPARE(f.settings.shortcutReset, QStringLiteral("Space"));
    QCOMPARE(f.settings.warningThreshold, 61);
}

// The update announcement opens by itself and takes the focus; a keypad's
// Space must start the countdown, not press "Download".
void TestShowKeys::announcementPassesSpace()
{
    ControlFixture f;
    showActive(f.control.get());
    // The route and the recorder are in place before the updater is made, so its request goes to
    // the local server and a link opened by mistake is recorded for the last check.
    const UpdateRoute route(server.proxy(), server.clientConfiguration());
    const UrlRecorder browser(
        QStringList{QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")});
    const QJsonObject release{
        {QStringLiteral("version"), QStringLiteral("9.0.0")},
        {QStringLiteral("downloadUrl"), QStringLiteral("https://quillmark.example/d")},
        {QStringLiteral("releaseNotes"), QString()}};
    server.respond(200, QJsonDocument(QJsonObject{{QStringLiteral("tessarin"), release}}).toJson());

    Seen afterStart;
    Seen afterPause;
    answerNextModal<QMessageBox>([&](QMessageBox *box) {
        QPushButton *download = buttonIn(box, QStringLiteral("Download"));
        download->setFocus();
        press(box, Qt::Key_Space);
        afterStart = seen(f, box);
        press(box, Qt::Key_Space);
        afterPause = seen(f, box);
        QTest::mouseClick(buttonIn(box, QStringLiteral("Later")), Qt::LeftButton);
    });
    // The QPointer turns null when the updater deletes itself, and that is the sign the wait below
    // looks for. The box is answered by the handler during that wait.
    QPointer<Updater> updater = new Updater; // deletes itself after its answer
    updater->checkForUpdates(true);
    QTRY_VERIFY_WITH_TIMEOUT(updater.isNull(), 10000);

    QVERIFY(afterStart.running);
    QVERIFY(afterStart.dialogOpen);
    QVERIFY(!afterPause.running);
    QVERIFY(afterPause.dialogOpen);
    QCOMPARE(browser.opened, QList<QUrl>());
}

void TestShowKeys::keypadKeys_data()
{
    QTest::addColumn<QString>("binding");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("fires");

    QTest::newRow("main-block 1, main-block press") << "1" << false << true;
    // The rule is not symmetric: a plain 1 accepts the key from either block, while Num+1 accepts
    // the keypad alone.
    QTest::newRow("main-block 1, keypad press") << "1" << true << true;
    QTest::newRow("keypad 1, main-block press") << "Num+1" << false << false;
    QTest::newRow("keypad 1, keypad press") << "Num+1" << true << true;
}

// The same rule in the control window and while the About card is open.
void TestShowKeys::keypadKeys()
{
    QFETCH(QString, binding);
    QFETCH(bool, keypad);
    QFETCH(bool, fires);

    ControlFixture f([&binding](AppSettings &s) { s.shortcutPlusMin = binding; });
    showActive(f.control.get());
    // Both blocks send the same key code, Key_1; the keypad modifier is the one thing that tells
    // them apart.
    const Qt::KeyboardModifiers modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    press(f.control.get(), Qt::Key_1, modifiers);
    QCOMPARE(f.engine.remaining(), fires ? 360 : 300);

    Seen inside;
    answerNextModal<AboutDialog>([&](AboutDialog *d) {
        press(d, Qt::Key_1, modifiers);
        inside = seen(f, d);
        d->reject();
    });
    QTest::mouseClick(f.named<QPushButton>("appTitle"), Qt::LeftButton);
    // The second press adds to the first: 300, 360, then 420 when the binding fires, and 300
    // throughout when it does not.
    QCOMPARE(inside.remaining, fires ? 420 : 300);
}

void TestShowKeys::presetKeysFollowTheStrip_data()
{
    QTest::addColumn<QList<int>>("presets");
    QTest::addColumn<bool>("reorder"); // the strip's last preset dragged to the front
    QTest::addColumn<QList<int>>("strip");

    QTest::newRow("no presets") << QList<int>{} << false << QList<int>{};
    QTest::newRow("one preset") << QList<int>{90} << false << QList<int>{90};
    QTest::newRow("four presets") << QList<int>{60, 120, 240, 480} << false
                                  << QList<int>{60, 120, 240, 480};
    QTest::newRow("eight presets") << QList<int>{10, 20, 30, 40, 50, 70, 80, 90} << false
                                   << QList<int>{10, 20, 30, 40, 50, 70, 80, 90};
    QTest::newRow("nine presets") << QList<int>{10, 20, 30, 40, 50, 70, 80, 90, 100} << false
                                  << QList<int>{10, 20, 30, 40, 50, 70, 80, 90, 100};
    // The last preset, 480, goes to the front and the others move down one, so the first key must
    // now set 480.
    QTest::newRow("four presets, reordered in the strip")
        << QList<int>{60, 120, 240, 480} << true << QList<int>{480, 60, 120, 240};
}

// Preset 1 to Preset 9 set the strip's presets in its order; a key past the
// last preset leaves the time alone.
void TestShowKeys::presetKeysFollowTheStrip()
{
    QFETCH(QList<int>, presets);
    QFETCH(bool, reorder);
    QFETCH(QList<int>, strip);

    ShowKeyBindings keys;
    // Binds preset1 to preset9 to Ctrl+1 to Ctrl+9. They are saved before the fixture is made, so
    // that the control window can find them when it is built.
    for (int n = 1; n <= 9; ++n)
        keys.setKey(QStringLiteral("preset%1").arg(n), QStringLiteral("Ctrl+%1").arg(n));
    QVERIFY(keys.save());
    ControlFixture f([&presets](AppSettings &s) {
        s.presets = presets;
        // 1234 seconds, shown as 20 minutes 34, is in none of the preset lists, so a key that has
        // no preset to set can be seen to have changed nothing.
        s.defaultDuration = 1234;
    });
    showActive(f.control.get());
    if (reorder) {
        auto *list = f.named<QListWidget>("presetList");
        QVERIFY(list->model()->moveRow(QModelIndex(), list->count() - 1, QModelIndex(), 0));
    }
    // Dragging in the strip has to reach the settings, not just the view; without a reorder this
    // checks that the presets arrived as given.
    QCOMPARE(f.settings.presets, strip);
    const QList<QSpinBox *> fields = f.control->findChildren<QSpinBox *>();

    int expected = 1234;
    for (int n = 1; n <= 9; ++n) {
        press(f.control.get(), Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
        // Past the end `expected` stays as it was: with the strip 480, 60, 120, 240, key 4 sets
        // 240 and keys 5 to 9 must leave it at 240.
        if (n <= strip.size())
            expected = strip.at(n - 1);
        const QString row = QStringLiteral("Preset %1").arg(n);
        QVERIFY2(f.engine.duration() == expected, qPrintable(row));
        QVERIFY2(f.engine.remaining() == expected, qPrintable(row));
        QVERIFY2(fields.at(0)->value() * 60 + fields.at(1)->value() == expected, qPrintable(row));
    }
    QVERIFY(!f.engine.isRunning());

    // The same keys while a message box has the keyboard.
    int inside = -1;
    answerNextModal<QMessageBox>([&](QMessageBox *box) {
        press(box, Qt::Key_1, Qt::ControlModifier);
        inside = f.engine.duration();
        box->reject();
    });
    QMessageBox::information(f.control.get(), QStringLiteral("Tessarin"),
                             QStringLiteral("A message"));
    // Key 1 brings the first preset back from whatever the loop ended on; with no presets the time
    // stays at 1234.
    QCOMPARE(inside, strip.isEmpty() ? expected : strip.first());
}

TESSARIN_TEST_MAIN(TestShowKeys)
#include "tst_showkeys.moc"
