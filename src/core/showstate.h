#pragma once

#include <QList>
#include <QString>

#include <optional>

// The live show, as it must survive a crash: written to a small file next to
// the settings store whenever it changes, marked finished by a clean quit,
// and read at the next start. Never part of the settings record.
struct ShowState
{
    bool finished = true;
    int duration = 0;
    int remaining = 0;
    bool running = false;
    // When `remaining` was true, in milliseconds since the epoch (wall time:
    // the machine may have been off in between).
    qint64 at = 0;
    bool countUp = false;
    bool overtime = true;
    QString message;
    int view = 2;
    bool outputVisible = true;
    bool blackout = false;
    // The message came with a cue and ends with it.
    bool messageFromCue = false;

    // The running order, while one is loaded: its file, the current cue
    // (its index, and its title so that a file changed since is not taken
    // for the same show) and each cue's actual start and end in local
    // seconds of the day's clock (-1: not yet).
    struct CueRun
    {
        qint64 start = -1;
        qint64 end = -1;
        bool operator==(const CueRun &o) const { return start == o.start && end == o.end; }
    };
    QString showFile;
    int cue = -1;
    QString cueTitle;
    QList<CueRun> cueRuns;

    // Where real time `now` puts the count: a running countdown went on by
    // the whole seconds since `at`, into overtime only if that is on.
    int remainingAt(qint64 now) const;
    // Whether the count stops at `remainingAt(now)` (a countdown without
    // overtime that reached zero meanwhile).
    bool runningAt(qint64 now) const;

    bool operator==(const ShowState &o) const;
    bool operator!=(const ShowState &o) const { return !(*this == o); }
};

namespace ShowStateFile {

QString path();
// Where a file that cannot be read is left for inspection.
QString damagedPath();

// Atomic: the old file stays whole until the new one is complete.
bool write(const ShowState &state);
// The stored state; nothing for no file, and for a damaged one, which is
// moved aside first.
std::optional<ShowState> read();

} // namespace ShowStateFile
