/*
 * Turns seconds into signed minutes and seconds: -90 becomes "-01:30".
 */
#include "timertext.h"

#include <QtGlobal>

QString TimerText::format(int seconds)
{
    // Widened first, because the lowest int has no positive counterpart.
    const qint64 a = qAbs(qint64(seconds));
    const QString text = QStringLiteral("%1:%2")
                             .arg(a / 60, 2, 10, QLatin1Char('0'))
                             .arg(a % 60, 2, 10, QLatin1Char('0'));
    return seconds < 0 ? QLatin1Char('-') + text : text;
}
