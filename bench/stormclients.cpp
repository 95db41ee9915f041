#include "stormclients.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace StormClients {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SilentPeer::~SilentPeer()
{
    if (fd >= 0)
        ::close(fd);
}

bool SilentPeer::open(quint16 port, const QByteArray &key)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, since the window offered to the server is settled during the TCP
    // handshake. With so little room, unread data soon backs up on the server's side.
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return false;
    const QByteArray handshake = "GET /ws?key=" + key +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Key: "
                                 "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!send(handshake))
        return false;
    // The answer's head, byte by byte: nothing after it is read.
    QByteArray head;
    QElapsedTimer timer;
    timer.start();
    while (!head.endsWith("\r\n\r\n") && timer.elapsed() < 5000) {
        // Waiting in slices of 100 ms lets the loop look at its 5 s limit even when nothing
        // arrives.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (::recv(fd, &c, 1, 0) != 1)
            return false;
        head.append(c);
    }
    return head.startsWith("HTTP/1.1 101");
}

// A false result may still mean that part of the data has gone out, leaving the stream in the
// middle of a frame.
bool SilentPeer::send(const QByteArray &data, int ms)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype done = 0;
    while (done < data.size() && timer.elapsed() < ms) {
        // MSG_DONTWAIT keeps a full send buffer from blocking past `ms`, and MSG_NOSIGNAL turns a
        // closed connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return done == data.size();
}

bool SilentPeer::isClosed() const
{
    // A reset or the server's end, without taking any of the data.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Builds one final text frame, masked as the protocol demands of clients. The payload must stay
// within 65535 bytes, the most that the two length bytes can hold.
QByteArray SilentPeer::textFrame(const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x81));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        // The marker 126 announces a 16-bit length, high byte first: 300 bytes give 0x01, 0x2c.
        frame.append(char(0x80 | 126));
        frame.append(char((payload.size() >> 8) & 0xff));
        frame.append(char(payload.size() & 0xff));
    }
    const char mask[4] = {0x5a, 0x17, 0x3c, 0x61};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload.at(i) ^ mask[i % 4]));
    return frame;
}

Pusher::Pusher(const QUrl &url, int textLength)
    : url(url)
    , textLength(textLength)
{}

void Pusher::begin()
{
    // Created here and not in the constructor, so that socket and timer belong to the thread that
    // runs begin().
    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(2);
    connect(timer, &QTimer::timeout, this, &Pusher::push);
    connect(socket, &QWebSocket::connected, this, [this] { connected = true; });
    connect(socket, &QWebSocket::textMessageReceived, this, &Pusher::take);
    socket->open(url);
    timer->start();
}

void Pusher::setRate(int perSecond)
{
    // Counting restarts so that the new rate is not applied to time already past. These are plain
    // fields that push() reads, so call this on the pusher's thread.
    rate = perSecond;
    rateSince = nowNs();
    pushedSince = 0;
}

void Pusher::end()
{
    timer->stop();
    socket->close();
}

// As many messages as the rate asks for by now: a late timer catches up.
void Pusher::push()
{
    if (rate <= 0 || !connected)
        return;
    // At 400 a second, 12 ms after setRate() gives 4.8, cut to 4; with 1 already sent, the loop
    // sends 3.
    const long due = long(double(nowNs() - rateSince) / 1e9 * rate);
    while (pushedSince < due) {
        const QString number = QString::number(pushed.load());
        const QString text = number + QString(textLength - number.size(), u'x');
        socket->sendTextMessage(QStringLiteral(R"({"action":"message","text":"%1"})").arg(text));
        ++pushedSince;
        ++pushed;
    }
}

void Pusher::take(const QString &text)
{
    const qint64 at = nowNs();
    ++received;
    // "seconds":N is all a receipt needs; no full parse at 400 a second.
    const qsizetype i = text.indexOf(QLatin1String("\"seconds\":"));
    if (i < 0)
        return;
    // Skips the 10 characters of the key and reads up to the next comma, so `"seconds":125,` gives
    // 125. The comma must follow the number within 12 characters.
    const int value = QStringView(text).mid(i + 10, 12).split(u',').value(0).toInt();
    if (value == lastSeconds)
        return;
    lastSeconds = value;
    QMutexLocker lock(&mutex);
    seconds.emplace_back(at, value);
}

Prober::Prober(quint16 port, const QByteArray &key, int intervalMs)
    : port(port)
    , key(key)
    , intervalMs(intervalMs)
{}

QList<double> Prober::take()
{
    QMutexLocker lock(&mutex);
    return std::exchange(latencies, {});
}

void Prober::run()
{
    const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                               "Bearer " +
                               key + "\r\n\r\n";
    std::unique_ptr<QTcpSocket> socket;
    while (!stopping) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            if (!socket->waitForConnected(2000))
                continue;
        }
        const qint64 start = nowNs();
        socket->write(request);
        QByteArray buffer;
        bool whole = false;
        while (!whole && socket->waitForReadyRead(5000)) {
            buffer += socket->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            const qsizetype at = buffer.indexOf("Content-Length: ");
            // Complete once the head, its 4-byte blank line and the body are in: a head ending at
            // 120 with a length of 50 needs 174 bytes.
            if (end >= 0 && at >= 0)
                whole = buffer.size() >= end + 4 + buffer.mid(at + 16, 12).split('\r')[0].toInt();
        }
        const double ms = double(nowNs() - start) / 1e6;
        {
            QMutexLocker lock(&mutex);
            // An answer that is cut off or late counts as 5000 ms, so failures raise the figures
            // instead of vanishing.
            latencies.append(whole ? ms : 5000.0);
        }
        // A fresh connection keeps the rest of a late answer from being taken for the next one.
        if (!whole)
            socket.reset();
        msleep(ulong(intervalMs));
    }
}

} // namespace StormClients
