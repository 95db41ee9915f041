// ShowController: taking the show back. Previous takes up the cue before
// with the count it was left with. In the undo history, a move through the
// cues (Go, Next, Previous, Restart, START on a cue, a cue ending at zero)
// is undone by putting back where the show stood: the current cue, every
// cue's run and the count, a running count where real time puts it now.
// An edit is undone by the edit that reverses it, so runs recorded since
// stay.
#include "showcontroller.h"

#include "showstate.h"
#include "showstep.h"
#include "timerengine.h"

#include <QScopedValueRollback>
#include <QUndoStack>

#include <algorithm>

namespace {

// A step undone or redone makes no step of its own.
std::function<void()> replayed(bool *replaying, std::function<void()> step)
{
    return [replaying, step = std::move(step)] {
        const QScopedValueRollback<bool> guard(*replaying, true);
        step();
    };
}

} // namespace

void ShowController::stepBack()
{
    const int index = show.current - 1;
    const Cue &back = show.cues.at(index);
    if (!back.started() || !back.leftWith) {
        goTo(index, engine->isRunning());
        return;
    }
    advancePending = false;
    const bool running = engine->isRunning();
    // The show is back before the cue it leaves: that one has not run yet.
    show.cues[show.current].clearRun();
    show.current = index;
    Cue &cue = show.cues[index];
    const Cue::Count count = *cue.leftWith;
    cue.actualEnd.reset();
    cue.leftWith.reset();
    putCount(count, running);
    noteChange();
    emit currentChanged(index);
    if (!cue.message.isEmpty() && restoreMessage)
        restoreMessage(cue.message);
}

// A count taken up where it was left: stopped, then running again if the
// show was running, unless a countdown that stops at zero has reached it.
void ShowController::putCount(const Cue::Count &count, bool running)
{
    restoring = true;
    if (engine->isRunning())
        engine->pause();
    restoreTimer(count.duration, count.remaining);
    const bool canRun = engine->isCountUp() || engine->isOvertimeEnabled() || count.remaining > 0;
    if (running && canRun)
        engine->start();
    restoring = false;
}

bool ShowController::undo()
{
    if (!undoStack->canUndo())
        return false;
    undoStack->undo();
    return true;
}

bool ShowController::redo()
{
    if (!undoStack->canRedo())
        return false;
    undoStack->redo();
    return true;
}

void ShowController::clearHistory()
{
    undoStack->clear();
}

void ShowController::recordMove(const QString &label, const std::function<void()> &move)
{
    if (replaying) {
        move();
        return;
    }
    const Position before = position();
    move();
    const Position after = position();
    undoStack->push(new ShowStep(label, replayed(&replaying, [this, before] { restore(before); }),
                                 replayed(&replaying, [this, after] { restore(after); })));
}

void ShowController::recordEdit(const QString &label, std::function<void()> undo,
                                std::function<void()> redo)
{
    if (replaying)
        return;
    undoStack->push(new ShowStep(label, replayed(&replaying, std::move(undo)),
                                 replayed(&replaying, std::move(redo))));
}

ShowController::Position ShowController::position() const
{
    Position p;
    p.current = show.current;
    p.begun = show.begun;
    p.runs.reserve(show.count());
    for (const Cue &cue : show.cues)
        p.runs.append({cue.actualStart, cue.actualEnd, cue.leftWith});
    p.count = Cue::Count{engine->duration(), engine->remaining()};
    p.running = engine->isRunning();
    const qint64 ms = nowMs();
    // A running count was true at its last step.
    p.countedAtMs = p.running && countStart && ms >= countStart->ms
                        ? countStart->ms + (ms - countStart->ms) / 1000 * 1000
                        : ms;
    return p;
}

void ShowController::restore(const Position &p)
{
    advancePending = false;
    if (p.runs.size() == show.count()) {
        for (int i = 0; i < show.count(); ++i) {
            Cue &cue = show.cues[i];
            cue.actualStart = p.runs.at(i).start;
            cue.actualEnd = p.runs.at(i).end;
            cue.leftWith = p.runs.at(i).left;
        }
        show.begun = p.begun;
        show.current = p.current;
        show.clampCurrent();
    }
    Cue::Count count = p.count;
    if (p.running) {
        // The show went on meanwhile: the count is where it would be now.
        const qint64 steps =
            std::clamp<qint64>((nowMs() - p.countedAtMs) / 1000, 0, ShowState::kMaxSeconds);
        const qint64 moved =
            engine->isCountUp() ? count.remaining + steps : count.remaining - steps;
        count.remaining =
            int(std::clamp<qint64>(moved, -ShowState::kMaxSeconds, ShowState::kMaxSeconds));
        if (!engine->isCountUp() && !engine->isOvertimeEnabled())
            count.remaining = std::max(0, count.remaining);
    }
    putCount(count, p.running);
    noteChange();
    emit currentChanged(show.current);
    const Cue *cue = show.currentCue();
    if (cue && cue->started() && !cue->ended() && !cue->message.isEmpty() && restoreMessage)
        restoreMessage(cue->message);
}

ShowController::Whole ShowController::whole() const
{
    return Whole{loaded, show, path, modified, position()};
}

void ShowController::restoreWhole(const Whole &w)
{
    show = w.show;
    path = w.path;
    modified = w.modified;
    if (loaded != w.loaded) {
        loaded = w.loaded;
        emit loadedChanged(loaded);
    }
    restore(w.position);
}

void ShowController::importOrder(const RunningOrder &order)
{
    const Whole before = whole();
    replaceOrder(order, QString());
    modified = true; // not in any show file yet
    const Whole after = whole();
    recordEdit(
        tr("Import %1").arg(show.title), [this, before] { restoreWhole(before); },
        [this, after] { restoreWhole(after); });
}
