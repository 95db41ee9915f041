#pragma once

#include "fakeremotetarget.h"
#include "rawsocket.h"
#include "remoteclient.h"
#include "remotehttpserver.h"
#include "remoteservice.h"
#include "testsupportcore.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>

// The remote service on 127.0.0.1 over a fake target, with both keys, for
// the tests of who may do what: a client, raw requests and WebSockets.

// One answer to a raw request, as the server wrote it.
struct RawAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        const QList<QByteArray> lines = head.split('\n');
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
    QString error() const
    {
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toString();
    }
};

class RemoteKeysFixture
{
protected:
    void setUp()
    {
        TestSupport::clearStore();
        target = std::make_unique<FakeRemoteTarget>();
        target->current.seconds = 300;
        target->current.text = QStringLiteral("05:00");
        service = std::make_unique<RemoteService>(target.get());
        settings = RemoteSettings();
        settings.enabled = true;
        settings.port = 0;
        settings.ensureKey();
        settings.ensureViewKey();
        service->apply(settings);
        QVERIFY(!service->httpPorts().isEmpty());
        client = std::make_unique<RemoteClient>();
        client->port = service->httpPorts().constFirst();
        client->key = settings.key;
    }

    void tearDown()
    {
        client.reset();
        service.reset(); // before the target it drives
        target.reset();
    }

    // Sends one request and reads the answer until the server closes.
    RawAnswer raw(const QByteArray &method, const QByteArray &path, const QByteArray &headers) const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, client->port);
        if (!socket.waitForConnected(2000))
            return RawAnswer();
        socket.write(method + ' ' + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n");
        const QByteArray answer = readUntilClosed(socket);
        RawAnswer result;
        const qsizetype end = answer.indexOf("\r\n\r\n");
        result.head = answer.left(end);
        result.body = end < 0 ? QByteArray() : answer.mid(end + 4);
        result.status = answer.mid(9, 3).toInt();
        return result;
    }

    // A WebSocket to the service; what it receives goes to `received`.
    std::unique_ptr<QWebSocket> openWebSocket(QStringList *received, const QString &key,
                                              const QString &origin = QString()) const
    {
        auto socket = std::make_unique<QWebSocket>(origin);
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, socket.get(),
                         [received](const QString &text) { received->append(text); });
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(client->port));
        url.setQuery(QStringLiteral("key=") + key);
        socket->open(url);
        return socket;
    }

    std::unique_ptr<FakeRemoteTarget> target;
    std::unique_ptr<RemoteService> service;
    std::unique_ptr<RemoteClient> client;
    RemoteSettings settings;
};
