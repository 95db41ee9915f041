#include "httpreply.h"

#include "connectionguard.h"
#include "httpanswer.h"
#include "requestframing.h"
#include "sendguard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

// Browsers must not cache or sniff what carries the show's state, nor pass
// the page's address (it held the key) on to anything, nor show it inside
// another site's frame or run anything in it that is not the program's own
// files. The answer is in the request's HTTP version and closes the
// connection when the request asked. An answer that would leave too much
// unread closes the connection instead (SendGuard); one that the peer
// leaves waiting holds its next requests back (ConnectionGuard).
void HttpReply::send(QTcpSocket *socket, const QByteArray &body, const QByteArray &type,
                     Status status, bool close)
{
    ConnectionGuard *guard = ConnectionGuard::of(socket);
    const RequestFraming::Request request =
        guard ? guard->nextToAnswer() : RequestFraming::Request();
    close = close || !request.keepAlive;
    const QByteArray answer = HttpAnswer::build(
        int(status), request.minorVersion,
        {{QByteArrayLiteral("Content-Type"), type},
         {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")},
         {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
         {QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer")},
         {QByteArrayLiteral("Content-Security-Policy"),
          QByteArrayLiteral("default-src 'self'; connect-src 'self'; frame-ancestors 'none'")},
         {QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY")}},
        body, close);
    SendGuard *send = SendGuard::of(socket);
    if (send && !send->admit(answer.size()))
        return;
    socket->write(answer);
    if (close) {
        socket->disconnectFromHost();
        return;
    }
    // Out at once as far as the peer takes it: what stays behind means it
    // is not reading.
    socket->flush();
    if (send && send->closeIfStalled(true))
        return;
    if (guard)
        guard->holdWhileUnsent();
}

void HttpReply::json(QTcpSocket *socket, const QJsonObject &object, Status status, bool close)
{
    send(socket, QJsonDocument(object).toJson(QJsonDocument::Compact),
         QByteArrayLiteral("application/json"), status, close);
}

void HttpReply::error(QTcpSocket *socket, Status status, const QString &error, bool close)
{
    json(socket, QJsonObject{{QStringLiteral("error"), error}}, status, close);
}
