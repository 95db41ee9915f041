#include "remotehttpserver.h"

#include "boundedtcpserver.h"
#include "connectionguard.h"
#include "httpanswer.h"
#include "remotetarget.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>

#include <utility>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace {

using Status = QHttpServerResponder::StatusCode;
using Method = QHttpServerRequest::Method;

const QString kApiPrefix = QStringLiteral("/api/");

// Browsers must not cache or sniff what carries the show's state, nor pass
// the page's address (it holds the key) on to anything. The answer is in the
// request's HTTP version and closes the connection when the request asked.
void reply(QTcpSocket *socket, const QByteArray &body, const QByteArray &type, Status status,
           bool close = false)
{
    ConnectionGuard *guard = ConnectionGuard::of(socket);
    const RequestFraming::Request request =
        guard ? guard->nextToAnswer() : RequestFraming::Request();
    close = close || !request.keepAlive;
    socket->write(HttpAnswer::build(
        int(status), request.minorVersion,
        {{QByteArrayLiteral("Content-Type"), type},
         {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
         {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
         {QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer")}},
        body, close));
    if (close)
        socket->disconnectFromHost();
}

void answerJson(QTcpSocket *socket, const QJsonObject &object, Status status, bool close = false)
{
    reply(socket, QJsonDocument(object).toJson(QJsonDocument::Compact),
          QByteArrayLiteral("application/json"), status, close);
}

void answerError(QTcpSocket *socket, Status status, const QString &error, bool close = false)
{
    answerJson(socket, QJsonObject{{QStringLiteral("error"), error}}, status, close);
}

// The key from "Authorization: Bearer KEY" or the `key` query item.
QByteArray presentedKey(const QHttpServerRequest &request)
{
    const QByteArray authorization = request.value(QByteArrayLiteral("authorization")).trimmed();
    static const QByteArray bearer = QByteArrayLiteral("bearer ");
    if (authorization.size() > bearer.size() &&
        authorization.left(bearer.size()).toLower() == bearer)
        return authorization.mid(bearer.size()).trimmed();
    return request.query().queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded).toUtf8();
}

bool isUpgrade(const QHttpServerRequest &request)
{
    return request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) ==
           0;
}

// An action's parameters: the query items, and a JSON object body's members
// (controllers send either). The message text may also be the plain body.
QVariantMap parametersOf(const QHttpServerRequest &request, const QString &action)
{
    QVariantMap params;
    const auto items = request.query().queryItems(QUrl::FullyDecoded);
    for (const auto &item : items) {
        if (item.first != QLatin1String("key"))
            params.insert(item.first, item.second);
    }
    const QByteArray body = request.body();
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject()) {
        const QVariantMap members = json.object().toVariantMap();
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            params.insert(it.key(), it.value());
    } else if (action == QLatin1String("message") && !body.isEmpty()) {
        params.insert(QStringLiteral("text"), QString::fromUtf8(body));
    }
    return params;
}

Status statusOf(RemoteActions::Result::Status status)
{
    switch (status) {
    case RemoteActions::Result::Ok:
        return Status::Ok;
    case RemoteActions::Result::NotFound:
        return Status::NotFound;
    case RemoteActions::Result::BadRequest:
        break;
    }
    return Status::BadRequest;
}

} // namespace

RemoteHttpServer::RemoteHttpServer(RemoteTarget *target, QObject *parent)
    : QAbstractHttpServer(parent)
    , target(target)
    , actions(target)
{
    clock.start();
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &RemoteHttpServer::takeWebSockets);
}

RemoteHttpServer::~RemoteHttpServer()
{
    // The clients close after this object's members are gone; what they
    // report then must not reach it.
    for (QWebSocket *socket : std::as_const(sockets)) {
        socket->disconnect(this);
        if (QTcpSocket *tcp = clients.value(socket).transport)
            tcp->disconnect(this);
    }
}

void RemoteHttpServer::setKey(const QString &key)
{
    guard.setKey(key.toUtf8());
}

bool RemoteHttpServer::listenOn(const QHostAddress &address, quint16 port,
                                QAbstractSocket::SocketError *error, QString *errorText)
{
    auto *listener = new BoundedTcpServer(this);
    if (!listener->listen(address, port)) {
        *error = listener->serverError();
        *errorText = listener->errorString();
        delete listener;
        return false;
    }
    bind(listener);
    return true;
}

QList<BoundedTcpServer *> RemoteHttpServer::listeners() const
{
    return findChildren<BoundedTcpServer *>(Qt::FindDirectChildrenOnly);
}

RemoteHttpServer::Access RemoteHttpServer::checkAccess(const QHttpServerRequest &request)
{
    const QHostAddress peer = request.remoteAddress();
    const qint64 now = clock.elapsed();
    if (guard.isBlocked(peer, now))
        return Access::Blocked;
    if (guard.matches(presentedKey(request)))
        return Access::Allowed;
    guard.noteFailure(peer, now);
    return Access::Unauthorized;
}

bool RemoteHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    const bool upgrade = isUpgrade(request);
    auto refuse = [&](Status status, const QString &error) {
        // A refused upgrade closes: its bytes would not be HTTP after it.
        answerError(socket, status, error, upgrade);
        if (!upgrade)
            return true;
        answered.insert(socket); // no upgrade; missingHandler() must stay silent
        return false;
    };

    switch (checkAccess(request)) {
    case Access::Blocked:
        return refuse(Status::TooManyRequests, QStringLiteral("too many wrong keys; try later"));
    case Access::Unauthorized:
        return refuse(Status::Unauthorized, QStringLiteral("missing or wrong key"));
    case Access::Allowed:
        break;
    }

    if (path == QLatin1String("/ws")) {
        if (!upgrade)
            return refuse(Status::BadRequest, QStringLiteral("/ws takes WebSocket connections"));
        // Handshakes under way count too, so however many arrive at once no
        // more than the limit are ever connected.
        if (sockets.size() + handshakesInProgress() >= webSocketLimit)
            return refuse(Status::ServiceUnavailable, QStringLiteral("too many WebSocket clients"));
        BoundedTcpServer::release(socket);
        upgraded.append(socket);
        return true; // the server upgrades the connection
    }
    if (upgrade)
        return refuse(Status::NotFound, QStringLiteral("WebSocket connections go to /ws"));

    if (path.startsWith(kApiPrefix)) {
        serveApi(request, path.mid(kApiPrefix.size()), socket);
        return true;
    }
    const bool isFile = path == QLatin1String("/") || path == QLatin1String("/background");
    if (!isFile) {
        answerError(socket, Status::NotFound, QStringLiteral("no such path: %1").arg(path));
    } else if (request.method() != Method::Get) {
        answerError(socket, Status::MethodNotAllowed, QStringLiteral("%1 takes GET").arg(path));
    } else if (path == QLatin1String("/")) {
        servePage(socket);
    } else {
        serveBackground(socket);
    }
    return true;
}

void RemoteHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // An upgrade refused in handleRequest() was answered there already.
    if (answered.remove(socket))
        return;
    answerError(socket, Status::NotFound, QStringLiteral("not found"));
}

void RemoteHttpServer::serveApi(const QHttpServerRequest &request, const QString &action,
                                QTcpSocket *socket)
{
    const bool isState = action == QLatin1String("state");
    if (!isState && !RemoteActions::exists(action)) {
        answerError(socket, Status::NotFound, QStringLiteral("unknown action: %1").arg(action));
        return;
    }
    const Method wanted = isState ? Method::Get : Method::Post;
    if (request.method() != wanted) {
        answerError(socket, Status::MethodNotAllowed,
                    QStringLiteral("/api/%1 takes %2")
                        .arg(action, isState ? QStringLiteral("GET") : QStringLiteral("POST")));
        return;
    }
    if (!isState) {
        const RemoteActions::Result result = actions.run(action, parametersOf(request, action));
        if (!result.ok()) {
            answerError(socket, statusOf(result.status), result.error);
            return;
        }
    }
    answerJson(socket, target->state().toJson(), Status::Ok);
}

void RemoteHttpServer::servePage(QTcpSocket *socket)
{
    QFile page(QStringLiteral(":/web/index.html"));
    if (!page.open(QIODevice::ReadOnly)) {
        answerError(socket, Status::NotFound, QStringLiteral("the web view is not built in"));
        return;
    }
    reply(socket, page.readAll(), QByteArrayLiteral("text/html; charset=utf-8"), Status::Ok);
}

void RemoteHttpServer::serveBackground(QTcpSocket *socket)
{
    const QString path = target->backgroundImagePath();
    QFile image(path);
    if (path.isEmpty() || !image.open(QIODevice::ReadOnly)) {
        answerError(socket, Status::NotFound, QStringLiteral("no background image"));
        return;
    }
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
    reply(socket, image.readAll(), type, Status::Ok);
}

void RemoteHttpServer::takeWebSockets()
{
    while (hasPendingWebSocketConnections()) {
        QWebSocket *socket = nextPendingWebSocketConnection().release();
        if (!socket)
            break;
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(quint64(kMaxWebSocketMessage));
        socket->setMaxAllowedIncomingMessageSize(quint64(kMaxWebSocketMessage));
        sockets.append(socket);
        Client &client = clients[socket];
        client.transport = takeUpgraded(socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onWebSocketMessage(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, socket, [socket] {
            socket->sendTextMessage(
                QStringLiteral(R"({"type":"error","error":"messages are JSON text"})"));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            sockets.removeOne(socket);
            clients.remove(socket);
            socket->deleteLater();
        });
        // Once the client has taken what it was sent, the newest state follows.
        if (client.transport) {
            connect(client.transport, &QTcpSocket::bytesWritten, this,
                    [this, socket] { sendPending(socket); });
        } else {
            connect(socket, &QWebSocket::bytesWritten, this, [this, socket] { sendPending(socket); });
        }
        socket->sendTextMessage(QString::fromUtf8(stateMessage()));
    }
}

int RemoteHttpServer::handshakesInProgress()
{
    upgraded.removeIf([](const QPointer<QTcpSocket> &tcp) {
        return !tcp || tcp->state() != QAbstractSocket::ConnectedState;
    });
    return int(upgraded.size());
}

void RemoteHttpServer::onWebSocketMessage(QWebSocket *socket, const QString &text)
{
    auto reply = [socket](const QString &error) {
        const QJsonObject message{{QStringLiteral("type"), QStringLiteral("error")},
                                  {QStringLiteral("error"), error}};
        socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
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
    const RemoteActions::Result result = actions.run(action.toString(), params);
    if (!result.ok())
        reply(result.error);
}

QByteArray RemoteHttpServer::stateMessage() const
{
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("state")},
                              {QStringLiteral("state"), target->state().toJson()}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

void RemoteHttpServer::broadcastState()
{
    if (sockets.isEmpty()) {
        lastBroadcast.clear();
        return;
    }
    const QByteArray message = stateMessage();
    if (message == lastBroadcast)
        return;
    lastBroadcast = message;
    const QByteArray frame = textFrame(message);
    // A copy: closing a stalled client takes it off the list.
    const QList<QWebSocket *> all = sockets;
    for (QWebSocket *socket : all) {
        Client &client = clients[socket];
        if (closeIfStalled(socket, client))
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

bool RemoteHttpServer::closeIfStalled(QWebSocket *socket, Client &client)
{
    qint64 unsent = unsentBytes(socket);
#ifdef Q_OS_LINUX
    // What the kernel still holds for a peer that does not read counts too.
    int queued = 0;
    if (client.transport && ::ioctl(int(client.transport->socketDescriptor()), SIOCOUTQ,
                                    &queued) == 0)
        unsent += queued;
#endif
    if (unsent <= kStallBytes) {
        client.stalledSinceMs = -1;
        return false;
    }
    const qint64 now = clock.elapsed();
    if (client.stalledSinceMs < 0)
        client.stalledSinceMs = now;
    if (now - client.stalledSinceMs < stallMs)
        return false;
    socket->abort();
    return true;
}

QTcpSocket *RemoteHttpServer::takeUpgraded(const QWebSocket *socket)
{
    QTcpSocket *found = nullptr;
    for (auto it = upgraded.begin(); it != upgraded.end();) {
        QTcpSocket *const tcp = *it;
        const bool same = tcp && tcp->peerPort() == socket->peerPort() &&
                          tcp->localPort() == socket->localPort() &&
                          tcp->peerAddress() == socket->peerAddress();
        if (same)
            found = tcp;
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
