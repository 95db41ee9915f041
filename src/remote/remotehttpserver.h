#pragma once

#include "accessguard.h"
#include "remoteactions.h"
#include "sendguard.h"

#include <QAbstractHttpServer>
#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class BoundedTcpServer;
class QHostAddress;
class QTcpSocket;
class QWebSocket;
class RemoteTarget;

// The HTTP API, the web view's files and its WebSocket, over one target.
// Every request must carry the access key (a bearer token or a `key` query
// item), loopback included: a page in the operator's own browser must not
// drive the show. Routes:
//   GET  /api/state              the state as JSON
//   GET  /api/show               the running order's cue list
//   GET  /api/messages           the ready-made messages' texts
//   POST /api/<action>           runs an action, answers the new state
//   GET  /, /background          the web view's page and background image
//   GET  /operator               the operator's page for a phone or tablet
//   GET  /ws (upgrade)           state on connect and on every change
// Every answer, errors included, is JSON except the page and the image.
class RemoteHttpServer final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxWebSocketMessage = 64 * 1024;
    static constexpr int kMaxWebSockets = 256;
    // A client whose unsent data (states and answers alike) stays above
    // kStallBytes for kStallMs is closed: it has stopped reading. One whose
    // answers would leave more than kMaxUnreadBytes unread is closed at once.
    static constexpr qint64 kStallBytes = SendGuard::kStallBytes;
    static constexpr int kStallMs = SendGuard::kStallMs;
    static constexpr qint64 kMaxUnreadBytes = SendGuard::kMaxUnreadBytes;

    explicit RemoteHttpServer(RemoteTarget *target, QObject *parent = nullptr);
    ~RemoteHttpServer() override;

    void setKey(const QString &key);

    // Starts listening on `address`; false with the socket's error when not.
    bool listenOn(const QHostAddress &address, quint16 port, QAbstractSocket::SocketError *error,
                  QString *errorText);
    QList<BoundedTcpServer *> listeners() const;

    int webSocketCount() const { return int(sockets.size()); }
    // Handshakes accepted and not yet connected; they count toward the limit.
    int handshakesInProgress();
    void setWebSocketLimit(int limit) { webSocketLimit = limit; }
    // For the HTTP connections and WebSocket clients, open and to come.
    void setStallTimeout(int ms);

    // Sends the current state to every WebSocket unless it is what they have.
    void broadcastState();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // What the server keeps of one WebSocket client.
    struct Client
    {
        // The connection under it: QWebSocket does not tell, and a
        // broadcast writes its frame there.
        QPointer<QTcpSocket> transport;
        // The newest state not yet sent because the client had not taken
        // the one before: a state message carries the whole state, so an
        // outdated one is replaced rather than queued behind.
        QByteArray pending;
    };

    enum class Access { Allowed, Unauthorized, Blocked };

    Access checkAccess(const QHttpServerRequest &request);
    bool acceptUpgrade(const QHttpServerRequest &request, QTcpSocket *socket);
    void serveApi(const QHttpServerRequest &request, const QString &action, QTcpSocket *socket);
    void servePage(QTcpSocket *socket, const QString &resource);
    void serveBackground(QTcpSocket *socket);

    void takeWebSockets();
    void onWebSocketMessage(QWebSocket *socket, const QString &text);
    QByteArray stateMessage() const;
    // The connection under `socket`, among those handed to the upgrade.
    QTcpSocket *takeUpgraded(const QWebSocket *socket);
    static QByteArray textFrame(const QByteArray &payload);
    // Sends a frame built once for all clients; false when `socket` must
    // send the message itself.
    bool sendFrame(QWebSocket *socket, const QByteArray &frame, const QByteArray &payload);
    void sendState(QWebSocket *socket, const QByteArray &frame, const QByteArray &payload);
    void sendPending(QWebSocket *socket);
    qint64 unsentBytes(QWebSocket *socket) const;
    // Closes a client that has not read for too long; true when it did.
    bool closeIfStalled(const Client &client);
    // An answer to one client alone, within what it may leave unread.
    void sendAnswer(QWebSocket *socket, const QByteArray &payload);

    RemoteTarget *target;
    RemoteActions actions;
    AccessGuard guard;
    QElapsedTimer clock;
    QList<QWebSocket *> sockets;
    // Connections handed to the upgrade, until their WebSocket appears.
    QList<QPointer<QTcpSocket>> upgraded;
    QHash<QWebSocket *, Client> clients;
    QByteArray lastBroadcast;
    int webSocketLimit = kMaxWebSockets;
    int stallMs = kStallMs;
    // Upgrade requests already answered with an error: no second answer.
    QSet<QTcpSocket *> answered;
};
