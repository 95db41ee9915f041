/*
 * Converts moments, times of day and durations to and from text, with no state of its own. The
 * arithmetic reduces a moment to its place in the day with a remainder that also holds before the
 * epoch. Both parsers trim their text and let one helper split it into number groups; the helper
 * checks only the form, and each parser then decides which group counts and ranges it takes.
 */
#include "showtime.h"

#include <algorithm>
#include <array>

namespace {

// "1:05:30" as its numbers: up to three groups of ASCII digits, at most
// four digits each, between colons. Nothing for any other text.
struct Groups
{
    int count = 0;
    std::array<int, 3> value{};
    std::array<int, 3> digits{};
};

std::optional<Groups> groupsOf(QStringView text)
{
    Groups g;
    int digits = 0;
    int value = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            // A fifth digit ends the parse before it is added, so a group stays at 9999 or less
            // and cannot overflow an int.
            if (++digits > 4)
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        } else if (c == u':' && digits > 0 && g.count < 2) {
            // Colons store at most two groups, which leaves the third slot for the group after the
            // loop: "1:05:30" stores 1 and 5 here and 30 there.
            g.value[std::size_t(g.count)] = value;
            g.digits[std::size_t(g.count++)] = digits;
            digits = 0;
            value = 0;
        } else {
            return std::nullopt;
        }
    }
    // Empty text and a trailing colon, as in "5:", both arrive here without digits.
    if (digits == 0)
        return std::nullopt;
    g.value[std::size_t(g.count)] = value;
    g.digits[std::size_t(g.count++)] = digits;
    return g;
}

// Minutes or seconds as a clock writes them: two digits, 00 to 59.
bool isSixtieth(const Groups &g, int i)
{
    return g.digits[std::size_t(i)] == 2 && g.value[std::size_t(i)] <= 59;
}

} // namespace

qint64 ShowTime::localSeconds(const QDateTime &moment)
{
    // The offset is the one in force at this moment, so across a daylight saving change the
    // difference of two results is wall-clock time, not elapsed time.
    return moment.toSecsSinceEpoch() + moment.offsetFromUtc();
}

qint64 ShowTime::localMillis(const QDateTime &moment)
{
    return moment.toMSecsSinceEpoch() + qint64(moment.offsetFromUtc()) * 1000;
}

QTime ShowTime::timeOfDay(qint64 localSeconds)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes
    // 86399, which is 23:59:59.
    const qint64 inDay = ((localSeconds % kDay) + kDay) % kDay;
    return QTime(0, 0).addSecs(int(inDay));
}

qint64 ShowTime::nearest(QTime time, qint64 around)
{
    const qint64 midnight = around - (((around % kDay) + kDay) % kDay);
    // Seen from 23:50 (85800), 00:10 first gives 600, more than 43200 back, so a day is added:
    // 87000. A time exactly twelve hours away resolves to the earlier moment.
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
    const std::optional<Groups> g = groupsOf(QStringView(text).trimmed());
    if (!g)
        return std::nullopt;
    // Stays -1 when no form matches. "90" gives 5400, "5:30" gives 330 and "1:05:30" gives 3930.
    qint64 seconds = -1;
    if (g->count == 1 && g->digits[0] <= 4)
        seconds = qint64(g->value[0]) * 60;
    else if (g->count == 2 && g->digits[0] <= 3 && isSixtieth(*g, 1))
        seconds = qint64(g->value[0]) * 60 + g->value[1];
    else if (g->count == 3 && g->digits[0] <= 2 && isSixtieth(*g, 1) && isSixtieth(*g, 2))
        seconds = qint64(g->value[0]) * 3600 + g->value[1] * 60 + g->value[2];
    // The longest duration is 59999 seconds: "999:59" and "16:39:59" pass, "1000" does not.
    if (seconds < 0 || seconds > 999 * 60 + 59)
        return std::nullopt;
    return int(seconds);
}

// Hours 0 to 23 in one or two digits; there is no 24:00, the day's end is
// the next day's 00:00.
std::optional<QTime> ShowTime::parseTimeOfDay(const QString &text)
{
    const std::optional<Groups> g = groupsOf(QStringView(text).trimmed());
    // A bare "19" is refused because a time of day needs at least one colon; "9:05" passes, "9:5"
    // does not.
    if (!g || g->count < 2 || g->digits[0] > 2 || g->value[0] > 23 || !isSixtieth(*g, 1) ||
        (g->count == 3 && !isSixtieth(*g, 2)))
        return std::nullopt;
    return QTime(g->value[0], g->value[1], g->count == 3 ? g->value[2] : 0);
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

QString ShowTime::waitText(qint64 seconds)
{
    const qint64 a = std::max<qint64>(0, seconds);
    if (a >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(a / 3600)
            .arg((a / 60) % 60, 2, 10, QChar(u'0'))
            .arg(a % 60, 2, 10, QChar(u'0'));
    // Minutes are not padded here, unlike in durationText: 252 seconds read "4:12".
    return QStringLiteral("%1:%2").arg(a / 60).arg(a % 60, 2, 10, QChar(u'0'));
}

QString ShowTime::timeOfDayText(QTime time)
{
    return time.toString(time.second() == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
}
