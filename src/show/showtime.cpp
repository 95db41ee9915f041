/*
 * Converts between local seconds, times of day and the texts shown or typed for them. Days start
 * at multiples of kDay, so finding a time of day or the nearest such moment is plain integer
 * arithmetic. The parsers trim the text, match it as a whole against fixed patterns and return
 * nothing when it does not fit.
 */
#include "showtime.h"

#include <QRegularExpression>

qint64 ShowTime::localSeconds(const QDateTime &moment)
{
    return moment.toSecsSinceEpoch() + moment.offsetFromUtc();
}

QTime ShowTime::timeOfDay(qint64 localSeconds)
{
    // In C++ the remainder of a negative number is negative; adding a day and reducing again mends
    // that: -1 becomes 86399, which is 23:59:59.
    const qint64 inDay = ((localSeconds % kDay) + kDay) % kDay;
    return QTime(0, 0).addSecs(int(inDay));
}

qint64 ShowTime::nearest(QTime time, qint64 around)
{
    // Starts on the day of `around` and shifts by one day at most. With around at 85800 (23:50)
    // and time 00:10, moment is 600, below 42600, and becomes 87000. A time exactly 12 hours away
    // is taken as the earlier one.
    const qint64 midnight = around - (((around % kDay) + kDay) % kDay);
    qint64 moment = midnight + QTime(0, 0).secsTo(time);
    if (moment < around - kDay / 2)
        moment += kDay;
    else if (moment >= around + kDay / 2)
        moment -= kDay;
    return moment;
}

QString ShowTime::clockText(qint64 localSeconds)
{
    return timeOfDay(localSeconds).toString(QStringLiteral("HH:mm:ss"));
}

QString ShowTime::spanText(qint64 seconds)
{
    // Zero gets the plus sign.
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const qint64 a = seconds < 0 ? -seconds : seconds;
    const qint64 h = a / 3600, m = (a / 60) % 60, s = a % 60;
    if (h > 0)
        return QStringLiteral("%1%2:%3:%4")
            .arg(sign)
            .arg(h)
            .arg(m, 2, 10, QChar(u'0'))
            .arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(m, 2, 10, QChar(u'0'))
        .arg(s, 2, 10, QChar(u'0'));
}

std::optional<int> ShowTime::parseDuration(const QString &text)
{
    static const QRegularExpression minutes(QStringLiteral("^(\\d{1,4})$"));
    static const QRegularExpression minSec(QStringLiteral("^(\\d{1,3}):([0-5]\\d)$"));
    static const QRegularExpression hourMinSec(
        QStringLiteral("^(\\d{1,2}):([0-5]\\d):([0-5]\\d)$"));
    const QString t = text.trimmed();
    qint64 seconds = -1;
    if (const auto m = minutes.match(t); m.hasMatch())
        seconds = m.captured(1).toLongLong() * 60;
    else if (const auto m = minSec.match(t); m.hasMatch())
        seconds = m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong();
    else if (const auto m = hourMinSec.match(t); m.hasMatch())
        seconds = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
                  m.captured(3).toLongLong();
    // Catches both no match (-1) and a matching text that is too long: "999:59" gives 59999 and
    // passes, "1000" gives 60000 and does not.
    if (seconds < 0 || seconds > 999 * 60 + 59)
        return std::nullopt;
    return int(seconds);
}

std::optional<QTime> ShowTime::parseTimeOfDay(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^([01]?\\d|2[0-3]):([0-5]\\d)(?::([0-5]\\d))?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Without seconds the third group is empty, and toInt makes it 0.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString ShowTime::durationText(int seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
            .arg(seconds % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString ShowTime::timeOfDayText(QTime time)
{
    // Zero seconds are dropped; parseTimeOfDay reads the short form back as the same time.
    return time.toString(time.second() == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
}
