#include "connectionguard.h"

#include "httpanswer.h"

#include <QTcpSocket>

#include <algorithm>
#include <climits>
#include <utility>

#include <sys/socket.h>

namespace {
const char kEnding[] = "tessarinEnding";     // refused, closing
const char kShutDown[] = "tessarinShutDown"; // our side has ended
} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const Limits &limits,
                                 RemoteClock::Source clock)
    : QObject(socket)
    , socket(socket)
    , limits(limits)
    , clock(std::move(clock))
{
    // One byte of slack makes a request one byte over the limit visible
    // while the socket never buffers beyond it.
    socket->setReadBufferSize(limits.maxRequestBytes + 1);

    due.setSingleShot(true);
    connect(&due, &QTimer::timeout, this, &ConnectionGuard::checkTime);
    idleSince = this->clock();
    schedule(idleSince);

    // Connected before the server's own reader, so this runs first.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::beforeServer);
    connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionGuard::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, &due, &QTimer::stop);
}

void ConnectionGuard::followServer()
{
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::afterServer);
}

ConnectionGuard *ConnectionGuard::of(const QTcpSocket *socket)
{
    return socket ? socket->findChild<ConnectionGuard *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

RequestFraming::Request ConnectionGuard::nextToAnswer()
{
    return toAnswer.isEmpty() ? RequestFraming::Request() : toAnswer.takeFirst();
}

void ConnectionGuard::holdWhileUnsent()
{
    if (holding || socket->bytesToWrite() == 0)
        return;
    holding = true;
    // Qt reads from the peer only while the buffer has room: room for one
    // byte leaves everything else on the peer's side.
    socket->setReadBufferSize(1);
}

void ConnectionGuard::onBytesWritten()
{
    // An answer starts the idle time anew, unless the next request is on its way.
    if (!framing.inRequest()) {
        idleSince = clock();
        schedule(idleSince);
    }
    if (holding && socket->bytesToWrite() == 0) {
        holding = false;
        socket->setReadBufferSize(limits.maxRequestBytes + 1);
    }
}

void ConnectionGuard::beforeServer()
{
    const qint64 available = socket->bytesAvailable();
    if (available > leftover) {
        const QByteArray fresh = socket->peek(available).mid(leftover);
        const int finishedBefore = framing.finishedCount();
        if (!framing.feed(fresh)) {
            refuseNow(400, framing.error());
            return;
        }
        if (framing.largestRequestBytes() > limits.maxRequestBytes) {
            refuseNow(413, QByteArrayLiteral("request is larger than 64 KiB"));
            return;
        }
        toAnswer += framing.takeFinished();
        updateTimes(finishedBefore);
    }
    leftover = available;
}

void ConnectionGuard::afterServer()
{
    leftover = socket->bytesAvailable();
}

// A request in progress has its deadline, counted from its first byte, and
// may not go quiet for longer than the idle time either; between requests
// the idle time runs from the last one's end. Line breaks between requests
// move neither, so a trickle of them cannot hold the connection.
void ConnectionGuard::updateTimes(int finishedBefore)
{
    const bool anotherEnded = framing.finishedCount() != finishedBefore;
    const qint64 now = clock();
    if (framing.inRequest()) {
        idleSince = now;
        if (requestSince < 0 || anotherEnded)
            requestSince = now;
    } else {
        requestSince = -1;
        if (anotherEnded)
            idleSince = now;
    }
    schedule(now);
}

void ConnectionGuard::schedule(qint64 now)
{
    qint64 next = idleSince + limits.idleMs;
    if (requestSince >= 0)
        next = std::min(next, requestSince + limits.deadlineMs);
    due.start(int(std::clamp<qint64>(next - now, 0, INT_MAX)));
}

void ConnectionGuard::checkTime()
{
    if (socket->state() != QAbstractSocket::ConnectedState || isEnding(socket))
        return;
    const qint64 now = clock();
    if (requestSince >= 0 && now - requestSince >= limits.deadlineMs) {
        refuseNow(408, QByteArrayLiteral("request not complete within %1 s")
                           .replace("%1", QByteArray::number(limits.deadlineMs / 1000)));
    } else if (now - idleSince >= limits.idleMs) {
        due.stop();
        socket->abort();
    } else {
        // Not due yet: the limit moved on since the timer was set, or the
        // timer fired a little early.
        schedule(now);
    }
}

void ConnectionGuard::refuseNow(int status, const QByteArray &error)
{
    due.stop();
    refuse(socket, status, error);
}

void ConnectionGuard::refuse(QTcpSocket *socket, int status, const QByteArray &error)
{
    // Nothing more reaches the server's parser, which may hold part of it,
    // and nothing more is read at all.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    QObject::disconnect(socket, &QTcpSocket::bytesWritten, nullptr, nullptr);
    socket->setReadBufferSize(1);
    socket->setProperty(kEnding, true);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(HttpAnswer::jsonError(status, error));
    // Refused before any request was read: there is nothing to wait for.
    if (status == 503) {
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { endSending(socket); });
    socket->flush();
    endSending(socket);
}

bool ConnectionGuard::isEnding(const QTcpSocket *socket)
{
    return socket->property(kEnding).toBool();
}

// Closing outright while the peer still sends would reset the connection
// and could destroy the answer before the peer reads it. So the answer goes
// out with the end of our side; the peer reads both at once, and the socket
// closes for good shortly after.
void ConnectionGuard::endSending(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    if (socket->bytesToWrite() > 0 || socket->property(kShutDown).toBool())
        return;
    socket->setProperty(kShutDown, true);
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    QTimer::singleShot(kCloseGraceMs, socket, &QTcpSocket::abort);
}
