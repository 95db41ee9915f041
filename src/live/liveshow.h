#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ShowController;
class TimerEngine;
struct ShowState;

// The show as it runs, in one place and without a widget: the count, its
// direction, the message on stage, blackout, the view, whether the stage
// is shown, and the running order with its current cue. Every input (the
// control window, the show keys, the Running Order window, the remote
// control) calls its operations; every view (the stage, the control
// window's readouts, the preview, the remote state, the state file)
// follows `changed`. Each operation exists once, so it means the same
// whichever path it came by.
class LiveShow final : public QObject
{
    Q_OBJECT

public:
    enum Change : unsigned {
        Count = 0x1,     // the time left (every tick)
        Running = 0x2,   // started or stopped
        Duration = 0x4,  // a new time was set (the progress bar's whole)
        Direction = 0x8, // counting up or down
        Message = 0x10,  // the text on stage, or a flash of it
        Blackout = 0x20,
        View = 0x40,
        Output = 0x80, // the stage shown or hidden
        Cue = 0x100,   // the running order: its list, plan or current cue
    };
    Q_DECLARE_FLAGS(Changes, Change)

    enum class Origin { Operator, Cue };
    // The operations of the count, as `operated` names them.
    enum class Operation { Set, Add, Start, Pause, Reset, CountUp, CountDown };
    enum ViewMode { Timer = 0, Clock = 1, Both = 2 };

    explicit LiveShow(QObject *parent = nullptr);

    TimerEngine *engine() const { return timer; }
    ShowController *rundown() const { return order; }

    int remaining() const;
    int duration() const;
    bool isRunning() const;
    bool isCountUp() const;
    QString message() const { return messageText; }
    Origin messageOrigin() const { return origin; }
    // Grows with each flash the stage is asked for.
    int flashCount() const { return flashes; }
    bool isBlackout() const { return blackout; }
    int view() const { return viewMode; }
    bool isOutputShown() const { return outputShown; }

    // What presets and ready-made messages refer to, by number.
    const QList<int> &presets() const { return presetList; }
    void setPresets(const QList<int> &seconds) { presetList = seconds; }
    const QStringList &readyMessages() const { return readyTexts; }
    void setReadyMessages(const QStringList &texts) { readyTexts = texts; }
    void setOvertimeEnabled(bool on);

    // --- The count
    void setDuration(int seconds);
    void addSeconds(int seconds);
    // Out of range: nothing happens.
    void selectPreset(int index);
    void start();
    void pause();
    void toggle();
    void reset();
    void setCountUp(bool up);
    // Counts down from `seconds` as Set does, a count-up switched back to
    // counting down first: the show counts to a time of day.
    void countDownFrom(int seconds);
    // The show as the state file keeps it: the count as of its last tick
    // (and when that was, wall time), the stage, and the running order's
    // current cue and what has happened to each cue.
    ShowState snapshot() const;
    // Takes up a show that ended without a clean quit where real time puts
    // it now (`now` in milliseconds since the epoch). A running order named
    // in `state` must be loaded first; its cue and history are taken up
    // only when the cue there still has the title it had.
    void resume(const ShowState &state, qint64 now);
    // This run took up a show after an unexpected end.
    bool wasResumed() const { return resumed; }

    // --- The stage
    // An empty text (after trimming) changes nothing.
    void pushMessage(const QString &text, bool flash = false);
    void clearMessage();
    // Without a message nothing happens.
    void flashMessage();
    // Out of range: nothing happens.
    void pushReadyMessage(int index, bool flash = false);
    void setBlackout(bool on);
    void toggleBlackout();
    // Out of range: nothing happens.
    void setView(int mode);
    void setOutputShown(bool shown);
    void toggleOutputShown();

    // --- The running order; false where there was nothing to go to.
    // start() and toggle() on a cue that has not started are Go on it.
    bool goToCue(int index);
    bool nextCue();
    bool previousCue();
    bool restartCue();
    // The running order's last operation undone, or made again; false
    // when there is none.
    bool undoCue();
    bool redoCue();

signals:
    void changed(LiveShow::Changes what);
    // The stage is to flash the message on it now.
    void messageFlashed();
    // An operation of the count was asked for, by whatever input, with its
    // seconds (Set, Add). What happens to the stage and the running order
    // shows in `changed` and the running order's own signals.
    void operated(LiveShow::Operation operation, int seconds);

private:
    void setMessage(const QString &text, Origin from);
    void note(Changes what);
    void resumeRundown(const ShowState &state);

    TimerEngine *timer;
    ShowController *order;
    QString messageText;
    Origin origin = Origin::Operator;
    int flashes = 0;
    bool blackout = false;
    int viewMode = Both;
    bool outputShown = true;
    bool overtime = true;
    bool resumed = false;
    // When the count was last true, in wall time: its last tick or start.
    qint64 countAt = 0;
    QList<int> presetList;
    QStringList readyTexts;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LiveShow::Changes)
