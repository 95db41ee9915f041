#pragma once

#include "accessguard.h"
#include "remoteactions.h"
#include "remoteclock.h"
#include "sendguard.h"

#include <QAbstractHttpServer>
#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class BoundedTcpServer;
class QHostAddress;
class QJsonObject;
class QTcpSocket;
class QWebSocket;
class RemoteTarget;

// The HTTP API, the web view's files and its WebSocket, over one target.
// Every request must carry a key (a bearer token or a `key` query item),
// loopback included: a page in the operator's own browser must not drive
// the show. The control key may do everything, the view key only read; a
// request from another web page (its Origin) or sent under a name that is
// not this computer's (its Host) is refused before its key is looked at.
// Routes:
//   GET  /api/state              the state as JSON
//   GET  /api/show               the running order's cue list
//   GET  /api/messages           the ready-made messages' texts
//   GET  /api/report             the show's report, planned against actual
//                                (?format=csv: as CSV)
//   POST /api/<action>           runs an action, answers the new state (control key)
//   GET  /, /background          the web view's page and background image
//   GET  /operator               the operator's page for a phone or tablet (control key)
//   GET  /web/<file>             the pages' scripts and style sheets, without a key
//   GET  /ws (upgrade)           state on connect and on every change
// Every answer, errors included, is JSON except the pages, their files and
// the image.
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
    // What an action with the view key is answered, over HTTP (403) and
    // WebSocket.
    static constexpr char kViewOnly[] = "this key may only view";

    explicit RemoteHttpServer(RemoteTarget *target, QObject *parent = nullptr);
    ~RemoteHttpServer() override;

    // The control key and the view key; either may be empty (no such key).
    void setKeys(const QString &control, const QString &view);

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
    // The clock the server's time limits read, its listeners' included.
    void setClock(const RemoteClock::Source &source);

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
        bool mayAct = false; // connected with the control key
    };

    // A connection handed to the upgrade, and what its key allowed.
    struct Upgrade
    {
        QPointer<QTcpSocket> tcp;
        bool mayAct = false;
    };

    enum class Access { Control, View, Unauthorized, Blocked };

    Access checkAccess(const QHttpServerRequest &request);
    bool acceptUpgrade(const QHttpServerRequest &request, QTcpSocket *socket);
    void serveApi(const QHttpServerRequest &request, const QString &action, QTcpSocket *socket,
                  bool mayAct);
    void serveReport(const QHttpServerRequest &request, QTcpSocket *socket);
    void servePage(QTcpSocket *socket, const QString &resource);
    // A page's own script or style sheet; false when `path` names none.
    bool serveAsset(const QHttpServerRequest &request, const QString &path, QTcpSocket *socket);
    void serveBackground(QTcpSocket *socket);

    void takeWebSockets();
    void onWebSocketMessage(QWebSocket *socket, const QString &text);
    QByteArray stateMessage() const;
    static QByteArray stateMessage(const QJsonObject &state);
    static void replyTime(QWebSocket *socket, const QVariant &sent);
    // The connection under `socket`, among those handed to the upgrade.
    Upgrade takeUpgraded(const QWebSocket *socket);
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
    RemoteClock::Source clock = RemoteClock::steadyMs;
    QList<QWebSocket *> sockets;
    // Connections handed to the upgrade, until their WebSocket appears.
    QList<Upgrade> upgraded;
    QHash<QWebSocket *, Client> clients;
    QByteArray lastBroadcast;
    int webSocketLimit = kMaxWebSockets;
    int stallMs = kStallMs;
    // Upgrade requests already answered with an error: no second answer.
    QSet<QTcpSocket *> answered;
};
