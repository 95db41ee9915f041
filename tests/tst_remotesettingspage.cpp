/*
 * Works the remote control page of the settings dialog as an operator would, and compares what it
 * shows with the stored settings and with the running service. The dialog is modal, so
 * whileDialogOpen() must be called before openSettings: it queues the clicks, and openSettings
 * returns once they have closed the dialog. The shown... helpers read the widgets and the
 * stored... helpers load the settings anew, which keeps apart what is merely displayed and what
 * was saved. Two tests use the page without a dialog through load() and store(), and one starts
 * the program on an older store and asks it over HTTP.
 */
#include "appstartup.h"
#include "controlfixture.h"
#include "fontwarmup.h"
#include "liveremote.h"
#include "remoteclient.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "remotesettingspage.h"
#include "settingsdialog.h"
#include "testsupport.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

namespace {

// Listening without a port number lets the system choose one. The probe is closed on return, which
// frees the number for the service.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Runs `edit` on the settings dialog once it is open, then closes it with
// the named button ("OK" or "Cancel").
void whileDialogOpen(const std::function<void(SettingsDialog *)> &edit, const QString &closeWith)
{
    // The call has to wait until the dialog's own event loop runs. `edit` and `closeWith` are
    // captured by value, since the arguments are gone by then.
    QTimer::singleShot(0, qApp, [edit, closeWith] {
        auto *dialog = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget());
        // A failed check in here leaves the lambda and not the test function, which goes on and is
        // still reported as failed.
        QVERIFY(dialog);
        edit(dialog);
        const auto buttons = dialog->findChild<QDialogButtonBox *>()->buttons();
        for (QAbstractButton *button : buttons) {
            // Button texts may hold an & that marks the shortcut key, so "&OK" has to be found as
            // "OK".
            if (button->text().remove(QLatin1Char('&')) == closeWith)
                button->click();
        }
        // If no button had the name, the dialog would stay open and openSettings would never
        // return.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The text has to match in full, so "Copy" does not find "Copy Web View Link". The first match
// wins, and without one the result is null, which the callers do not expect.
QAbstractButton *buttonOn(QWidget *root, const QString &text)
{
    const auto buttons = root->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QString shownKey(QWidget *root)
{
    return root->findChild<QLineEdit *>(QStringLiteral("remoteKey"))->text();
}

QString shownViewKey(QWidget *root)
{
    return root->findChild<QLineEdit *>(QStringLiteral("remoteViewKey"))->text();
}

// Reads the store each time, so a key that is only shown in the dialog does not appear here.
QString storedKey()
{
    RemoteSettings settings;
    settings.load();
    return settings.key;
}

QString storedViewKey()
{
    RemoteSettings settings;
    settings.load();
    return settings.viewKey;
}

// The key in the link the named button puts on the clipboard, if the link
// leads to `path` on `port`.
QString copiedLinkKey(QWidget *page, const QString &button, const QString &path, int port)
{
    buttonOn(page, button)->click();
    const QUrl link(QApplication::clipboard()->text());
    // An empty key makes the caller's comparison fail, so a wrong port or page is noticed along
    // with a wrong key.
    if (link.port() != port || link.path() != path)
        return QString();
    return QUrlQuery(link).queryItemValue(QStringLiteral("key"));
}

} // namespace

// The Remote tab from the operator's side: the key, OK and Cancel, and what
// the running service reports.
class TestRemoteSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearStore(); }

    void enablingMakesKeyAndOkApplies();
    void cancelKeepsTheRunningService();
    void pageKeepsOtherFields();
    void startWithAStoreFromBeforeViewKeys();
    void pageGivesAnOldRecordAViewKey();
};

void TestRemoteSettingsPage::enablingMakesKeyAndOkApplies()
{
    ControlFixture f;
    // The service is given the target's address. Declared in this order, the service is destroyed
    // first.
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    RemoteService service(&target);
    f.control->setRemoteService(&service);
    // A number known beforehand, as the status text and the links are compared with it.
    const quint16 port = freePort();

    whileDialogOpen(
        [port](SettingsDialog *dialog) {
            auto *page = dialog->findChild<RemoteSettingsPage *>();
            QVERIFY(page);
            QVERIFY(shownKey(page).isEmpty()); // no key until it is needed
            QVERIFY(shownViewKey(page).isEmpty());
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("remoteStatus"))->text(),
                     QStringLiteral("Remote control is off."));
            QVERIFY(!buttonOn(page, QStringLiteral("Copy Web View Link"))->isEnabled());
            QVERIFY(!buttonOn(page, QStringLiteral("Copy Operator Link"))->isEnabled());
            // The click alone makes both keys; they are shown at once but not stored before OK.
            buttonOn(page, QStringLiteral("Enable remote control"))->click();
            QVERIFY(RemoteSettings::isValidKey(shownKey(page)));
            QVERIFY(RemoteSettings::isValidKey(shownViewKey(page)));
            QVERIFY(shownViewKey(page) != shownKey(page));
            page->findChild<QSpinBox *>()->setValue(port);
        },
        QStringLiteral("OK"));
    // Returns after the dialog is closed, so the checks below see the finished result.
    QVERIFY(f.invoke("openSettings"));

    // OK saved both keys and the service listens with them.
    const QString key = storedKey();
    const QString viewKey = storedViewKey();
    QVERIFY(RemoteSettings::isValidKey(key));
    QVERIFY(RemoteSettings::isValidKey(viewKey));
    // The service has taken the new settings without a restart.
    QCOMPARE(service.httpPorts().value(0), port);
    QVERIFY(service.httpStatus().contains(
        QStringLiteral("Listening on http://127.0.0.1:%1").arg(port)));

    // Opened again: the status, the links, new keys that only OK keeps.
    QString webViewLinkKey;
    // Filled in by the lambda and checked after the dialog has closed. If the lambda never ran,
    // they would stay empty or false and the checks would fail.
    QString operatorLinkKey;
    bool keyCopied = false;
    bool viewKeyCopied = false;
    bool newKeyDiffers = false;
    bool newViewKeyDiffers = false;
    // Capturing by reference is sound because the lambda runs inside the openSettings call below,
    // while these variables still exist.
    whileDialogOpen(
        [&, port](SettingsDialog *dialog) {
            auto *page = dialog->findChild<RemoteSettingsPage *>();
            const QString status =
                page->findChild<QLabel *>(QStringLiteral("remoteStatus"))->text();
            QVERIFY(status.contains(QStringLiteral("Listening on http://127.0.0.1:%1").arg(port)));
            webViewLinkKey = copiedLinkKey(page, QStringLiteral("Copy Web View Link"),
                                           QStringLiteral("/"), port);
            operatorLinkKey = copiedLinkKey(page, QStringLiteral("Copy Operator Link"),
                                            QStringLiteral("/operator"), port);
            buttonOn(page, QStringLiteral("Copy"))->click();
            keyCopied = QApplication::clipboard()->text() == key;
            // The buttons of the view key are looked up by object name, as the search by text
            // would stop at the first "Copy".
            page->findChild<QPushButton *>(QStringLiteral("copyViewKeyBtn"))->click();
            viewKeyCopied = QApplication::clipboard()->text() == viewKey;
            buttonOn(page, QStringLiteral("New Key"))->click();
            // A new control key must leave the view key alone; otherwise links given to viewers
            // would break with it.
            newKeyDiffers = RemoteSettings::isValidKey(shownKey(page)) && shownKey(page) != key &&
                            shownViewKey(page) == viewKey;
            page->findChild<QPushButton *>(QStringLiteral("newViewKeyBtn"))->click();
            newViewKeyDiffers =
                RemoteSettings::isValidKey(shownViewKey(page)) && shownViewKey(page) != viewKey;
        },
        QStringLiteral("Cancel"));
    QVERIFY(f.invoke("openSettings"));
    // The web view link carries the key that may only read. With the two mixed up, every viewer
    // could control the show.
    QCOMPARE(webViewLinkKey, viewKey);
    QCOMPARE(operatorLinkKey, key);
    QVERIFY(keyCopied);
    QVERIFY(viewKeyCopied);
    QVERIFY(newKeyDiffers);
    QVERIFY(newViewKeyDiffers);
    QVERIFY(storedKey() == key); // Cancel kept the old keys
    QVERIFY(storedViewKey() == viewKey);
}

void TestRemoteSettingsPage::cancelKeepsTheRunningService()
{
    ControlFixture f;
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    RemoteService service(&target);
    f.control->setRemoteService(&service);

    whileDialogOpen(
        [](SettingsDialog *dialog) {
            buttonOn(dialog, QStringLiteral("Enable remote control"))->click();
        },
        QStringLiteral("Cancel"));
    QVERIFY(f.invoke("openSettings"));
    QVERIFY(service.httpPorts().isEmpty());
    // The entry must be absent, not just false: Cancel writes nothing.
    QVERIFY(!TestSupport::store().contains(QStringLiteral("remote/enabled")));
    QVERIFY(storedKey().isEmpty());
}

void TestRemoteSettingsPage::pageKeepsOtherFields()
{
    RemoteSettings stored;
    // None of these values is the page's to change here, so they have to come back as they went
    // in.
    stored.oscEnabled = true;
    stored.oscPort = 9000;
    stored.oscAllowed = {QStringLiteral("192.0.2.1")};
    stored.port = 5000;
    stored.listenAll = true;

    RemoteSettingsPage page;
    page.load(stored);
    RemoteSettings out;
    // `out` starts as a fresh record. The page must have kept the values from load(), or saving
    // would reset the OSC settings.
    QVERIFY(page.store(out));
    QCOMPARE(out.port, 5000);
    QVERIFY(out.listenAll);
    QVERIFY(!out.enabled);
    QVERIFY(out.oscEnabled);
    QCOMPARE(out.oscPort, 9000);
    QCOMPARE(out.oscAllowed, stored.oscAllowed);
}

// Remote control switched on before there were view keys: the store holds
// one key. The program starts with it as the key that controls, and gives
// the web view a key of its own.
void TestRemoteSettingsPage::startWithAStoreFromBeforeViewKeys()
{
    const QString oldKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    const quint16 port = freePort();
    QSettings &store = TestSupport::store();
    store.setValue(QStringLiteral("remote/enabled"), true);
    // A fixed port and not 0, because the test has no service object to ask for the real one.
    store.setValue(QStringLiteral("remote/port"), port);
    store.setValue(QStringLiteral("remote/key"), oldKey);
    store.sync();

    FontWarmup fonts;
    // Has to live until the end of the test, as the requests below are answered by what it
    // started. The fonts are made first and so outlive it.
    const AppStartup startup(fonts, {});
    QCOMPARE(storedKey(), oldKey);
    // Read from the store, so the new key was saved at the start and stays the same next time.
    const QString viewKey = storedViewKey();
    QVERIFY(RemoteSettings::isValidKey(viewKey));
    QVERIFY(viewKey != oldKey);

    RemoteClient client;
    client.port = port;
    client.key = oldKey;
    QCOMPARE(client.post(QStringLiteral("/api/pause")).status, 200);
    client.key = viewKey;
    QCOMPARE(client.send("GET", QStringLiteral("/api/state")).status, 200);
    QCOMPARE(client.post(QStringLiteral("/api/start")).status, 403);
}

void TestRemoteSettingsPage::pageGivesAnOldRecordAViewKey()
{
    RemoteSettings old;
    old.enabled = true;
    // Makes the control key alone, which gives the record its older form.
    old.ensureKey();
    RemoteSettingsPage page;
    page.load(old);
    QCOMPARE(shownKey(&page), old.key);
    QVERIFY(RemoteSettings::isValidKey(shownViewKey(&page)));
    RemoteSettings out;
    QVERIFY(page.store(out));
    QCOMPARE(out.key, old.key);
    // What is stored is the key on display and not another one made on the way.
    QCOMPARE(out.viewKey, shownViewKey(&page));

    // Switched off, it makes no key at all.
    RemoteSettings off;
    // The same page is loaded again, so the keys from the first record must not stay in its
    // fields.
    page.load(off);
    QVERIFY(shownKey(&page).isEmpty());
    QVERIFY(shownViewKey(&page).isEmpty());
}

TESSARIN_TEST_MAIN(TestRemoteSettingsPage)
#include "tst_remotesettingspage.moc"
