#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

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
