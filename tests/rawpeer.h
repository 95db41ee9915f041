#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A client on a plain loopback descriptor that sends and reads only when
// told, with a small receive buffer: what the server sends it waits on the
// server's side, as it would for a script that never reads. The server runs
// in the same thread, so every wait here turns the event loop.
class RawPeer
{
public:
    RawPeer() = default;
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;
    ~RawPeer()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // A `receiveBuffer` of 0 leaves the kernel's own, which grows with reading.
    bool connectTo(quint16 port, int receiveBuffer = 4096)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Before connecting, so that the window the peer offers stays small.
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    // Sends what the kernel takes now; the number of bytes it took.
    qsizetype sendSome(const QByteArray &data)
    {
        const ssize_t n =
            ::send(fd, data.constData(), size_t(data.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        return n > 0 ? qsizetype(n) : 0;
    }

    // Sends all of `data`, waiting for the kernel as long as `ms`.
    bool sendAll(const QByteArray &data, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        qsizetype done = 0;
        while (done < data.size() && timer.elapsed() < ms) {
            done += sendSome(data.mid(done));
            if (done < data.size())
                QTest::qWait(2);
        }
        return done == data.size();
    }

    // Takes what the kernel holds; false once the server has closed.
    bool readAvailable()
    {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                received.append(chunk, n);
                continue;
            }
            return !(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK));
        }
    }

    // Reads until the server closes or `ms` pass; true when it closed.
    bool readUntilClosed(int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (!readAvailable())
                return true;
            QTest::qWait(5);
        }
        return false;
    }

    // A WebSocket handshake on /ws with the key; the 101 taken off `received`.
    bool upgrade(const QByteArray &key)
    {
        const QByteArray handshake =
            "GET /ws?key=" + key +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n";
        if (!sendAll(handshake))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!received.contains("\r\n\r\n") && timer.elapsed() < 5000) {
            QTest::qWait(5);
            readAvailable();
        }
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (!received.startsWith("HTTP/1.1 101") || end < 0)
            return false;
        received.remove(0, end + 4);
        return true;
    }

    // A client's text frame: masked, as a client must send it.
    static QByteArray textFrame(const QByteArray &payload)
    {
        QByteArray frame;
        frame.append(char(0x81));
        if (payload.size() < 126) {
            frame.append(char(0x80 | payload.size()));
        } else {
            frame.append(char(0x80 | 126));
            frame.append(char((payload.size() >> 8) & 0xff));
            frame.append(char(payload.size() & 0xff));
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame.append(char(payload.at(i) ^ mask[i % 4]));
        return frame;
    }

    int fd = -1;
    QByteArray received;
};
