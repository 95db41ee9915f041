#include "boundedtcpserver.h"

#include "connectionguard.h"

#include <QTcpSocket>

BoundedTcpServer::BoundedTcpServer(QObject *parent)
    : QTcpServer(parent)
{}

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
    // The HTTP server takes the socket and connects its reader in here.
    addPendingConnection(socket);
    guard->followServer();
}

void BoundedTcpServer::release(QTcpSocket *socket)
{
    delete ConnectionGuard::of(socket);
    socket->setParent(nullptr);
}
