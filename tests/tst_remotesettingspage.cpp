#include "controlfixture.h"
#include "liveremote.h"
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
    QTimer::singleShot(0, qApp, [edit, closeWith] {
        auto *dialog = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        edit(dialog);
        const auto buttons = dialog->findChild<QDialogButtonBox *>()->buttons();
        for (QAbstractButton *button : buttons) {
            if (button->text().remove(QLatin1Char('&')) == closeWith)
                button->click();
        }
        if (dialog->isVisible())
            dialog->reject();
    });
}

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

QString storedKey()
{
    RemoteSettings settings;
    settings.load();
    return settings.key;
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
};

void TestRemoteSettingsPage::enablingMakesKeyAndOkApplies()
{
    ControlFixture f;
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    RemoteService service(&target);
    f.control->setRemoteService(&service);
    const quint16 port = freePort();

    whileDialogOpen(
        [port](SettingsDialog *dialog) {
            auto *page = dialog->findChild<RemoteSettingsPage *>();
            QVERIFY(page);
            QVERIFY(shownKey(page).isEmpty()); // no key until it is needed
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("remoteStatus"))->text(),
                     QStringLiteral("Remote control is off."));
            buttonOn(page, QStringLiteral("Enable remote control"))->click();
            QVERIFY(RemoteSettings::isValidKey(shownKey(page)));
            page->findChild<QSpinBox *>()->setValue(port);
        },
        QStringLiteral("OK"));
    QVERIFY(f.invoke("openSettings"));

    // OK saved the key and the service listens with it.
    const QString key = storedKey();
    QVERIFY(RemoteSettings::isValidKey(key));
    QCOMPARE(service.httpPorts().value(0), port);
    QVERIFY(service.httpStatus().contains(
        QStringLiteral("Listening on http://127.0.0.1:%1").arg(port)));

    // Opened again: the status, the link, a new key that only OK keeps.
    bool linkHasKey = false;
    bool keyCopied = false;
    bool newKeyDiffers = false;
    whileDialogOpen(
        [&, port](SettingsDialog *dialog) {
            auto *page = dialog->findChild<RemoteSettingsPage *>();
            const QString status =
                page->findChild<QLabel *>(QStringLiteral("remoteStatus"))->text();
            QVERIFY(status.contains(QStringLiteral("Listening on http://127.0.0.1:%1").arg(port)));
            buttonOn(page, QStringLiteral("Copy Web View Link"))->click();
            const QUrl link(QApplication::clipboard()->text());
            linkHasKey = link.port() == port && QUrlQuery(link).queryItemValue("key") == key;
            buttonOn(page, QStringLiteral("Copy"))->click();
            keyCopied = QApplication::clipboard()->text() == key;
            buttonOn(page, QStringLiteral("New Key"))->click();
            newKeyDiffers = RemoteSettings::isValidKey(shownKey(page)) && shownKey(page) != key;
        },
        QStringLiteral("Cancel"));
    QVERIFY(f.invoke("openSettings"));
    QVERIFY(linkHasKey);
    QVERIFY(keyCopied);
    QVERIFY(newKeyDiffers);
    QVERIFY(storedKey() == key); // Cancel kept the old key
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
    QVERIFY(!TestSupport::store().contains(QStringLiteral("remote/enabled")));
    QVERIFY(storedKey().isEmpty());
}

void TestRemoteSettingsPage::pageKeepsOtherFields()
{
    RemoteSettings stored;
    stored.oscEnabled = true;
    stored.oscPort = 9000;
    stored.oscAllowed = {QStringLiteral("192.0.2.1")};
    stored.port = 5000;
    stored.listenAll = true;

    RemoteSettingsPage page;
    page.load(stored);
    RemoteSettings out;
    QVERIFY(page.store(out));
    QCOMPARE(out.port, 5000);
    QVERIFY(out.listenAll);
    QVERIFY(!out.enabled);
    QVERIFY(out.oscEnabled);
    QCOMPARE(out.oscPort, 9000);
    QCOMPARE(out.oscAllowed, stored.oscAllowed);
}

TESSARIN_TEST_MAIN(TestRemoteSettingsPage)
#include "tst_remotesettingspage.moc"
