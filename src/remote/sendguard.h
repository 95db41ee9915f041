#pragma once

#include "remoteclock.h"
#include "stallwatch.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

// Bounds what waits unread for the peer of one connection, HTTP or
// WebSocket: the answers to its requests and the states sent to it alike.
// More than kStallBytes staying unsent for the stall time closes the
// connection: the peer has stopped reading. An answer that would take the
// bytes waiting unread past kMaxUnreadBytes closes it at once instead of
// joining them; one answer of any size still goes out where nothing waits.
// A connection closed for either is reset: what the peer had not taken is
// dropped. It lives as a child of its socket and goes with it.
class SendGuard final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kStallBytes = StallWatch::kBytes;
    static constexpr int kStallMs = StallWatch::kMs;
    static constexpr qint64 kMaxUnreadBytes = 4 * 1024 * 1024;

    SendGuard(QTcpSocket *socket, RemoteClock::Source clock, int stallMs = kStallMs);

    static SendGuard *of(const QTcpSocket *socket);

    // Both count from the next check on, for a stall already under way too.
    void setStallTimeout(int ms) { stallMs = ms; }
    void setClock(RemoteClock::Source source);

    // Bytes written and not yet taken by the peer: in the socket's buffer
    // and, when `askKernel`, in the kernel's.
    qint64 unsent(bool askKernel) const;

    // Whether an answer of `bytes` may join what waits unread; when not,
    // the connection is closed.
    bool admit(qint64 bytes);
    // Applies the stall rule now; true when it closed the connection.
    // `afterAnswer`: an answer was just written, which the kernel may have
    // taken whole.
    bool closeIfStalled(bool afterAnswer = false);

private:
    void onBytesWritten();
    bool askKernel(bool afterAnswer) const;
    void close();

    QTcpSocket *socket;
    RemoteClock::Source clock;
    int stallMs;
    StallWatch stall;
    // Looks again when a stall under way is due, also when nothing else
    // is sent to the peer.
    QTimer due;
};
