/*
 * Merges a request's query and body into one map, refusing a name that is repeated in the query or
 * already in the map. The query goes in first, then the members of a JSON object or, for one
 * action, the plain body. The first error ends the work and may leave earlier parameters in the
 * result, so check for an error before using them.
 */
#include "httpparameters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>

namespace {

QString givenTwice(const QString &name)
{
    return QStringLiteral("the parameter %1 is given twice").arg(name);
}

} // namespace

QString HttpParameters::valueError(const QString &name, const QString &value)
{
    // Tabs and line breaks are in this category too, so a trailing tab is reported as a control
    // character, not as a space.
    const bool control = std::any_of(value.cbegin(), value.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control)
        return QStringLiteral("the value of %1 contains a control character").arg(name);
    if (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()))
        return QStringLiteral("the value of %1 begins or ends with a space").arg(name);
    return QString();
}

HttpParameters::Result HttpParameters::of(const QUrlQuery &query, const QByteArray &body,
                                          const QString &action)
{
    Result result;
    QSet<QString> seen;
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items) {
        // Checked against seen rather than the map: "key" never enters the map from the query, yet
        // must be caught when repeated.
        if (seen.contains(name)) {
            result.error = givenTwice(name);
            return result;
        }
        seen.insert(name);
        result.error = valueError(name, value);
        if (!result.ok())
            return result;
        if (name != QLatin1String("key"))
            result.params.insert(name, value);
    }

    auto take = [&result](const QString &name, const QVariant &value) {
        if (result.params.contains(name)) {
            result.error = givenTwice(name);
            return false;
        }
        result.params.insert(name, value);
        return true;
    };
    const QJsonDocument json = QJsonDocument::fromJson(body);
    // Any other body, a JSON array or broken JSON included, falls to the branch below.
    if (json.isObject()) {
        const QVariantMap members = json.object().toVariantMap();
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!take(it.key(), it.value()))
                return result;
        }
    } else if (action == QLatin1String("message") && !body.isEmpty()) {
        // The return value is not needed: if the query already gave a text, the error is in
        // result, which is returned either way.
        take(QStringLiteral("text"), QString::fromUtf8(body));
    }
    return result;
}
