#pragma once

#include <QString>
#include <QTime>

#include <optional>

// One segment of a running order: a title and either a planned length or a
// time of day it counts to ("until 14:30": from whenever it starts, it ends
// then). Speaker and notes are for the crew, never for the stage. The actual
// start and end are filled in as the show runs, in local seconds (see
// ShowTime) and are not part of the show file.
struct Cue
{
    enum class OnEnd { Stop, Next };

    static constexpr int kMaxTitleLength = 200;
    static constexpr int kMaxDuration = 999 * 60 + 59; // what the Set fields can hold

    QString title;
    int duration = 300;          // planned seconds, when endsAt is empty
    std::optional<QTime> endsAt; // the time of day it counts to
    QString speaker;
    QString notes;
    QString message; // pushed to the stage when the cue starts; empty: none
    OnEnd onEnd = OnEnd::Stop;

    std::optional<qint64> actualStart;
    std::optional<qint64> actualEnd;
    // The timer as the cue was left with it (what it had left, negative in
    // overtime, of its whole), so that Previous takes the cue up there.
    struct Count
    {
        int duration = 0;
        int remaining = 0;
        bool operator==(const Count &o) const
        {
            return duration == o.duration && remaining == o.remaining;
        }
    };
    std::optional<Count> leftWith;

    bool hasEndTime() const { return endsAt.has_value(); }
    bool started() const { return actualStart.has_value(); }
    bool ended() const { return actualEnd.has_value(); }
    void clearRun();
    // Its texts as they are shown: the title, the speaker and the message
    // one line each, the notes with their line breaks (see DisplayText).
    void tidyText();

    // The plan's part of two cues, without what happened when they ran.
    bool samePlan(const Cue &other) const;
};
