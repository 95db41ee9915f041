/*
 * Keeps the state of the running show and announces each kind of change with a flag in changed().
 * The count lives in the timer and the cues in the ShowController, both owned as children, while
 * message, view, blackout and output are held here. Control runs both ways: operations call into
 * the controller, and the controller sets the time and the message through the callbacks installed
 * in the constructor. snapshot() and resume() are a pair, so a field added to one needs its
 * counterpart in the other.
 */
#include "liveshow.h"

#include "displaytext.h"
#include "showcontroller.h"
#include "showstate.h"
#include "timerengine.h"

#include <QDateTime>

#include <algorithm>

LiveShow::LiveShow(QObject *parent)
    : QObject(parent)
    , timer(new TimerEngine(this))
    , order(new ShowController(timer, this))
{
    // Wall time is used because the moment goes into the state file and must still mean something
    // to a later run of the program.
    connect(timer, &TimerEngine::tick, this, [this] {
        countAt = QDateTime::currentMSecsSinceEpoch();
        note(Count);
    });
    connect(timer, &TimerEngine::stateChanged, this, [this](bool running) {
        // A start holds the count as of now until the first tick.
        if (running)
            countAt = QDateTime::currentMSecsSinceEpoch();
        note(Running);
    });
    connect(order, &ShowController::changed, this, [this] { note(Cue); });
    // Going to a cue sets the time as Set does; its message is the cue's.
    order->setTimerSetter([this](int seconds) { setDuration(seconds); });
    // Unlike the setter above, this puts back a count that was partly used and emits no
    // operated(), so Duration has to be noted by hand.
    order->setTimerRestorer([this](int duration, int remaining) {
        timer->restore(duration, remaining);
        note(Duration);
    });
    order->setMessagePusher([this](const QString &text) { setMessage(text, Origin::Cue); });
    // A cue taken up again brings its message back, unless the operator's
    // own is on stage.
    order->setMessageRestorer([this](const QString &text) {
        // The test for an empty text is needed besides the origin, because clearMessage() sets the
        // origin back to Operator.
        if (origin == Origin::Cue || messageText.isEmpty())
            setMessage(text, Origin::Cue);
    });
    // A cue's message ends with its cue; one the operator pushed stays.
    connect(order, &ShowController::currentChanged, this, [this] {
        if (origin == Origin::Cue)
            clearMessage();
    });
}

void LiveShow::note(Changes what)
{
    emit changed(what);
}

int LiveShow::remaining() const
{
    return timer->remaining();
}

int LiveShow::duration() const
{
    return timer->duration();
}

bool LiveShow::isRunning() const
{
    return timer->isRunning();
}

bool LiveShow::isCountUp() const
{
    return timer->isCountUp();
}

void LiveShow::setOvertimeEnabled(bool on)
{
    // A copy is kept for snapshot(), which reads it from here.
    overtime = on;
    timer->setOvertimeEnabled(on);
}

// --- The count

void LiveShow::setDuration(int seconds)
{
    // Cues set their time through here as well, so operated(Set) does not always mean that someone
    // pressed Set.
    timer->setDuration(seconds);
    note(Duration);
    emit operated(Operation::Set, seconds);
}

void LiveShow::addSeconds(int seconds)
{
    timer->addSeconds(seconds);
    emit operated(Operation::Add, seconds);
}

void LiveShow::selectPreset(int index)
{
    if (index >= 0 && index < presetList.size())
        setDuration(presetList.at(index));
}

// START on a running order's cue that has not started is Go on it: the
// cue's own time, its actual start recorded, its message pushed.
void LiveShow::start()
{
    if (!order->startCue())
        timer->start();
    emit operated(Operation::Start, 0);
}

void LiveShow::pause()
{
    timer->pause();
    emit operated(Operation::Pause, 0);
}

void LiveShow::toggle()
{
    // Goes through pause() and start() rather than the timer, so a waiting cue is started properly
    // and operated() is emitted.
    if (timer->isRunning())
        pause();
    else
        start();
}

void LiveShow::reset()
{
    timer->reset();
    emit operated(Operation::Reset, 0);
}

void LiveShow::setCountUp(bool up)
{
    // Asking for the direction already in use emits nothing, so countDownFrom() on a countdown
    // reports only Set.
    if (timer->isCountUp() == up)
        return;
    timer->setCountUp(up);
    note(Direction);
    emit operated(up ? Operation::CountUp : Operation::CountDown, 0);
}

void LiveShow::countDownFrom(int seconds)
{
    setCountUp(false);
    setDuration(seconds);
}

// --- The state file

ShowState LiveShow::snapshot() const
{
    ShowState s;
    s.duration = timer->duration();
    s.remaining = timer->remaining();
    s.running = timer->isRunning();
    // This is the moment of the last tick or start, not of the snapshot: `remaining` was true
    // then, and the time since must be reckoned from there.
    s.at = countAt;
    s.countUp = timer->isCountUp();
    s.overtime = overtime;
    s.message = messageText;
    s.messageFromCue = origin == Origin::Cue && !messageText.isEmpty();
    s.view = viewMode;
    s.outputVisible = outputShown;
    s.blackout = blackout;
    if (!order->isLoaded())
        return s;
    const RunningOrder &o = order->order();
    s.showFile = order->filePath();
    s.cue = o.current;
    // The global qualifier is needed because Cue alone names the change flag inside this class.
    if (const ::Cue *cue = o.currentCue())
        s.cueTitle = cue->title;
    for (const ::Cue &cue : o.cues) {
        // -1 stands for a moment that has not come; resumeRundown() turns negative values back
        // into empty ones.
        ShowState::CueRun run{cue.actualStart.value_or(-1), cue.actualEnd.value_or(-1)};
        if (cue.leftWith) {
            run.hasLeft = true;
            run.leftDuration = cue.leftWith->duration;
            run.leftRemaining = cue.leftWith->remaining;
        }
        s.cueRuns.append(run);
    }
    s.begun = o.begun.value_or(-1);
    return s;
}

void LiveShow::resume(const ShowState &state, qint64 now)
{
    // Set before anything is announced, so a slot called during the steps below already sees
    // wasResumed() as true.
    resumed = true;
    // The running order comes first and the saved count and stage after it, so the saved values
    // have the last word.
    resumeRundown(state);
    setCountUp(state.countUp);
    timer->restore(state.duration, state.remainingAt(now));
    note(Duration);
    setView(state.view);
    if (!state.message.isEmpty())
        setMessage(state.message, state.messageFromCue ? Origin::Cue : Origin::Operator);
    setBlackout(state.blackout);
    setOutputShown(state.outputVisible);
    // The timer is started directly: start() would first try to start the current cue and would
    // emit operated(Start).
    if (state.runningAt(now))
        timer->start();
}

void LiveShow::resumeRundown(const ShowState &state)
{
    if (!order->isLoaded() || state.cue < 0)
        return;
    const RunningOrder &o = order->order();
    // Runs are matched to cues by position, so the counts must agree as well as the title: 5 saved
    // runs do not fit a list of 6 cues. On a mismatch only the cue history is dropped, and
    // resume() goes on with the count and the stage.
    if (!o.isValidIndex(state.cue) || o.cues.at(state.cue).title != state.cueTitle ||
        state.cueRuns.size() != o.count())
        return;
    const auto moment = [](qint64 at) {
        return at >= 0 ? std::optional<qint64>(at) : std::nullopt;
    };
    QList<ShowController::Run> runs;
    for (const ShowState::CueRun &run : state.cueRuns) {
        runs.append({moment(run.start), moment(run.end),
                     run.hasLeft ? std::optional(::Cue::Count{run.leftDuration, run.leftRemaining})
                                 : std::nullopt});
    }
    order->takeUp(state.cue, runs, moment(state.begun));
}

// --- The stage

void LiveShow::setMessage(const QString &text, Origin from)
{
    // One paragraph of plain characters, however it came: wrapping is the
    // stage's job, and no control or direction override reaches it.
    const QString trimmed = DisplayText::oneLine(text).trimmed();
    // An empty text leaves the present message standing; only clearMessage() removes it. The same
    // text sent again does pass, since it may come with a different origin.
    if (trimmed.isEmpty())
        return;
    messageText = trimmed;
    origin = from;
    note(Message);
}

void LiveShow::pushMessage(const QString &text, bool flash)
{
    setMessage(text, Origin::Operator);
    if (flash)
        flashMessage();
}

void LiveShow::clearMessage()
{
    if (messageText.isEmpty())
        return;
    messageText.clear();
    origin = Origin::Operator;
    note(Message);
}

void LiveShow::flashMessage()
{
    if (messageText.isEmpty())
        return;
    // Raised before the signals, so a slot that reads flashCount() gets the new number.
    ++flashes;
    emit messageFlashed();
    note(Message);
}

void LiveShow::pushReadyMessage(int index, bool flash)
{
    if (index >= 0 && index < readyTexts.size())
        pushMessage(readyTexts.at(index), flash);
}

void LiveShow::setBlackout(bool on)
{
    if (blackout == on)
        return;
    blackout = on;
    note(Blackout);
}

void LiveShow::toggleBlackout()
{
    setBlackout(!blackout);
}

void LiveShow::setView(int mode)
{
    // The mode may come from a state file or a remote client as a plain number, so values such as
    // -1 or 3 are dropped here.
    if (mode < Timer || mode > Both || mode == viewMode)
        return;
    viewMode = mode;
    note(View);
}

void LiveShow::setOutputShown(bool shown)
{
    if (outputShown == shown)
        return;
    outputShown = shown;
    note(Output);
}

void LiveShow::toggleOutputShown()
{
    setOutputShown(!outputShown);
}

// --- The running order

bool LiveShow::goToCue(int index)
{
    // The controller is asked only when a show is loaded; otherwise the answer is false, as in the
    // three methods below.
    return order->isLoaded() && order->go(index);
}

bool LiveShow::nextCue()
{
    return order->isLoaded() && order->next();
}

bool LiveShow::previousCue()
{
    return order->isLoaded() && order->previous();
}

bool LiveShow::restartCue()
{
    return order->isLoaded() && order->restart();
}

bool LiveShow::undoCue()
{
    return order->undo();
}

bool LiveShow::redoCue()
{
    return order->redo();
}
