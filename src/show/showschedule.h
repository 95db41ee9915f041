#pragma once

#include "runningorder.h"

#include <QList>

#include <optional>

// The show's arithmetic: when each cue is planned to start, and how far the
// show runs ahead of or behind that plan. Everything is in local seconds
// (ShowTime) and depends only on its arguments, so the tests set the clock.
class ShowSchedule
{
public:
    struct Plan
    {
        QList<qint64> starts; // one per cue
        QList<qint64> ends;
        qint64 end = 0;
    };

    struct Forecast
    {
        qint64 expectedEnd = 0;
        std::optional<qint64> plannedEnd; // none without a planned start
        std::optional<int> offset;        // seconds: positive behind, negative ahead
        // When the current cue is expected to start, while it has not, and
        // to end; the cues after it follow from there.
        std::optional<qint64> currentStart;
        qint64 currentEnd = 0;
    };

    // The plan: the show's start, then each cue starts when the one before
    // is planned to end; a cue with an end time of day is planned to end
    // then (or at its start, if that is later). The planned start is taken
    // on the day nearest to `anchor`. Nothing without a planned start.
    static std::optional<Plan> plan(const RunningOrder &order, qint64 anchor);

    // The planned start of cue `index` and the planned end of the show, in
    // one pass and without the lists: what a tick needs of the plan.
    struct Landmarks
    {
        qint64 start = 0;
        qint64 end = 0;
    };
    static std::optional<Landmarks> landmarks(const RunningOrder &order, qint64 anchor, int index);

    // The moment the plan is read against: when the show began (the first
    // start it recorded, or the first cue's in the list that has run), else now.
    static qint64 anchorOf(const RunningOrder &order, qint64 now);

    // The show's expected end and its offset from the plan at `now`, with
    // `currentLeft` the seconds the timer still has for the current cue
    // (negative in overtime). Expected end: now plus what is left of the
    // current cue plus the planned lengths of the cues after it, each cue
    // with an end time of day ending then at the earliest.
    static Forecast forecast(const RunningOrder &order, qint64 now, int currentLeft);

    // When each cue is expected to start, by the forecast's reckoning: the
    // current cue, if it has not started, and each cue after it. Nothing for
    // the cues before the current one or a current cue that has started.
    static QList<std::optional<qint64>> expectedStarts(const RunningOrder &order, qint64 now,
                                                       int currentLeft);

    // How many seconds cue `index` ran over (negative: under) its plan:
    // known once it has ended; while it runs, only once it is over.
    static std::optional<int> overUnder(const RunningOrder &order, int index, qint64 now,
                                        int currentLeft);

    // When a cue is planned to end if it starts at `start`.
    static qint64 plannedEndFrom(const Cue &cue, qint64 start);
};
