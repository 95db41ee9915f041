#pragma once

#include <QTcpServer>

class QTcpSocket;

// The listening socket under the HTTP server, with the limits the HTTP layer
// has not: Qt's server keeps a whole request in memory before it parses it,
// so a connection here may hold at most kMaxRequestBytes of one request
// (more is answered 413 and closed), goes quiet for at most kIdleMs, and at
// most kMaxConnections are open at once (more are answered 503 and closed).
// A connection upgraded to a WebSocket leaves these limits.
class BoundedTcpServer final : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;
    static constexpr int kIdleMs = 30'000;
    static constexpr int kMaxConnections = 64;
    // How long a refused request's remaining bytes are read and dropped.
    static constexpr int kDrainMs = 2000;

    explicit BoundedTcpServer(QObject *parent = nullptr);

    // Connections still served over HTTP (not closed, not upgraded).
    int openConnections() const;

    void setIdleTimeout(int ms) { idleMs = ms; }

    // Hands a connection over to a WebSocket, which owns it from now on and
    // has limits of its own.
    static void release(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void watch(QTcpSocket *socket);
    static void refuse(QTcpSocket *socket, int status, const char *reason, const char *error,
                       bool draining = false);
    static void drain(QTcpSocket *socket);

    int idleMs = kIdleMs;
};
