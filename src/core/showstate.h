#pragma once

#include <QList>
#include <QString>

#include <optional>

// The live show, as it must survive a crash: written to a small file next to
// the settings store whenever it changes, marked finished by a clean quit,
// and read at the next start. Never part of the settings record.
struct ShowState
{
    // The most a count holds either way in a show this program runs: far
    // past the Set fields' 999:59 and a count to any time of day.
    static constexpr int kMaxSeconds = 100 * 3600;
    static constexpr int kMaxMessageLength = 500; // as the message field holds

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
    // for the same show), each cue's actual start and end in local seconds
    // of the day's clock (-1: not yet) with the count it was left with, and
    // when the show began (-1: not yet).
    struct CueRun
    {
        qint64 start = -1;
        qint64 end = -1;
        bool hasLeft = false;
        int leftDuration = 0;
        int leftRemaining = 0;
        bool operator==(const CueRun &o) const
        {
            return start == o.start && end == o.end && hasLeft == o.hasLeft &&
                   leftDuration == o.leftDuration && leftRemaining == o.leftRemaining;
        }
    };
    QString showFile;
    int cue = -1;
    QString cueTitle;
    QList<CueRun> cueRuns;
    qint64 begun = -1;

    // Where real time `now` puts the count: a running countdown went on by
    // the whole seconds since `at`, into overtime only if that is on.
    int remainingAt(qint64 now) const;
    // Whether the count stops at `remainingAt(now)` (a countdown without
    // overtime that reached zero meanwhile).
    bool runningAt(qint64 now) const;
    // Whether every value is one the program itself can hold: a running
    // show has the time of its count, the view is one of the three.
    bool isPossible() const;

    bool operator==(const ShowState &o) const;
    bool operator!=(const ShowState &o) const { return !(*this == o); }
};

namespace ShowStateFile {

// A show left unfinished longer ago than this is not taken up: the
// audience has long gone home.
inline constexpr qint64 kMaxAgeMs = 12 * 3600 * 1000;
// How far ahead of this machine's clock a record may be and still count as
// now (a clock set right after a crash).
inline constexpr qint64 kAheadMs = 5 * 60 * 1000;

QString path();
// Where a file that cannot be read, or holds what the program never
// writes, is left for inspection.
QString damagedPath();
// Where a show too old to take up is left.
QString stalePath();

// Why the path cannot hold the state (something other than a regular
// file sits there: a folder, a pipe, a link); empty when it can.
QString unusableReason();

// Atomic: the old file stays whole until the new one is complete. Never
// through a link, never into anything but a regular file.
bool write(const ShowState &state, QString *reason = nullptr);
// The stored state; nothing for no file or one that is no regular file,
// and for a damaged or impossible one, which is moved aside first.
std::optional<ShowState> read();

// What a start finds: an unfinished show to take up where real time
// `now` (ms since the epoch) puts it, or none. A damaged, impossible or
// too old file is set aside and `notice` says so in one line.
struct Found
{
    std::optional<ShowState> show;
    QString notice;
};
Found takeUp(qint64 now);

} // namespace ShowStateFile
