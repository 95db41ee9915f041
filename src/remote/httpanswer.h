#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// The bytes of one HTTP/1.x answer. The server writes its answers itself so
// that each is in the version of the request it answers and says when the
// connection closes after it: an HTTP/1.0 client without keep-alive waits
// for the close to know the answer is complete.
class HttpAnswer
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static QByteArray build(int status, int minorVersion, const Headers &headers,
                            const QByteArray &body, bool close);
    // {"error":"…"} as JSON, for answers the server gives before it has
    // read a request (or instead of reading one).
    static QByteArray jsonError(int status, const QByteArray &error);
    static QByteArray reason(int status);
};
