#include "appsettings.h"
#include "fakeremotetarget.h"
#include "oscendpoint.h"
#include "oscpeer.h"
#include "oscsettingsbox.h"
#include "remoteservice.h"
#include "settingsdialog.h"
#include "testsupport.h"

#include <QLabel>

#include <QUdpSocket>

namespace {

// A UDP port on loopback that was free a moment ago.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

RemoteSettings oscOn(quint16 port)
{
    RemoteSettings settings;
    settings.oscEnabled = true;
    settings.oscPort = port;
    return settings;
}

} // namespace

// The service's OSC side: the settings open, move and close the endpoint,
// and the status line says what happened.
class TestOscService : public QObject
{
    Q_OBJECT

private slots:
    void enabledReceives();
    void busyPortIsAStatusLine();
    void changesReopenOrClose();
    void feedbackHostNotFoundIsShown();
    void remoteTabShowsStatus();
};

void TestOscService::enabledReceives()
{
    FakeRemoteTarget target;
    RemoteService service(&target);
    QSignalSpy status(&service, &RemoteService::statusChanged);
    const quint16 port = freePort();
    service.apply(oscOn(port));
    QCOMPARE(service.oscStatus(), QStringLiteral("Receiving OSC on UDP port %1").arg(port));
    QCOMPARE(status.count(), 1);

    OscPeer peer;
    peer.send(port, "/tessarin/set", {300});
    peer.send(port, "/tessarin/start");
    QTRY_COMPARE(target.calls, (QStringList{"set 300", "start"}));
}

void TestOscService::busyPortIsAStatusLine()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    FakeRemoteTarget target;
    RemoteService service(&target);
    service.apply(oscOn(holder.localPort()));
    QCOMPARE(service.oscStatus(), QStringLiteral("Port %1 is in use").arg(holder.localPort()));
    QVERIFY(!service.oscEndpoint()->isListening());

    // Once the port is free, applying again listens.
    holder.close();
    service.apply(oscOn(holder.localPort()));
    QVERIFY(service.oscEndpoint()->isListening());
}

void TestOscService::changesReopenOrClose()
{
    FakeRemoteTarget target;
    RemoteService service(&target);
    RemoteSettings settings = oscOn(freePort());
    service.apply(settings);

    // Feedback alone changes without closing the socket.
    OscPeer desk;
    settings.oscFeedbackHost = QStringLiteral("127.0.0.1");
    settings.oscFeedbackPort = desk.port();
    service.apply(settings);
    QTRY_COMPARE(desk.received().size(), 5);

    // A new port moves the endpoint there; the old one is free again.
    const quint16 old = quint16(settings.oscPort);
    settings.oscPort = freePort();
    service.apply(settings);
    QCOMPARE(service.oscEndpoint()->port(), quint16(settings.oscPort));
    QUdpSocket taker;
    QVERIFY(taker.bind(QHostAddress::LocalHost, old));

    // An allow list that lacks this computer keeps it out.
    settings.oscLocalOnly = false;
    settings.oscAllowed = {QStringLiteral("192.0.2.1")};
    settings.oscPort = freePort();
    service.apply(settings);
    QVERIFY(service.oscEndpoint()->isListening());

    settings.oscEnabled = false;
    service.apply(settings);
    QVERIFY(!service.oscEndpoint()->isListening());
    QVERIFY(service.oscStatus().isEmpty());
}

// The Remote tab's OSC group follows what the service reports.
// A feedback name that does not resolve is said, and looked up again each
// time the settings are applied; one that does clears the line.
void TestOscService::feedbackHostNotFoundIsShown()
{
    FakeRemoteTarget target;
    RemoteService service(&target);
    const quint16 port = freePort();
    RemoteSettings settings = oscOn(port);
    settings.oscFeedbackHost = QStringLiteral("stage-desk.invalid");
    settings.oscFeedbackPort = 9001;
    const QString receiving = QStringLiteral("Receiving OSC on UDP port %1").arg(port);
    const QString notFound =
        receiving + QStringLiteral("\nFeedback host stage-desk.invalid not found");

    service.apply(settings);
    QTRY_COMPARE_WITH_TIMEOUT(service.oscStatus(), notFound, 15000);

    QSignalSpy status(&service, &RemoteService::statusChanged);
    service.apply(settings);
    QCOMPARE(service.oscStatus(), receiving); // looking again
    QTRY_COMPARE_WITH_TIMEOUT(service.oscStatus(), notFound, 15000);
    QCOMPARE(status.count(), 2);

    settings.oscFeedbackHost = QStringLiteral("127.0.0.1");
    service.apply(settings);
    QCOMPARE(service.oscStatus(), receiving);
}

void TestOscService::remoteTabShowsStatus()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    FakeRemoteTarget target;
    RemoteService service(&target);
    const quint16 port = freePort();
    service.apply(oscOn(port));

    AppSettings settings;
    SettingsDialog dialog(&settings, nullptr);
    dialog.setRemoteService(&service);
    dialog.show();
    const auto statusShown = [&dialog](const QString &text) {
        const QList<QLabel *> labels =
            dialog.findChild<OscSettingsBox *>()->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
            return label->text() == text && !label->isHidden();
        });
    };
    QVERIFY(statusShown(QStringLiteral("Receiving OSC on UDP port %1").arg(port)));

    service.apply(oscOn(holder.localPort()));
    QVERIFY(statusShown(QStringLiteral("Port %1 is in use").arg(holder.localPort())));
}

TESSARIN_TEST_MAIN(TestOscService)
#include "tst_oscservice.moc"
