#pragma once

#include "rawpeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Helpers for tests that talk to the remote server over raw sockets, in the
// server's own thread.

// Resident memory of this process in KiB (the server runs in it).
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Everything a raw socket receives until the peer closes or `ms` pass.
inline QByteArray readUntilClosed(QTcpSocket &socket, int ms = 5000)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < ms) {
        QTest::qWait(20); // the server runs in this thread
        data += socket.readAll();
    }
    return data + socket.readAll();
}

// Reads until `count` complete answers (head and Content-Length body) are in.
inline QByteArray readAnswers(QTcpSocket &socket, int count, int ms = 5000)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    auto complete = [&data, count] {
        int found = 0;
        qsizetype pos = 0;
        while (found < count) {
            const qsizetype end = data.indexOf("\r\n\r\n", pos);
            if (end < 0)
                return false;
            const qsizetype at = data.indexOf("Content-Length: ", pos);
            const qsizetype length =
                at >= 0 && at < end ? data.mid(at + 16, data.indexOf("\r\n", at) - at - 16).toInt()
                                    : 0;
            if (data.size() < end + 4 + length)
                return false;
            pos = end + 4 + length;
            ++found;
        }
        return true;
    };
    while (!complete() && timer.elapsed() < ms) {
        QTest::qWait(5);
        data += socket.readAll();
    }
    return data;
}

// A WebSocket client on a plain descriptor that reads only when told: the
// kernel's buffers fill as they would for a tablet that went to sleep.
class SilentClient : public RawPeer
{
public:
    // A `receiveBuffer` size fixes the kernel's buffer for the client, which
    // otherwise grows with reading: a client that caught up once then holds
    // megabytes more before it is behind again.
    bool open(quint16 port, const QByteArray &key, int receiveBuffer = 0)
    {
        return connectTo(port, receiveBuffer) && upgrade(key);
    }

    // The text payloads of the complete server frames received so far.
    QList<QByteArray> messages() const
    {
        QList<QByteArray> out;
        qsizetype pos = 0;
        while (received.size() - pos >= 2) {
            quint64 length = quint8(received.at(pos + 1)) & 0x7f;
            qsizetype head = 2;
            if (length == 126) {
                if (received.size() - pos < 4)
                    break;
                length =
                    (quint64(quint8(received.at(pos + 2))) << 8) | quint8(received.at(pos + 3));
                head = 4;
            } else if (length == 127) {
                break; // no state is that large
            }
            if (quint64(received.size() - pos - head) < length)
                break;
            out.append(received.mid(pos + head, qsizetype(length)));
            pos += head + qsizetype(length);
        }
        return out;
    }
};
