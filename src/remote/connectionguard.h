#pragma once

#include "remoteclock.h"
#include "requestframing.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

// Watches one HTTP connection on behalf of the server that reads it: checks
// the framing of every request before the server sees its bytes, bounds a
// request's size and the time it may take to arrive, and closes a
// connection that stays idle between requests. It lives as a child of its
// socket and goes with it, or when the connection becomes a WebSocket.
class ConnectionGuard final : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxRequestBytes = 64 * 1024;
        int idleMs = 30'000;     // between requests
        int deadlineMs = 10'000; // from a request's first byte to its last
    };

    ConnectionGuard(QTcpSocket *socket, const Limits &limits,
                    RemoteClock::Source clock = RemoteClock::steadyMs);

    // Runs a check after the HTTP server's own reader on every read, so the
    // guard knows which of the socket's bytes the server left unread. Call
    // once the server has taken the connection.
    void followServer();

    static ConnectionGuard *of(const QTcpSocket *socket);

    // Holds the connection to its time limits as the clock stands: closes
    // it when idle for too long, refuses a request that took too long to
    // arrive. The guard's timer calls this when the nearest limit is due;
    // a test that moves its own clock on calls it after.
    void checkTime();

    // How to answer the oldest request the server has not answered yet.
    RequestFraming::Request nextToAnswer();
    // After an answer: while part of it waits in the socket's buffer (the
    // peer's buffers and the kernel's are full: the peer is not reading),
    // nothing more is read from the peer, so that its further requests wait
    // on its side instead of being answered into a buffer that only grows.
    // Requests read already are still answered (SendGuard bounds what they
    // add). Reading goes on once the answers are out.
    void holdWhileUnsent();

    // How long a refused connection stays after its answer went out.
    static constexpr int kCloseGraceMs = 1000;

    // Answers `status` with a JSON error and closes; whatever the peer still
    // sends is never read.
    static void refuse(QTcpSocket *socket, int status, const QByteArray &error);
    // A refused connection on its way out holds no place among the open ones.
    static bool isEnding(const QTcpSocket *socket);

private:
    void beforeServer();
    void afterServer();
    void updateTimes(int finishedBefore);
    void schedule(qint64 now);
    void onBytesWritten();
    void refuseNow(int status, const QByteArray &error);
    static void endSending(QTcpSocket *socket);

    QTcpSocket *socket;
    Limits limits;
    RemoteClock::Source clock;
    RequestFraming framing;
    QTimer due; // fires when the nearest time limit is reached
    qint64 idleSince = 0;
    qint64 requestSince = -1; // the request in progress began; -1: none
    // Bytes the server had left in the socket after its last read; what
    // arrives on top of them is new.
    qint64 leftover = 0;
    QList<RequestFraming::Request> toAnswer;
    bool holding = false; // nothing more is read from the peer
};
