#pragma once

#include "runningorder.h"
#include "showreport.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Reads the show's journal line by line, as it was written, and keeps what
// the report needs of it: for the show in progress and for the last one in
// which a cue ran, the plan as it was last edited, each cue's run and
// over/under as the running order recorded them, the messages the stage
// showed during each cue, and when the timer last stopped. It also says
// what a journal line holds: ShowJournal writes with its helpers.
//
// A line is a JSON object with `seq` (growing by one), `t` (wall time, ms
// since the epoch), `op`, and the timer's `running` and `left` after it.
// `show` opens a section with its plan; `begin` (a start of the program)
// and `close` (the running order closed) open one without; `resume`
// continues the section after an unexpected end.
class JournalReplay
{
public:
    // Bounds of what is kept, whatever a damaged or hostile file holds.
    static constexpr int kMaxShown = 2000;
    static constexpr int kMaxTextLength = 500;

    void take(const QJsonObject &line);
    qint64 lastSeq() const { return seq; }

    // The report of the show in progress when a cue of it has run, else of
    // the last show in which one did, else of the show loaded. `live`: the
    // section in progress is the running program's own, its current cue at
    // `now` (local seconds) with `currentLeft` seconds on its timer.
    ShowReport report(bool live, qint64 now, int currentLeft) const;

    // Whether the section in progress is of this running order, from this
    // file: a show taken up after a crash goes on in it.
    bool isShowInProgress(const RunningOrder &order, const QString &file) const;

    // --- What a line holds, for the writer
    static QJsonObject planLine(const char *op, const RunningOrder &order, const QString &file,
                                const QList<std::optional<int>> &overUnder);
    // The cues that differ from `before`, or the whole list when too many
    // do or the count changed: a small edit costs a small line.
    static QJsonObject editLine(const RunningOrder &before, const RunningOrder &after,
                                const QList<std::optional<int>> &overUnder);
    static QJsonObject runLine(const RunningOrder &order, int index,
                               const std::optional<int> &overUnder);
    // Whether the part of the plan the journal keeps differs.
    static bool planDiffers(const RunningOrder &a, const RunningOrder &b);

private:
    struct Shown
    {
        int cue = -1;
        QString title;
        QString text;
    };
    struct Section
    {
        bool hasPlan = false;
        QString file;
        RunningOrder order;
        QList<std::optional<int>> overUnder; // one per cue, as recorded
        QList<Shown> shown;
        QString onStage;
        bool running = false;
        std::optional<qint64> stoppedAt; // local seconds
        qint64 firstMs = 0;
        bool anyRun = false;
        bool full = false;
    };

    void open(const QJsonObject &line, bool withPlan);
    void takePlan(Section &s, const QJsonObject &line);
    void takeRun(Section &s, const QJsonObject &line);
    void takeCue(Section &s, const QJsonObject &line);
    void takeMessage(Section &s, const QJsonObject &line);
    static void noteShown(Section &s, int cue, const QString &text);
    static ShowReport reportOf(const Section &s, bool live, qint64 now, int currentLeft);

    Section current;
    Section lastRun;
    qint64 seq = 0;
};
