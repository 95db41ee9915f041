#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class QUrlQuery;

// An action's parameters from one HTTP request: the query items and a JSON
// object body's members (controllers send either); the message text may
// also be the plain body. A name given twice (in the query, or in the query
// and the body) is refused rather than one of them picked, and so is a
// query value with a space at either end or a control character anywhere:
// "seconds=5%0A" is not 5, whatever a lenient number parser would make of
// it.
class HttpParameters
{
public:
    struct Result
    {
        QVariantMap params; // without the access key
        QString error;      // empty when the parameters are fine

        bool ok() const { return error.isEmpty(); }
    };

    static Result of(const QUrlQuery &query, const QByteArray &body, const QString &action);

    // Why a query value is refused, or empty when it is fine.
    static QString valueError(const QString &name, const QString &value);
};
