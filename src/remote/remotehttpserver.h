#pragma once

#include "accessguard.h"
#include "remoteactions.h"

#include <QAbstractHttpServer>
#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class BoundedTcpServer;
class QHostAddress;
class QHttpServerResponder;
class QTcpSocket;
class QWebSocket;
class RemoteTarget;

// The HTTP API, the web view's files and its WebSocket, over one target.
// Every request must carry the access key (a bearer token or a `key` query
// item), loopback included: a page in the operator's own browser must not
// drive the show. Routes:
//   GET  /api/state              the state as JSON
//   POST /api/<action>           runs an action, answers the new state
//   GET  /, /background          the web view's page and background image
//   GET  /ws (upgrade)           state on connect and on every change
// Every answer, errors included, is JSON except the page and the image.
class RemoteHttpServer final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxWebSocketMessage = 64 * 1024;
    static constexpr int kMaxWebSockets = 256;

    explicit RemoteHttpServer(RemoteTarget *target, QObject *parent = nullptr);

    void setKey(const QString &key);

    // Starts listening on `address`; false with the socket's error when not.
    bool listenOn(const QHostAddress &address, quint16 port, QAbstractSocket::SocketError *error,
                  QString *errorText);
    QList<BoundedTcpServer *> listeners() const;

    int webSocketCount() const { return int(sockets.size()); }
    void setWebSocketLimit(int limit) { webSocketLimit = limit; }

    // Sends the current state to every WebSocket unless it is what they have.
    void broadcastState();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    enum class Access { Allowed, Unauthorized, Blocked };

    Access checkAccess(const QHttpServerRequest &request);
    bool acceptUpgrade(const QHttpServerRequest &request, QTcpSocket *socket);
    void serveApi(const QHttpServerRequest &request, const QString &action,
                  QHttpServerResponder &responder);
    void servePage(QHttpServerResponder &responder);
    void serveBackground(QHttpServerResponder &responder);

    void takeWebSockets();
    void onWebSocketMessage(QWebSocket *socket, const QString &text);
    QByteArray stateMessage() const;
    // The connection under `socket`, among those handed to the upgrade.
    QTcpSocket *takeUpgraded(const QWebSocket *socket);
    static QByteArray textFrame(const QByteArray &payload);
    // Sends a frame built once for all clients; false when `socket` must
    // send the message itself.
    bool sendFrame(QWebSocket *socket, const QByteArray &frame, const QByteArray &payload);

    RemoteTarget *target;
    RemoteActions actions;
    AccessGuard guard;
    QElapsedTimer clock;
    QList<QWebSocket *> sockets;
    // Connections handed to the upgrade, and each WebSocket's connection:
    // QWebSocket does not tell, and a broadcast writes its frame there.
    QList<QPointer<QTcpSocket>> upgraded;
    QHash<QWebSocket *, QPointer<QTcpSocket>> transports;
    QByteArray lastBroadcast;
    int webSocketLimit = kMaxWebSockets;
    // Upgrade requests already answered with an error: no second answer.
    QSet<QTcpSocket *> answered;
};
