#pragma once

#include <QByteArray>
#include <QHttpServerResponder>

class QJsonObject;
class QString;
class QTcpSocket;

// An answer written to a connection with the headers every answer of the
// program carries, within the connection's limits.
class HttpReply
{
public:
    using Status = QHttpServerResponder::StatusCode;

    static void send(QTcpSocket *socket, const QByteArray &body, const QByteArray &type,
                     Status status, bool close = false);
    static void json(QTcpSocket *socket, const QJsonObject &object, Status status,
                     bool close = false);
    // {"error":"…"}.
    static void error(QTcpSocket *socket, Status status, const QString &error, bool close = false);
};
