/*
 * Puts an answer together as one byte array: status line, the caller's headers, the length and
 * connection headers, an empty line, the body. jsonError goes through the same path, so its
 * answers are framed like the others.
 */
#include "httpanswer.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray HttpAnswer::build(int status, int minorVersion, const Headers &headers,
                             const QByteArray &body, bool close)
{
    QByteArray out = "HTTP/1." + QByteArray::number(minorVersion) + ' ' +
                     QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // Counted in bytes from the body itself, so callers leave this header out of theirs; a second
    // one could contradict it.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Staying open is the default in HTTP/1.1 but must be stated in HTTP/1.0; closing is stated in
    // both.
    if (close)
        out += "Connection: close\r\n";
    else if (minorVersion == 0)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    out += body;
    return out;
}

QByteArray HttpAnswer::jsonError(int status, const QByteArray &error)
{
    // The JSON writer escapes quotes in the text. For the error "x" the body is {"error":"x"} and
    // its length 13.
    const QJsonObject object{{QStringLiteral("error"), QString::fromUtf8(error)}};
    return build(status, 1,
                 {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                  {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}},
                 QJsonDocument(object).toJson(QJsonDocument::Compact), true);
}

QByteArray HttpAnswer::reason(int status)
{
    switch (status) {
    case 101:
        return QByteArrayLiteral("Switching Protocols");
    case 200:
        return QByteArrayLiteral("OK");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 421:
        return QByteArrayLiteral("Misdirected Request");
    case 429:
        return QByteArrayLiteral("Too Many Requests");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    default:
        // An unlisted status still gets a complete line, such as "HTTP/1.1 500 Status"; clients go
        // by the number.
        return QByteArrayLiteral("Status");
    }
}
