#include "showschedule.h"

#include "showtime.h"

#include <algorithm>

qint64 ShowSchedule::plannedEndFrom(const Cue &cue, qint64 start)
{
    if (cue.endsAt)
        return std::max(start, ShowTime::nearest(*cue.endsAt, start));
    return start + cue.duration;
}

qint64 ShowSchedule::anchorOf(const RunningOrder &order, qint64 now)
{
    const qint64 anchor = order.begun ? std::min(*order.begun, now) : now;
    for (const Cue &cue : order.cues) {
        if (cue.started())
            return std::min(*cue.actualStart, anchor);
    }
    return anchor;
}

std::optional<ShowSchedule::Plan> ShowSchedule::plan(const RunningOrder &order, qint64 anchor)
{
    if (!order.plannedStart)
        return std::nullopt;
    Plan result;
    result.starts.reserve(order.count());
    result.ends.reserve(order.count());
    qint64 t = ShowTime::nearest(*order.plannedStart, anchor);
    for (const Cue &cue : order.cues) {
        result.starts.append(t);
        t = plannedEndFrom(cue, t);
        result.ends.append(t);
    }
    result.end = t;
    return result;
}

std::optional<ShowSchedule::Landmarks> ShowSchedule::landmarks(const RunningOrder &order,
                                                               qint64 anchor, int index)
{
    if (!order.plannedStart)
        return std::nullopt;
    Landmarks result;
    qint64 t = ShowTime::nearest(*order.plannedStart, anchor);
    result.start = t;
    // Walked once a second over up to a thousand cues: straight through the
    // array, no per-element checks.
    const Cue *cues = order.cues.constData();
    for (int i = 0; i < order.count(); ++i) {
        if (i == index)
            result.start = t;
        t = plannedEndFrom(cues[i], t);
    }
    result.end = t;
    return result;
}

ShowSchedule::Forecast ShowSchedule::forecast(const RunningOrder &order, qint64 now,
                                              int currentLeft)
{
    Forecast result;
    result.expectedEnd = now;
    const Cue *current = order.currentCue();
    if (!current)
        return result;
    const std::optional<Landmarks> planned = landmarks(order, anchorOf(order, now), order.current);
    const int left = std::max(0, currentLeft);

    // Where the current cue ends: a cue that has ended leaves the rest to
    // start now; one that runs ends when its time is up (a time of day
    // holds whatever the timer says); one not yet started starts now, or
    // at its planned start if that is still to come.
    qint64 t;
    if (current->ended()) {
        t = now;
    } else if (current->started()) {
        t = current->hasEndTime()
                ? std::max(now, ShowTime::nearest(*current->endsAt, *current->actualStart))
                : now + left;
    } else {
        qint64 start = now;
        if (planned)
            start = std::max(now, planned->start);
        result.currentStart = start;
        t = current->hasEndTime() ? plannedEndFrom(*current, start) : start + left;
    }
    result.currentEnd = t;
    const Cue *cues = order.cues.constData();
    for (int i = order.current + 1; i < order.count(); ++i)
        t = plannedEndFrom(cues[i], t);

    result.expectedEnd = t;
    if (planned) {
        result.plannedEnd = planned->end;
        result.offset = int(t - planned->end);
    }
    return result;
}

QList<std::optional<qint64>> ShowSchedule::expectedStarts(const RunningOrder &order, qint64 now,
                                                          int currentLeft)
{
    QList<std::optional<qint64>> starts(order.count());
    if (!order.currentCue())
        return starts;
    // The same walk as the forecast's, so that the last cue's expected end
    // is the show's.
    const Forecast forecast = ShowSchedule::forecast(order, now, currentLeft);
    starts[order.current] = forecast.currentStart;
    qint64 t = forecast.currentEnd;
    for (int i = order.current + 1; i < order.count(); ++i) {
        starts[i] = t;
        t = plannedEndFrom(order.cues.at(i), t);
    }
    return starts;
}

std::optional<int> ShowSchedule::overUnder(const RunningOrder &order, int index, qint64 now,
                                           int currentLeft)
{
    if (!order.isValidIndex(index))
        return std::nullopt;
    const Cue &cue = order.cues.at(index);
    if (!cue.started())
        return std::nullopt;
    const qint64 due = plannedEndFrom(cue, *cue.actualStart);
    if (cue.ended())
        return int(*cue.actualEnd - due);
    if (index != order.current)
        return std::nullopt;
    const qint64 over = cue.hasEndTime() ? now - due : qint64(-currentLeft);
    return over > 0 ? std::optional<int>(int(over)) : std::nullopt;
}
