#pragma once

#include "remoteclock.h"

#include <QTcpServer>

#include <utility>

class QTcpSocket;

// The listening socket under the HTTP server, with the limits the HTTP layer
// has not: at most kMaxConnections are open at once (more are answered 503
// and closed), and each connection is watched by a ConnectionGuard: strict
// request framing, at most kMaxRequestBytes per request (more is answered
// 413 and closed), a whole request within kRequestDeadlineMs of its first
// byte (or 408 and closed), at most kIdleMs quiet between requests.
// A connection upgraded to a WebSocket leaves these limits. Every
// connection, upgraded or not, also has a SendGuard: answers left unread
// are bounded.
class BoundedTcpServer final : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;
    static constexpr int kIdleMs = 30'000;
    static constexpr int kRequestDeadlineMs = 10'000;
    static constexpr int kMaxConnections = 64;

    explicit BoundedTcpServer(QObject *parent = nullptr);

    // Connections still served over HTTP (not closed, not upgraded).
    int openConnections() const;

    void setIdleTimeout(int ms) { idleMs = ms; }
    void setRequestDeadline(int ms) { deadlineMs = ms; }
    // For the connections open now and those to come.
    void setStallTimeout(int ms);
    // The clock the time limits of connections accepted from now on read.
    void setClock(RemoteClock::Source source) { clock = std::move(source); }

    // Hands a connection over to a WebSocket, which owns it from now on and
    // has limits of its own.
    static void release(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    int idleMs = kIdleMs;
    int deadlineMs = kRequestDeadlineMs;
    RemoteClock::Source clock = RemoteClock::steadyMs;
    int stallMs;
};
