#pragma once

#include "runningorder.h"
#include "showschedule.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class QUndoStack;
class TimerEngine;

// Runs a running order on the timer engine. Loading a show sets the timer
// to its first cue; going to a cue sets the timer as the Set button does
// (its duration, or the seconds left to its end time) and starts it if the
// timer was running. The controller records each cue's actual start (when
// the timer starts on it) and end (when the show moves on), pushes a cue's
// message when it starts and follows "when it ends: next" at zero. Every
// operation on the running order can be undone (history()). The clock is
// injected, so tests choose the time of day.
class ShowController final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    using TimerSetter = std::function<void(int seconds)>;
    using TimerRestorer = std::function<void(int duration, int remaining)>;
    using MessagePusher = std::function<void(const QString &text)>;

    explicit ShowController(TimerEngine *engine, QObject *parent = nullptr);
    ~ShowController() override;

    void setClock(Clock clock);
    // How the timer is set; by default the engine's setDuration.
    void setTimerSetter(TimerSetter setter);
    // How a count that was left is put back, stopped; by default the
    // engine's restore.
    void setTimerRestorer(TimerRestorer restorer);
    void setMessagePusher(MessagePusher pusher);
    // How a cue's message comes back with its cue (Previous, undo): by
    // default not at all.
    void setMessageRestorer(MessagePusher restorer);

    bool isLoaded() const { return loaded; }
    const RunningOrder &order() const { return show; }
    QString filePath() const { return path; }
    void setFilePath(const QString &file) { path = file; }
    // Changes with every change of the list, its plan or a cue's run.
    int revision() const { return changes; }
    // Changes only with the list and its plan (loading, editing, adding,
    // removing, moving cues), not when cues start and end: what a remote
    // page that lists the cues needs to fetch again for.
    int planRevision() const { return planChanges; }
    // The plan was edited since it was loaded or saved.
    bool isModified() const { return modified; }
    void setModified(bool edited) { modified = edited; }

    // A show of its own: the first cue is current and, unless a count is
    // running, the timer is set to it, not started. The undo history
    // starts afresh.
    void load(const RunningOrder &order, const QString &file = QString());
    // As load, for a list that is not in any file yet (a spreadsheet
    // imported): it can be undone, back to the show that was loaded.
    void importOrder(const RunningOrder &order);
    void unload();

    // What happened to one cue: its actual start and end, and the count it
    // was left with.
    struct Run
    {
        std::optional<qint64> start;
        std::optional<qint64> end;
        std::optional<Cue::Count> left;
    };
    // A show taken up after an unexpected end: the current cue, each cue's
    // run and when the show began, without touching the timer. `runs`
    // holds one entry per cue.
    void takeUp(int current, const QList<Run> &runs, std::optional<qint64> begun = std::nullopt);

    bool go(int index);
    bool next();
    // Back to the cue before: one that was left with time on its count is
    // taken up with that time and its own actual start, running if the
    // timer runs; one that never ran is gone to. The cue left has not run.
    bool previous();
    bool restart();
    // START on a current cue that has not started is Go on it: false when
    // there is none such, and START is the timer's own.
    bool startCue();

    QUndoStack *history() const { return undoStack; }
    bool undo();
    bool redo();

    // Editing; each keeps the current cue where it is. Removing the
    // current cue first goes to the one that takes its place.
    void setTitle(const QString &title);
    void setPlannedStart(const std::optional<QTime> &start);
    void setCue(int index, const Cue &cue);
    void insertCue(int index, const Cue &cue);
    void removeCue(int index);
    void moveCue(int from, int to);

    qint64 now() const;
    // The second the show's figures are read at (ShowSchedule::secondOf).
    qint64 showNow() const;
    // The seconds the timer has left for the current cue (negative in overtime).
    int currentLeft() const;
    ShowSchedule::Forecast forecast() const;
    std::optional<ShowSchedule::Plan> plan() const;
    // When cue `index` is planned to start, without building the whole plan.
    std::optional<qint64> plannedStartOf(int index) const;
    std::optional<int> overUnder(int index) const;

signals:
    void loadedChanged(bool loaded);
    // A running order was loaded: a new show, whatever was loaded before.
    void showLoaded();
    void changed(); // the list, the plan, the current cue or a cue's run
    void currentChanged(int index);
    // Something the operator should read: "This is the last cue."
    void notice(const QString &text);

private:
    // Where the show stands: its current cue, every cue's run and the count.
    struct Position
    {
        int current = -1;
        QList<Run> runs;
        std::optional<qint64> begun;
        Cue::Count count;
        bool running = false;
        qint64 countedAtMs = 0; // when `count` was true
    };
    // All of it, for what replaces the whole list.
    struct Whole
    {
        bool loaded = false;
        RunningOrder show;
        QString path;
        bool modified = false;
        Position position;
    };

    void goTo(int index, bool startIt, std::optional<qint64> endAt = std::nullopt);
    void stepBack();
    void removeCurrent();
    void onEngineStarted();
    void onTick(int seconds);
    void aimAtEndTime();
    void noteChange();
    void notePlanChange();
    void noteEdit();
    // The seconds its timer is set to, now or counted from the second `at`.
    int secondsFor(const Cue &cue) const;
    int secondsFor(const Cue &cue, qint64 at) const;
    qint64 nowMs() const;
    void replaceOrder(const RunningOrder &order, const QString &file);
    void putCount(const Cue::Count &count, bool running);

    // The undo history (showcontrollerhistory.cpp).
    void recordMove(const QString &label, const std::function<void()> &move);
    void recordEdit(const QString &label, std::function<void()> undo, std::function<void()> redo);
    Position position() const;
    void restore(const Position &p);
    Whole whole() const;
    void restoreWhole(const Whole &w);
    void clearHistory();

    // The edits themselves, as undo and redo make them again.
    void applyTitle(const QString &title);
    void applyPlannedStart(const std::optional<QTime> &start);
    void applyCue(int index, const Cue &cue);
    void putIn(int index, const Cue &cue);
    void takeOut(int index);
    void applyMove(int from, int to);

    TimerEngine *engine;
    Clock clock;
    TimerSetter setTimer;
    TimerRestorer restoreTimer;
    MessagePusher pushMessage;
    MessagePusher restoreMessage;
    QUndoStack *undoStack;
    RunningOrder show;
    QString path;
    // When the running count last started, and the second it counts from.
    std::optional<ShowSchedule::CountStart> countStart;
    // The second a count reached zero on, for the next cue's start.
    std::optional<qint64> zeroSecond;
    bool loaded = false;
    bool advancePending = false;
    bool modified = false;
    // A count put back, not a cue starting: nothing to record.
    bool restoring = false;
    // Undo or redo at work: what it does is no new step.
    bool replaying = false;
    int changes = 0;
    int planChanges = 0;
};
