// The WebSocket side of the server: the clients, their limits and the
// state broadcast.

#include "remotehttpserver.h"

#include "boundedtcpserver.h"
#include "remotetarget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>

#include <cmath>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#endif

void RemoteHttpServer::takeWebSockets()
{
    while (hasPendingWebSocketConnections()) {
        QWebSocket *socket = nextPendingWebSocketConnection().release();
        if (!socket)
            break;
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(quint64(kMaxWebSocketMessage));
        socket->setMaxAllowedIncomingMessageSize(quint64(kMaxWebSocketMessage));
        const Upgrade upgrade = takeUpgraded(socket);
        // What a client leaves unread is bounded on its connection; one
        // whose connection is not known could not be bounded.
        if (!upgrade.tcp) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTcpSocket *const transport = upgrade.tcp;
        sockets.append(socket);
        Client &client = clients[socket];
        client.transport = transport;
        client.mayAct = upgrade.mayAct;
        SendGuard *send = SendGuard::of(transport);
        if (!send)
            send = new SendGuard(transport, clock);
        send->setClock(clock);
        send->setStallTimeout(stallMs);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onWebSocketMessage(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
            sendAnswer(socket,
                       QByteArrayLiteral(R"({"type":"error","error":"messages are JSON text"})"));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            sockets.removeOne(socket);
            clients.remove(socket);
            socket->deleteLater();
        });
        // Once the client has taken what it was sent, the newest state follows.
        connect(transport, &QTcpSocket::bytesWritten, this,
                [this, socket] { sendPending(socket); });
        sendAnswer(socket, stateMessage());
    }
}

int RemoteHttpServer::handshakesInProgress()
{
    upgraded.removeIf([](const Upgrade &upgrade) {
        return !upgrade.tcp || upgrade.tcp->state() != QAbstractSocket::ConnectedState;
    });
    return int(upgraded.size());
}

void RemoteHttpServer::setStallTimeout(int ms)
{
    stallMs = ms;
    for (BoundedTcpServer *listener : listeners())
        listener->setStallTimeout(ms);
    for (const Client &client : std::as_const(clients)) {
        if (SendGuard *send = SendGuard::of(client.transport))
            send->setStallTimeout(ms);
    }
}

void RemoteHttpServer::onWebSocketMessage(QWebSocket *socket, const QString &text)
{
    // Messages the client sent before it was closed are not answered.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    auto reply = [this, socket](const QString &error) {
        const QJsonObject message{{QStringLiteral("type"), QStringLiteral("error")},
                                  {QStringLiteral("error"), error}};
        sendAnswer(socket, QJsonDocument(message).toJson(QJsonDocument::Compact));
    };
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    if (!json.isObject()) {
        reply(QStringLiteral("a message is a JSON object"));
        return;
    }
    QVariantMap params = json.object().toVariantMap();
    const QVariant action = params.take(QStringLiteral("action"));
    if (action.typeId() != QMetaType::QString) {
        reply(QStringLiteral("missing parameter: action"));
        return;
    }
    // "time" asks for the server's steady clock, to this client alone: a
    // page estimates its offset from the round trip.
    if (action.toString() == QLatin1String("time")) {
        replyTime(socket, params.value(QStringLiteral("t")));
        return;
    }
    // "show" asks for the cue list, to this client alone.
    if (action.toString() == QLatin1String("show")) {
        const QJsonObject message{{QStringLiteral("type"), QStringLiteral("show")},
                                  {QStringLiteral("show"), target->show().toJson()}};
        sendAnswer(socket, QJsonDocument(message).toJson(QJsonDocument::Compact));
        return;
    }
    if (!clients.value(socket).mayAct) {
        reply(QString::fromLatin1(kViewOnly));
        return;
    }
    const RemoteActions::Result result = actions.run(action.toString(), params);
    if (!result.ok())
        reply(result.error);
}

void RemoteHttpServer::replyTime(QWebSocket *socket, const QVariant &sent)
{
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("time")},
                        {QStringLiteral("now"), RemoteClock::steadyMs()}};
    // The page's own send time comes back as it was, if it is a number.
    bool isNumber = false;
    const double t = sent.toDouble(&isNumber);
    if (isNumber && sent.typeId() == QMetaType::Double && std::isfinite(t))
        message.insert(QStringLiteral("t"), t);
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QByteArray RemoteHttpServer::stateMessage() const
{
    return stateMessage(target->state().toJson());
}

QByteArray RemoteHttpServer::stateMessage(const QJsonObject &state)
{
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("state")},
                              {QStringLiteral("state"), state}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

void RemoteHttpServer::broadcastState()
{
    if (sockets.isEmpty()) {
        lastBroadcast.clear();
        return;
    }
    // The timing moves on with every reading; only a change of what the
    // stage shows is news.
    QJsonObject state = target->state().toJson();
    const QJsonValue timing = state.take(RemoteState::kTimingKey);
    const QByteArray said = QJsonDocument(state).toJson(QJsonDocument::Compact);
    if (said == lastBroadcast)
        return;
    lastBroadcast = said;
    state.insert(RemoteState::kTimingKey, timing);
    const QByteArray message = stateMessage(state);
    const QByteArray frame = textFrame(message);
    // A copy: closing a stalled client takes it off the list.
    const QList<QWebSocket *> all = sockets;
    for (QWebSocket *socket : all) {
        Client &client = clients[socket];
        if (closeIfStalled(client))
            continue;
        // Latest wins: a client still busy with the last state gets only the
        // newest one, once it has taken that.
        if (unsentBytes(socket) > 0) {
            client.pending = message;
            continue;
        }
        client.pending.clear();
        sendState(socket, frame, message);
    }
}

void RemoteHttpServer::sendState(QWebSocket *socket, const QByteArray &frame,
                                 const QByteArray &payload)
{
    if (sendFrame(socket, frame, payload))
        return;
    socket->sendTextMessage(QString::fromUtf8(payload));
    // Written out at once: waiting for each socket's write notifier would
    // cost a turn of the event loop over every open socket per client.
    socket->flush();
}

void RemoteHttpServer::sendPending(QWebSocket *socket)
{
    const auto it = clients.find(socket);
    if (it == clients.end() || it->pending.isEmpty() || unsentBytes(socket) > 0)
        return;
    const QByteArray payload = std::exchange(it->pending, QByteArray());
    sendState(socket, textFrame(payload), payload);
}

qint64 RemoteHttpServer::unsentBytes(QWebSocket *socket) const
{
    const QTcpSocket *tcp = clients.value(socket).transport.data();
    return tcp ? tcp->bytesToWrite() : socket->bytesToWrite();
}

bool RemoteHttpServer::closeIfStalled(const Client &client)
{
    SendGuard *send = SendGuard::of(client.transport);
    return send && send->closeIfStalled();
}

void RemoteHttpServer::sendAnswer(QWebSocket *socket, const QByteArray &payload)
{
    SendGuard *send = SendGuard::of(clients.value(socket).transport);
    // The frame's head is at most 14 bytes.
    if (!send || !send->admit(payload.size() + 14))
        return;
    socket->sendTextMessage(QString::fromUtf8(payload));
    socket->flush();
    send->closeIfStalled(true);
}

RemoteHttpServer::Upgrade RemoteHttpServer::takeUpgraded(const QWebSocket *socket)
{
    // Not found: the client may only view, whatever its key was.
    Upgrade found;
    for (auto it = upgraded.begin(); it != upgraded.end();) {
        QTcpSocket *const tcp = it->tcp;
        const bool same = tcp && tcp->peerPort() == socket->peerPort() &&
                          tcp->localPort() == socket->localPort() &&
                          tcp->peerAddress() == socket->peerAddress();
        if (same)
            found = *it;
        // A connection gone or closed before its handshake ended goes too.
        if (!tcp || same || tcp->state() != QAbstractSocket::ConnectedState)
            it = upgraded.erase(it);
        else
            ++it;
    }
    return found;
}

QByteArray RemoteHttpServer::textFrame(const QByteArray &payload)
{
    // A server's frame is never masked: FIN + text opcode, then the length in
    // 7 bits, or 126 and 16 bits, or 127 and 64 bits, big-endian.
    QByteArray frame;
    const auto size = quint64(payload.size());
    frame.reserve(payload.size() + 10);
    frame.append(char(0x81));
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xffff) {
        frame.append(char(126));
        for (int shift = 8; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xff));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xff));
    }
    frame.append(payload);
    return frame;
}

bool RemoteHttpServer::sendFrame(QWebSocket *socket, const QByteArray &frame,
                                 const QByteArray &payload)
{
    QTcpSocket *const tcp = clients.value(socket).transport.data();
    // QWebSocket would split a larger message into several frames; whatever
    // the socket still holds must go out first, through its own buffer.
    if (!tcp || socket->state() != QAbstractSocket::ConnectedState || tcp->bytesToWrite() > 0 ||
        payload.size() > qsizetype(socket->outgoingFrameSize())) {
        return false;
    }
#ifdef Q_OS_LINUX
    // Straight to the descriptor: QTcpSocket::write() would switch the
    // socket's write notifier on and flush() off again, and with the GLib
    // event loop each switch wakes the loop with a syscall of its own, two
    // per client and change on top of the send itself.
    const ssize_t sent = ::send(int(tcp->socketDescriptor()), frame.constData(),
                                std::size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    const qsizetype done = sent > 0 ? qsizetype(sent) : 0;
#else
    const qsizetype done = 0;
#endif
    // What the kernel did not take (a full buffer, or an error the socket
    // reports itself) goes to the socket's buffer and its notifier.
    if (done < frame.size())
        tcp->write(frame.constData() + done, frame.size() - done);
    return true;
}
