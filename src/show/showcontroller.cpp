/*
 * Steps a running order through its cues in time with a timer engine. go, next, previous and
 * restart all end in goTo, which closes the cue being left, sets the timer for the new one and
 * starts it on request; the actual start is recorded when the engine reports that it runs. A tick
 * at zero can queue the move to the next cue. Edits go through noteEdit, which marks the show
 * modified, while progress through the show only goes through noteChange.
 */
#include "showcontroller.h"

#include "displaytext.h"
#include "showtime.h"
#include "timerengine.h"

#include <QTimer>

#include <cmath>

ShowController::ShowController(TimerEngine *engine, QObject *parent)
    : QObject(parent)
    , engine(engine)
    , clock([] { return QDateTime::currentDateTime(); })
    , setTimer([engine](int seconds) { engine->setDuration(seconds); })
{
    // Only the change to running matters here; a stop does not end the cue, so a paused cue can go
    // on.
    connect(engine, &TimerEngine::stateChanged, this, [this](bool running) {
        if (running)
            onEngineStarted();
    });
    connect(engine, &TimerEngine::tick, this, &ShowController::onTick);
}

void ShowController::setClock(Clock c)
{
    clock = std::move(c);
}

void ShowController::setTimerSetter(TimerSetter setter)
{
    setTimer = std::move(setter);
}

void ShowController::setMessagePusher(MessagePusher pusher)
{
    pushMessage = std::move(pusher);
}

qint64 ShowController::now() const
{
    return ShowTime::localSeconds(clock());
}

void ShowController::noteChange()
{
    ++changes;
    emit changed();
}

// A plan change raises both counters, a change in the run only the general one.
void ShowController::notePlanChange()
{
    ++planChanges;
    noteChange();
}

void ShowController::noteEdit()
{
    modified = true;
    notePlanChange();
}

// Run times in the given order are dropped, so the show begins afresh at its first cue.
// currentChanged goes out even if the index is still 0, because the cue behind it is another one.
void ShowController::load(const RunningOrder &order, const QString &file)
{
    modified = false;
    show = order;
    show.tidyText();
    show.begun.reset();
    for (Cue &cue : show.cues)
        cue.clearRun();
    show.current = show.isEmpty() ? -1 : 0;
    path = file;
    const bool wasLoaded = loaded;
    loaded = true;
    if (!wasLoaded)
        emit loadedChanged(true);
    emit showLoaded();
    notePlanChange();
    emit currentChanged(show.current);
}

void ShowController::unload()
{
    if (!loaded)
        return;
    // The state is emptied before the first signal, so that listeners already see no show.
    show = RunningOrder();
    path.clear();
    loaded = false;
    modified = false;
    emit loadedChanged(false);
    notePlanChange();
    emit currentChanged(-1);
}

// Puts recorded run times back, one per cue in list order. A bad index or a different number of
// runs leaves the show untouched.
void ShowController::takeUp(int current, const QList<Run> &runs)
{
    if (!show.isValidIndex(current) || runs.size() != show.count())
        return;
    for (int i = 0; i < show.count(); ++i) {
        show.cues[i].actualStart = runs.at(i).start;
        show.cues[i].actualEnd = runs.at(i).end;
    }
    show.current = current;
    noteChange();
    emit currentChanged(current);
}

int ShowController::secondsFor(const Cue &cue) const
{
    if (!cue.hasEndTime())
        return cue.duration;
    const qint64 t = now();
    // For a cue until 14:30 taken at 14:10 this is 20 minutes, 1200 seconds.
    return int(ShowTime::nearest(*cue.endsAt, t) - t);
}

bool ShowController::go(int index)
{
    if (!show.isValidIndex(index))
        return false;
    // A running timer keeps running into the new cue; a stopped one is set and waits.
    goTo(index, engine->isRunning());
    return true;
}

void ShowController::goTo(int index, bool startIt)
{
    // Cancels an advance still queued from a tick at zero, which would otherwise skip past the cue
    // chosen here.
    advancePending = false;
    const qint64 t = now();
    if (Cue *old = show.isValidIndex(show.current) ? &show.cues[show.current] : nullptr) {
        // A cue that never started gets no end. On a restart the old and new cue are the same, and
        // clearRun below wipes this end again.
        if (old->started() && !old->ended())
            old->actualEnd = t;
    }
    show.current = index;
    Cue &cue = show.cues[index];
    cue.clearRun();
    setTimer(secondsFor(cue));
    noteChange();
    emit currentChanged(index);
    if (startIt)
        engine->start(); // records the start through onEngineStarted
}

bool ShowController::next()
{
    if (show.isEmpty())
        return false;
    if (show.current >= show.count() - 1) {
        emit notice(tr("This is the last cue."));
        return false;
    }
    return go(show.current + 1);
}

bool ShowController::previous()
{
    if (show.isEmpty())
        return false;
    if (show.current <= 0) {
        emit notice(tr("This is the first cue."));
        return false;
    }
    return go(show.current - 1);
}

bool ShowController::restart()
{
    // With no current cue the index is -1, which go refuses.
    return go(show.current);
}

void ShowController::onEngineStarted()
{
    if (!show.isValidIndex(show.current))
        return;
    Cue &cue = show.cues[show.current];
    // Starting again after a pause keeps the first start and does not push the message twice.
    if (cue.started())
        return;
    cue.actualStart = now();
    if (!show.begun)
        show.begun = cue.actualStart;
    if (!cue.message.isEmpty() && pushMessage)
        pushMessage(cue.message);
    noteChange();
    // A cue set long before it started would run late on a time of day.
    if (cue.hasEndTime() && std::abs(secondsFor(cue) - engine->remaining()) > 1)
        QTimer::singleShot(0, this, &ShowController::aimAtEndTime);
}

// Sets the timer again for a cue that waited. Set at 14:00 for 14:30 it got 1800 seconds; started
// at 14:05 it needs 1500. It runs from the event loop, after the engine's own signal has returned,
// so the cue and the engine are checked again. The start it makes is not recorded anew, as the cue
// has started already.
void ShowController::aimAtEndTime()
{
    const Cue *cue = show.currentCue();
    if (!cue || !cue->hasEndTime() || !engine->isRunning())
        return;
    setTimer(secondsFor(*cue));
    engine->start();
}

void ShowController::onTick(int seconds)
{
    const Cue *cue = show.currentCue();
    if (seconds != 0 || engine->isCountUp() || !cue || !cue->started() || cue->ended() ||
        cue->onEnd != Cue::OnEnd::Next || advancePending)
        return;
    // After the engine has finished this tick (and perhaps stopped at zero).
    advancePending = true;
    // The queued step compares this index, so it does nothing if the current cue has changed
    // meanwhile.
    const int from = show.current;
    QTimer::singleShot(0, this, [this, from] {
        if (!advancePending || show.current != from)
            return;
        advancePending = false;
        if (show.current < show.count() - 1) {
            goTo(show.current + 1, true);
        } else {
            // After the last cue there is nowhere to go, so only its end is recorded.
            show.cues[show.current].actualEnd = now();
            noteChange();
        }
    });
}

int ShowController::currentLeft() const
{
    // Counting up, the engine's figure is the time used: 120 of 300 seconds leaves 180.
    if (engine->isCountUp())
        return engine->duration() - engine->remaining();
    return engine->remaining();
}

std::optional<ShowSchedule::Plan> ShowController::plan() const
{
    return ShowSchedule::plan(show, ShowSchedule::anchorOf(show, now()));
}

std::optional<qint64> ShowController::plannedStartOf(int index) const
{
    const auto marks = ShowSchedule::landmarks(show, ShowSchedule::anchorOf(show, now()), index);
    return marks ? std::optional<qint64>(marks->start) : std::nullopt;
}

ShowSchedule::Forecast ShowController::forecast() const
{
    return ShowSchedule::forecast(show, now(), currentLeft());
}

std::optional<int> ShowController::overUnder(int index) const
{
    return ShowSchedule::overUnder(show, index, now(), currentLeft());
}

void ShowController::setTitle(const QString &title)
{
    show.title = DisplayText::oneLine(title.left(Cue::kMaxTitleLength)).trimmed();
    noteEdit();
}

void ShowController::setPlannedStart(const std::optional<QTime> &start)
{
    show.plannedStart = start;
    noteEdit();
}

// The timer is not set here, even when the edited cue is the current one.
void ShowController::setCue(int index, const Cue &cue)
{
    if (!show.isValidIndex(index))
        return;
    Cue edited = cue;
    edited.title = edited.title.left(Cue::kMaxTitleLength);
    edited.tidyText();
    // The run times come from the stored cue, so an edit made from an older copy cannot undo a
    // start or an end recorded since.
    edited.actualStart = show.cues.at(index).actualStart;
    edited.actualEnd = show.cues.at(index).actualEnd;
    show.cues[index] = edited;
    noteEdit();
}

void ShowController::insertCue(int index, const Cue &cue)
{
    // An index equal to the count is allowed and appends.
    if (show.count() >= RunningOrder::kMaxCues || index < 0 || index > show.count())
        return;
    Cue fresh = cue;
    fresh.clearRun();
    fresh.title = fresh.title.left(Cue::kMaxTitleLength);
    fresh.tidyText();
    show.cues.insert(index, fresh);
    if (!loaded) {
        loaded = true;
        emit loadedChanged(true);
    }
    const int before = show.current;
    // The current cue stays the same cue: with current 2, inserting at 2 pushes it to 3. In an
    // empty list the new cue becomes current.
    if (show.current < 0)
        show.current = 0;
    else if (index <= show.current)
        ++show.current;
    noteEdit();
    if (show.current != before)
        emit currentChanged(show.current);
}

void ShowController::removeCue(int index)
{
    if (!show.isValidIndex(index))
        return;
    const int before = show.current;
    show.cues.removeAt(index);
    if (index < show.current)
        --show.current;
    // Removing the current cue makes the one after it current. When the last of four goes, 3 is
    // clamped to 2; when the only one goes, current becomes -1.
    show.clampCurrent();
    noteEdit();
    // The index can stay the same while another cue moves into it, so removing the current cue is
    // announced too.
    if (show.current != before || index == before)
        emit currentChanged(show.current);
}

void ShowController::moveCue(int from, int to)
{
    if (!show.isValidIndex(from) || !show.isValidIndex(to) || from == to)
        return;
    const int before = show.current;
    show.cues.move(from, to);
    // Current follows its cue, not its place: with current 2, moving cue 0 to 3 closes the gap
    // before it and makes it 1.
    if (show.current == from)
        show.current = to;
    else if (from < show.current && to >= show.current)
        --show.current;
    else if (from > show.current && to <= show.current)
        ++show.current;
    noteEdit();
    if (show.current != before)
        emit currentChanged(show.current);
}
