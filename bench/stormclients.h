#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <utility>
#include <vector>

class QTcpSocket;
class QTimer;
class QWebSocket;

// The clients of the remote storm benchmark, each kind on a thread of its
// own so that none holds up another's measurement, and the raw ones that
// never read. Times are steady-clock nanoseconds.
namespace StormClients {

qint64 nowNs();

// A WebSocket client on a plain descriptor with a small receive buffer:
// after the handshake it reads nothing, as a script that has stopped.
class SilentPeer
{
public:
    SilentPeer() = default;
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;
    ~SilentPeer();

    bool open(quint16 port, const QByteArray &key);
    // Sends all of `data` as long as the kernel takes it within `ms`.
    bool send(const QByteArray &data, int ms = 5000);
    // The server closed the connection (seen without reading anything).
    bool isClosed() const;

    static QByteArray textFrame(const QByteArray &payload);

private:
    int fd = -1;
};

// A client that pushes messages at a steady rate over its WebSocket and
// notes when each new countdown second arrives in the states it is sent.
class Pusher : public QObject
{
public:
    Pusher(const QUrl &url, int textLength);
    void begin();                // on its thread: connect
    void setRate(int perSecond); // 0: quiet
    void end();

    std::atomic<bool> connected{false};
    std::atomic<long> pushed{0};
    std::atomic<long> received{0};
    QMutex mutex;
    std::vector<std::pair<qint64, int>> seconds; // (arrival, seconds) at each change

private:
    void push();
    void take(const QString &text);

    QUrl url;
    int textLength;
    QWebSocket *socket = nullptr;
    QTimer *timer = nullptr;
    int rate = 0;
    qint64 rateSince = 0;
    long pushedSince = 0;
    int lastSeconds = -1000000;
};

// GET /api/state over one keep-alive connection every `intervalMs`,
// timing each whole answer.
class Prober : public QThread
{
public:
    Prober(quint16 port, const QByteArray &key, int intervalMs);
    void stop() { stopping = true; }
    // Latencies in ms since the last call.
    QList<double> take();

protected:
    void run() override;

private:
    quint16 port;
    QByteArray key;
    int intervalMs;
    std::atomic<bool> stopping{false};
    QMutex mutex;
    QList<double> latencies;
};

} // namespace StormClients
