#pragma once

#include "runningorder.h"
#include "showschedule.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class TimerEngine;

// Runs a running order on the timer engine. Going to a cue sets the timer
// as the Set button does (its duration, or the seconds left to its end time)
// and starts it if the timer was running; the controller records each cue's
// actual start (when the timer starts on it) and end (when the show moves
// on), pushes a cue's message when it starts and follows "when it ends:
// next" at zero. The clock is injected, so tests choose the time of day.
class ShowController final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    using TimerSetter = std::function<void(int seconds)>;
    using MessagePusher = std::function<void(const QString &text)>;

    explicit ShowController(TimerEngine *engine, QObject *parent = nullptr);

    void setClock(Clock clock);
    // How the timer is set; by default the engine's setDuration.
    void setTimerSetter(TimerSetter setter);
    void setMessagePusher(MessagePusher pusher);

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

    // Loading does not touch the timer: the operator goes to the first cue.
    void load(const RunningOrder &order, const QString &file = QString());
    void unload();

    // What happened to one cue: its actual start and end.
    struct Run
    {
        std::optional<qint64> start;
        std::optional<qint64> end;
    };
    // A show taken up after an unexpected end: the current cue and each
    // cue's run as they were, without touching the timer. `runs` holds one
    // entry per cue.
    void takeUp(int current, const QList<Run> &runs);

    bool go(int index);
    bool next();
    bool previous();
    bool restart();

    // Editing; each keeps the current cue where it is.
    void setTitle(const QString &title);
    void setPlannedStart(const std::optional<QTime> &start);
    void setCue(int index, const Cue &cue);
    void insertCue(int index, const Cue &cue);
    void removeCue(int index);
    void moveCue(int from, int to);

    qint64 now() const;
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
    void goTo(int index, bool startIt);
    void onEngineStarted();
    void onTick(int seconds);
    void aimAtEndTime();
    void noteChange();
    void notePlanChange();
    void noteEdit();
    int secondsFor(const Cue &cue) const;

    TimerEngine *engine;
    Clock clock;
    TimerSetter setTimer;
    MessagePusher pushMessage;
    RunningOrder show;
    QString path;
    bool loaded = false;
    bool advancePending = false;
    bool modified = false;
    int changes = 0;
    int planChanges = 0;
};
