#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDateTime;
class QTime;
class RemoteTarget;

// The one table of remote actions that HTTP, WebSocket and OSC share. Each
// action checks its parameters and either changes nothing and says why, or
// calls the target. Parameters arrive as the transport decoded them: text
// (query items), numbers (JSON, OSC) or both.
class RemoteActions
{
public:
    struct Result
    {
        enum Status { Ok = 200, BadRequest = 400, NotFound = 404, Conflict = 409 };
        Status status = Ok;
        QString error; // empty when status is Ok

        bool ok() const { return status == Ok; }
    };

    static constexpr int kMaxMessageLength = 500;

    explicit RemoteActions(RemoteTarget *target);

    // `action` as in the HTTP path after /api/ ("start", "message/clear").
    Result run(const QString &action, const QVariantMap &params) const;
    // What run() would answer, without calling the target: a bundle of
    // actions is checked whole before any of it runs.
    Result check(const QString &action, const QVariantMap &params) const;

    static bool exists(const QString &action);
    static QStringList names();
    // The parameter an action takes, or empty for one without.
    static QString parameterOf(const QString &action);
    // The parameters an action takes one of, the usual one first.
    static QStringList parametersOf(const QString &action);
    // Whole seconds from `now` to the next time the clock shows `until`
    // (0 when it shows it now, in the same second), in `now`'s time zone.
    static int secondsUntil(const QDateTime &now, const QTime &until);

private:
    RemoteTarget *target;
};
