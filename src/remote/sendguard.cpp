#include "sendguard.h"

#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

SendGuard::SendGuard(QTcpSocket *socket, int stallMs)
    : QObject(socket)
    , socket(socket)
    , stallMs(stallMs)
{
    stallCheck.setSingleShot(true);
    connect(&stallCheck, &QTimer::timeout, this, [this] { closeIfStalled(); });
    connect(socket, &QTcpSocket::bytesWritten, this, &SendGuard::onBytesWritten);
}

SendGuard *SendGuard::of(const QTcpSocket *socket)
{
    return socket ? socket->findChild<SendGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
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
    return afterAnswer || socket->bytesToWrite() > 0 || stalledFor.isValid();
}

bool SendGuard::closeIfStalled(bool afterAnswer)
{
    const qint64 bytes = unsent(askKernel(afterAnswer));
    if (bytes <= kStallBytes) {
        stalledFor.invalidate();
        stallCheck.stop();
        return false;
    }
    if (!stalledFor.isValid()) {
        stalledFor.start();
        stallCheck.start(stallMs);
        return false;
    }
    if (stalledFor.elapsed() < stallMs) {
        if (!stallCheck.isActive())
            stallCheck.start(int(stallMs - stalledFor.elapsed()));
        return false;
    }
    close();
    return true;
}

void SendGuard::onBytesWritten()
{
    // Taken below the bound: the stall is over. A peer still behind is
    // looked at again when its time is up.
    if (stalledFor.isValid() && unsent(true) <= kStallBytes) {
        stalledFor.invalidate();
        stallCheck.stop();
    }
}

void SendGuard::close()
{
    stalledFor.invalidate();
    stallCheck.stop();
#ifdef Q_OS_LINUX
    // Reset, not ended after what is queued: the peer has not taken it,
    // and the kernel would go on holding megabytes for it.
    const linger drop{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
#endif
    socket->abort();
}
