/*
 * Builds the JSON for the whole running order: toJson() writes the show's own fields and passes
 * each cue through entryJson, keeping the list's order. Unknown values are written as null and not
 * left out, so the objects have the same names whatever is known.
 */
#include "remoteshow.h"

#include <QJsonArray>

namespace {

// Unknown times are null, so a page can tell "none" from a time.
QJsonValue timeOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Duration and end time exclude each other: a cue with endsAt "21:00:00" reports a null duration,
// one of 300 seconds without it reports 300 and a null endsAt. hasOverUnder keeps an overUnder of
// 0, exactly on plan, apart from unknown.
QJsonObject entryJson(const RemoteShow::Entry &cue)
{
    return QJsonObject{
        {QStringLiteral("title"), cue.title},
        {QStringLiteral("duration"),
         cue.endsAt.isEmpty() ? QJsonValue(cue.duration) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("endsAt"), timeOrNull(cue.endsAt)},
        {QStringLiteral("speaker"), cue.speaker},
        {QStringLiteral("notes"), cue.notes},
        {QStringLiteral("onEnd"), cue.onEnd},
        {QStringLiteral("plannedStart"), timeOrNull(cue.plannedStart)},
        {QStringLiteral("actualStart"), timeOrNull(cue.actualStart)},
        {QStringLiteral("actualEnd"), timeOrNull(cue.actualEnd)},
        {QStringLiteral("overUnder"),
         cue.hasOverUnder ? QJsonValue(cue.overUnder) : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace

QJsonObject RemoteShow::toJson() const
{
    QJsonArray list;
    // Without cues this stays an empty array, not null.
    for (const Entry &cue : cues)
        list.append(entryJson(cue));
    return QJsonObject{
        {QStringLiteral("loaded"), loaded},
        {QStringLiteral("title"), title},
        {QStringLiteral("plannedStart"), timeOrNull(plannedStart)},
        {QStringLiteral("current"), current},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("planRevision"), planRevision},
        {QStringLiteral("cues"), list},
    };
}
