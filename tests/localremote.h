#pragma once

#include "fakeremotetarget.h"
#include "remoteservice.h"
#include "remotesettings.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The remote service on a free port of 127.0.0.1 over a fake target that
// shows 05:00, for the tests that talk to the server over raw sockets.
// start() in a test's init(), stop() in its cleanup().
class LocalRemote
{
protected:
    void start(QObject *owner)
    {
        target = new FakeRemoteTarget(owner);
        target->current.seconds = 300;
        target->current.text = QStringLiteral("05:00");
        service = new RemoteService(target, owner);
        RemoteSettings settings;
        settings.enabled = true;
        settings.port = 0;
        settings.ensureKey();
        service->apply(settings);
        QVERIFY(!service->httpPorts().isEmpty());
        port = service->httpPorts().constFirst();
        key = settings.key;
    }

    void stop()
    {
        delete service;
        delete target;
    }

    QByteArray keyHeader() const { return "Authorization: Bearer " + key.toUtf8() + "\r\n"; }

    std::unique_ptr<QTcpSocket> connectRaw() const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(2000))
            qWarning("no connection to port %d", port);
        return socket;
    }

    FakeRemoteTarget *target = nullptr;
    RemoteService *service = nullptr;
    quint16 port = 0;
    QString key;
};
