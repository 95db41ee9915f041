#include "sendguard.h"

#include <QTcpSocket>

#include <algorithm>
#include <climits>
#include <utility>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

SendGuard::SendGuard(QTcpSocket *socket, RemoteClock::Source clock, int stallMs)
    : QObject(socket)
    , socket(socket)
    , clock(std::move(clock))
    , stallMs(stallMs)
{
    due.setSingleShot(true);
    connect(&due, &QTimer::timeout, this, [this] { closeIfStalled(); });
    connect(socket, &QTcpSocket::bytesWritten, this, &SendGuard::onBytesWritten);
}

SendGuard *SendGuard::of(const QTcpSocket *socket)
{
    return socket ? socket->findChild<SendGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void SendGuard::setClock(RemoteClock::Source source)
{
    clock = std::move(source);
}

qint64 SendGuard::unsent(bool askKernel) const
{
    qint64 bytes = socket->bytesToWrite();
#ifdef Q_OS_LINUX
    // What the kernel still holds for a peer that does not read counts too.
    int queued = 0;
    if (askKernel && socket->state() == QAbstractSocket::ConnectedState &&
        ::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &queued) == 0)
        bytes += queued;
#else
    Q_UNUSED(askKernel);
#endif
    return bytes;
}

bool SendGuard::admit(qint64 bytes)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 waiting = unsent(true);
    if (waiting == 0 || waiting + bytes <= kMaxUnreadBytes)
        return true;
    close();
    return false;
}

// What the kernel holds is asked only where something may wait there: a
// check of a peer that keeps up with small messages costs no extra call.
bool SendGuard::askKernel(bool afterAnswer) const
{
    return afterAnswer || socket->bytesToWrite() > 0 || stall.behindSince() >= 0;
}

bool SendGuard::closeIfStalled(bool afterAnswer)
{
    const qint64 now = clock();
    if (stall.isStalled(unsent(askKernel(afterAnswer)), now, stallMs)) {
        close();
        return true;
    }
    if (stall.behindSince() < 0) {
        due.stop();
    } else if (!due.isActive()) {
        const qint64 left = stall.behindSince() + stallMs - now;
        due.start(int(std::clamp<qint64>(left, 0, INT_MAX)));
    }
    return false;
}

void SendGuard::onBytesWritten()
{
    // Taken down to the bound: the stall is over. One still behind is
    // looked at again when its time is due.
    if (stall.behindSince() >= 0 && unsent(true) <= kStallBytes) {
        stall.isStalled(0, clock(), stallMs);
        due.stop();
    }
}

void SendGuard::close()
{
    due.stop();
#ifdef Q_OS_LINUX
    // Reset, not ended after what is queued: the peer has not taken it,
    // and the kernel would go on holding megabytes for it.
    const linger drop{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
#endif
    socket->abort();
}
