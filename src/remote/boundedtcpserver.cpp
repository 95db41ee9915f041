#include "boundedtcpserver.h"

#include "connectionguard.h"
#include "sendguard.h"

#include <QTcpSocket>

BoundedTcpServer::BoundedTcpServer(QObject *parent)
    : QTcpServer(parent)
    , stallMs(SendGuard::kStallMs)
{}

void BoundedTcpServer::setStallTimeout(int ms)
{
    stallMs = ms;
    const QList<SendGuard *> guards = findChildren<SendGuard *>();
    for (SendGuard *guard : guards)
        guard->setStallTimeout(ms);
}

int BoundedTcpServer::openConnections() const
{
    int count = 0;
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (const QTcpSocket *socket : sockets) {
        if (socket->state() == QAbstractSocket::ConnectedState &&
            !ConnectionGuard::isEnding(socket))
            ++count;
    }
    return count;
}

void BoundedTcpServer::incomingConnection(qintptr handle)
{
    // Counted before the new socket exists, so the limit is exact.
    const bool full = openConnections() >= kMaxConnections;
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (full) {
        ConnectionGuard::refuse(socket, 503, QByteArrayLiteral("too many connections"));
        return;
    }
    auto *guard = new ConnectionGuard(socket, {kMaxRequestBytes, idleMs, deadlineMs}, clock);
    new SendGuard(socket, clock, stallMs);
    // The HTTP server takes the socket and connects its reader in here.
    addPendingConnection(socket);
    guard->followServer();
}

void BoundedTcpServer::release(QTcpSocket *socket)
{
    delete ConnectionGuard::of(socket);
    // A hold on the requests (ConnectionGuard::holdWhileUnsent) ends with them.
    socket->setReadBufferSize(kMaxRequestBytes + 1);
    socket->setParent(nullptr);
}
