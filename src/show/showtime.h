#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// Moments of a show as "local seconds": seconds since the epoch of the local
// wall-clock time (UTC plus the zone's offset at that moment), so a time of
// day is that number modulo 86400 and the arithmetic stays in integers.
class ShowTime
{
public:
    static constexpr qint64 kDay = 86400;

    static qint64 localSeconds(const QDateTime &moment);
    // The same in milliseconds: where within its second a moment falls.
    static qint64 localMillis(const QDateTime &moment);
    static QTime timeOfDay(qint64 localSeconds);

    // The moment of a time of day nearest to `around`, within 12 hours either
    // way: "00:10" seen from 23:50 is ten past midnight of the next day.
    static qint64 nearest(QTime time, qint64 around);

    // "HH:MM:SS", and a signed span as "+01:20" or "-1:02:03".
    static QString clockText(qint64 localSeconds);
    static QString spanText(qint64 seconds);

    // A duration as "mm:ss", "h:mm:ss" or whole minutes ("5", "90").
    static std::optional<int> parseDuration(const QString &text);
    // A time of day as "hh:mm" or "hh:mm:ss", 24-hour.
    static std::optional<QTime> parseTimeOfDay(const QString &text);
    static QString durationText(int seconds);
    // A wait as a clock counts it down: "4:12", "0:45", "1:04:12".
    static QString waitText(qint64 seconds);
    static QString timeOfDayText(QTime time);
};
