#include "boundedtcpserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

BoundedTcpServer::BoundedTcpServer(QObject *parent)
    : QTcpServer(parent)
{}

int BoundedTcpServer::openConnections() const
{
    int count = 0;
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (const QTcpSocket *socket : sockets) {
        if (socket->state() == QAbstractSocket::ConnectedState)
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
        refuse(socket, 503, "Service Unavailable", "too many connections");
        return;
    }
    watch(socket);
    addPendingConnection(socket);
}

// Connected before the HTTP server's own handlers, so these run first on
// every read. Qt's server holds a request's bytes in the socket until the
// request is complete; summing what arrives between answers bounds it.
void BoundedTcpServer::watch(QTcpSocket *socket)
{
    // One byte of slack lets a request of exactly the limit through and makes
    // one byte more visible, while the socket never buffers beyond it.
    socket->setReadBufferSize(kMaxRequestBytes + 1);

    auto *idle = new QTimer(socket);
    idle->setObjectName(QStringLiteral("idleTimer"));
    idle->setSingleShot(true);
    idle->setInterval(idleMs);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start();

    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, idle, received] {
        idle->start();
        *received += socket->bytesAvailable();
        if (*received > kMaxRequestBytes) {
            // Nothing of it reaches the parser, which may hold the rest.
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            socket->readAll();
            refuse(socket, 413, "Content Too Large", "request is larger than 64 KiB", true);
            drain(socket);
        }
    });
    // An answer ends the request it answers; keep-alive starts the count anew.
    connect(socket, &QTcpSocket::bytesWritten, socket, [idle, received] {
        idle->start();
        *received = 0;
    });
    connect(socket, &QTcpSocket::disconnected, idle, &QTimer::stop);
}

void BoundedTcpServer::release(QTcpSocket *socket)
{
    delete socket->findChild<QTimer *>(QStringLiteral("idleTimer"), Qt::FindDirectChildrenOnly);
    socket->setParent(nullptr);
}

// Closing while the peer still sends would reset the connection and could
// destroy the answer before the peer reads it; so what still arrives is read
// and dropped for a short while, a chunk at a time, then the socket closes.
void BoundedTcpServer::drain(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(kMaxRequestBytes); });
    QTimer::singleShot(kDrainMs, socket, [socket] { socket->abort(); });
}

void BoundedTcpServer::refuse(QTcpSocket *socket, int status, const char *reason, const char *error,
                              bool draining)
{
    const QByteArray body = QByteArrayLiteral("{\"error\":\"") + error + "\"}";
    const QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    // The peer gets the answer, then the end.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(head + body);
    if (!draining)
        socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}
