#include "showcontroller.h"

#include "showtime.h"
#include "timerengine.h"

#include <QTimer>
#include <QUndoStack>

namespace {

// Enough for a show day's slips; each step holds at most a copy of the
// cues' runs (an import: of the list), so the history stays small.
constexpr int kUndoLimit = 100;

} // namespace

ShowController::ShowController(TimerEngine *engine, QObject *parent)
    : QObject(parent)
    , engine(engine)
    , clock([] { return QDateTime::currentDateTime(); })
    , setTimer([engine](int seconds) { engine->setDuration(seconds); })
    , restoreTimer([engine](int duration, int remaining) { engine->restore(duration, remaining); })
    , undoStack(new QUndoStack(this))
{
    undoStack->setUndoLimit(kUndoLimit);
    connect(engine, &TimerEngine::stateChanged, this, [this](bool running) {
        if (running)
            onEngineStarted();
        else
            countStart.reset();
    });
    connect(engine, &TimerEngine::tick, this, &ShowController::onTick);
}

ShowController::~ShowController() = default;

void ShowController::setClock(Clock c)
{
    clock = std::move(c);
}

void ShowController::setTimerSetter(TimerSetter setter)
{
    setTimer = std::move(setter);
}

void ShowController::setTimerRestorer(TimerRestorer restorer)
{
    restoreTimer = std::move(restorer);
}

void ShowController::setMessagePusher(MessagePusher pusher)
{
    pushMessage = std::move(pusher);
}

void ShowController::setMessageRestorer(MessagePusher restorer)
{
    restoreMessage = std::move(restorer);
}

qint64 ShowController::now() const
{
    return ShowTime::localSeconds(clock());
}

qint64 ShowController::nowMs() const
{
    return ShowTime::localMillis(clock());
}

qint64 ShowController::showNow() const
{
    if (!engine->isRunning())
        return ShowSchedule::secondOf(nowMs());
    return ShowSchedule::secondOf(nowMs(), countStart, engine->stepsCounted());
}

void ShowController::noteChange()
{
    ++changes;
    emit changed();
}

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

void ShowController::load(const RunningOrder &order, const QString &file)
{
    clearHistory();
    replaceOrder(order, file);
}

void ShowController::replaceOrder(const RunningOrder &order, const QString &file)
{
    advancePending = false;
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
    // Armed: the stage shows the first cue's title and time until it
    // starts. A count that runs is the operator's and goes on.
    if (const Cue *cue = show.currentCue(); cue && !engine->isRunning())
        setTimer(secondsFor(*cue));
    emit showLoaded();
    notePlanChange();
    emit currentChanged(show.current);
}

void ShowController::unload()
{
    if (!loaded)
        return;
    clearHistory();
    advancePending = false;
    show = RunningOrder();
    path.clear();
    loaded = false;
    modified = false;
    emit loadedChanged(false);
    notePlanChange();
    emit currentChanged(-1);
}

void ShowController::takeUp(int current, const QList<Run> &runs, std::optional<qint64> begun)
{
    if (!show.isValidIndex(current) || runs.size() != show.count())
        return;
    clearHistory();
    for (int i = 0; i < show.count(); ++i) {
        show.cues[i].actualStart = runs.at(i).start;
        show.cues[i].actualEnd = runs.at(i).end;
        show.cues[i].leftWith = runs.at(i).left;
    }
    show.begun = begun;
    show.current = current;
    noteChange();
    emit currentChanged(current);
}

int ShowController::secondsFor(const Cue &cue) const
{
    return secondsFor(cue, now());
}

int ShowController::secondsFor(const Cue &cue, qint64 at) const
{
    if (!cue.hasEndTime())
        return cue.duration;
    return int(ShowTime::nearest(*cue.endsAt, at) - at);
}

bool ShowController::go(int index)
{
    if (!show.isValidIndex(index))
        return false;
    recordMove(tr("Go to %1").arg(show.cues.at(index).title),
               [this, index] { goTo(index, engine->isRunning()); });
    return true;
}

void ShowController::goTo(int index, bool startIt, std::optional<qint64> endAt)
{
    advancePending = false;
    const qint64 t = endAt.value_or(showNow());
    if (Cue *old = show.isValidIndex(show.current) ? &show.cues[show.current] : nullptr) {
        if (old->started() && !old->ended()) {
            old->actualEnd = t;
            old->leftWith = Cue::Count{engine->duration(), engine->remaining()};
        }
    }
    show.current = index;
    Cue &cue = show.cues[index];
    cue.clearRun();
    setTimer(endAt ? secondsFor(cue, *endAt) : secondsFor(cue));
    noteChange();
    emit currentChanged(index);
    if (startIt) {
        // A cue moved on to at zero starts on the second the last one ended.
        zeroSecond = endAt;
        engine->start(); // records the start through onEngineStarted
        zeroSecond.reset();
    }
}

bool ShowController::next()
{
    if (show.isEmpty())
        return false;
    if (show.current >= show.count() - 1) {
        emit notice(tr("This is the last cue."));
        return false;
    }
    recordMove(tr("Next cue"), [this] { goTo(show.current + 1, engine->isRunning()); });
    return true;
}

bool ShowController::previous()
{
    if (show.isEmpty())
        return false;
    if (show.current <= 0) {
        emit notice(tr("This is the first cue."));
        return false;
    }
    recordMove(tr("Previous cue"), [this] { stepBack(); });
    return true;
}

bool ShowController::restart()
{
    if (!show.isValidIndex(show.current))
        return false;
    recordMove(tr("Restart %1").arg(show.cues.at(show.current).title),
               [this] { goTo(show.current, engine->isRunning()); });
    return true;
}

bool ShowController::startCue()
{
    const Cue *cue = show.currentCue();
    if (!loaded || !cue || cue->started() || engine->isRunning())
        return false;
    recordMove(tr("Start %1").arg(cue->title), [this] { goTo(show.current, true); });
    return true;
}

void ShowController::onEngineStarted()
{
    countStart = ShowSchedule::countFrom(nowMs(), restoring ? std::nullopt : zeroSecond);
    zeroSecond.reset();
    if (restoring || !show.isValidIndex(show.current))
        return;
    Cue &cue = show.cues[show.current];
    if (cue.started())
        return;
    cue.actualStart = countStart->second;
    if (!show.begun)
        show.begun = cue.actualStart;
    if (!cue.message.isEmpty() && pushMessage)
        pushMessage(cue.message);
    noteChange();
    // A cue set some time before it started would run late on a time of day.
    if (cue.hasEndTime() && secondsFor(cue, countStart->second) != engine->remaining())
        QTimer::singleShot(0, this, &ShowController::aimAtEndTime);
}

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
    // After the engine has finished this tick (and perhaps stopped at zero),
    // with the cue ending on the second its count reached zero.
    advancePending = true;
    const int from = show.current;
    const qint64 zeroAt = showNow();
    QTimer::singleShot(0, this, [this, from, zeroAt] {
        if (!advancePending || show.current != from)
            return;
        advancePending = false;
        if (show.current < show.count() - 1) {
            recordMove(tr("Next cue at zero"),
                       [this, zeroAt] { goTo(show.current + 1, true, zeroAt); });
            return;
        }
        recordMove(tr("End of %1").arg(show.cues.at(show.current).title), [this, zeroAt] {
            Cue &last = show.cues[show.current];
            last.actualEnd = zeroAt;
            last.leftWith = Cue::Count{engine->duration(), engine->remaining()};
            noteChange();
        });
    });
}

int ShowController::currentLeft() const
{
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
    return ShowSchedule::forecast(show, showNow(), currentLeft());
}

std::optional<int> ShowController::overUnder(int index) const
{
    return ShowSchedule::overUnder(show, index, showNow(), currentLeft());
}
