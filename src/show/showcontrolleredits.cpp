// ShowController: editing the running order. Each edit is made, then
// recorded with what undoes it and what makes it again.
#include "showcontroller.h"

#include "displaytext.h"
#include "timerengine.h"

#include <QUndoStack>

namespace {

// Works on a copy, so the caller's cue stays as it was. setCue and insertCue both pass through
// here, which means they compare and record the text in the form the list will hold.
Cue tidied(const Cue &cue)
{
    Cue edited = cue;
    edited.title = edited.title.left(Cue::kMaxTitleLength);
    edited.tidyText();
    return edited;
}

} // namespace

void ShowController::setTitle(const QString &title)
{
    const QString before = show.title;
    // The comparison below is made on the tidied title: typing only spaces around the old one
    // counts as no edit and leaves no undo step.
    const QString after = DisplayText::oneLine(title.left(Cue::kMaxTitleLength)).trimmed();
    if (after == before)
        return;
    applyTitle(after);
    recordEdit(
        tr("Edit the show's title"), [this, before] { applyTitle(before); },
        [this, after] { applyTitle(after); });
}

void ShowController::applyTitle(const QString &title)
{
    show.title = title;
    noteEdit();
}

void ShowController::setPlannedStart(const std::optional<QTime> &start)
{
    const std::optional<QTime> before = show.plannedStart;
    if (start == before)
        return;
    applyPlannedStart(start);
    recordEdit(
        tr("Edit the planned start"), [this, before] { applyPlannedStart(before); },
        [this, start] { applyPlannedStart(start); });
}

void ShowController::applyPlannedStart(const std::optional<QTime> &start)
{
    show.plannedStart = start;
    noteEdit();
}

void ShowController::setCue(int index, const Cue &cue)
{
    if (!show.isValidIndex(index))
        return;
    const Cue before = show.cues.at(index);
    const Cue after = tidied(cue);
    if (after.samePlan(before))
        return;
    // `before` still carries the run it had at this moment, but applyCue takes only the plan from
    // it, so an undo after the cue has run keeps the newer start and end.
    applyCue(index, after);
    recordEdit(
        tr("Edit %1").arg(after.title), [this, index, before] { applyCue(index, before); },
        [this, index, after] { applyCue(index, after); });
}

// The plan's part of the cue; what happened when it ran stays. The cue
// that is current and waits for its start keeps its time on the timer.
void ShowController::applyCue(int index, const Cue &cue)
{
    Cue &target = show.cues[index];
    // Must be worked out before `target` is overwritten, since `target` refers to the cue in the
    // list itself.
    const bool newTime = target.duration != cue.duration || target.endsAt != cue.endsAt;
    const Cue run = target;
    target = cue;
    target.actualStart = run.actualStart;
    target.actualEnd = run.actualEnd;
    target.leftWith = run.leftWith;
    // A new title alone leaves the timer as it is. If the waiting cue goes from 300 to 600 seconds
    // while the timer is stopped, the timer is set anew; once the cue has started or the timer
    // runs, the count is left alone.
    if (newTime && index == show.current && !target.started() && !engine->isRunning())
        setTimer(secondsFor(target));
    noteEdit();
}

void ShowController::insertCue(int index, const Cue &cue)
{
    // An index equal to the count is allowed and appends. A full list or an index out of range is
    // ignored without a notice.
    if (show.count() >= RunningOrder::kMaxCues || index < 0 || index > show.count())
        return;
    Cue fresh = tidied(cue);
    fresh.clearRun();
    putIn(index, fresh);
    recordEdit(
        tr("Add %1").arg(fresh.title), [this, index] { takeOut(index); },
        [this, index, fresh] { putIn(index, fresh); });
}

// Unlike insertCue, this keeps the run the cue comes with, because undoing a removal uses it to
// bring the cue back.
void ShowController::putIn(int index, const Cue &cue)
{
    show.cues.insert(index, cue);
    if (!loaded) {
        loaded = true;
        emit loadedChanged(true);
    }
    const int before = show.current;
    // The first cue of an empty list becomes current. Otherwise the same cue stays current: with
    // cue 2 current, inserting at 2 makes it 3.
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
    if (index == show.current && show.count() > 1 && !replaying) {
        removeCurrent();
        return;
    }
    const Cue removed = show.cues.at(index);
    takeOut(index);
    recordEdit(
        tr("Remove %1").arg(removed.title), [this, index, removed] { putIn(index, removed); },
        [this, index] { takeOut(index); });
}

// The cue that takes its place (at the end: the one before) is gone to
// first, as Go goes to it, so the stage's title and time stay one cue's;
// one undo brings both back.
void ShowController::removeCurrent()
{
    const int index = show.current;
    const Cue removed = show.cues.at(index);
    // With three cues, removing cue 1 goes to cue 2, which takeOut then shifts to 1; removing cue
    // 2 goes back to cue 1. removeCue makes sure there is another cue, or this could give -1.
    const int to = index + 1 < show.count() ? index + 1 : index - 1;
    const QString label = tr("Remove %1").arg(removed.title);
    undoStack->beginMacro(label);
    // The move has to be recorded before the removal. A macro is undone in reverse, so the cue is
    // put back first and restore then finds as many cues as it has runs; with the counts unequal
    // it would skip the runs and the current cue.
    recordMove(label, [this, to] { goTo(to, engine->isRunning()); });
    takeOut(index);
    recordEdit(
        label, [this, index, removed] { putIn(index, removed); },
        [this, index] { takeOut(index); });
    undoStack->endMacro();
}

void ShowController::takeOut(int index)
{
    const int before = show.current;
    show.cues.removeAt(index);
    if (index < show.current)
        --show.current;
    show.clampCurrent();
    noteEdit();
    // When the current cue itself is taken out, its number can stay the same while another cue now
    // stands there, so listeners are told even without a change of number.
    if (show.current != before || index == before)
        emit currentChanged(show.current);
}

void ShowController::moveCue(int from, int to)
{
    if (!show.isValidIndex(from) || !show.isValidIndex(to) || from == to)
        return;
    const QString title = show.cues.at(from).title;
    applyMove(from, to);
    // `to` is the cue's place after the move, so swapping the two arguments reverses it exactly.
    recordEdit(
        tr("Move %1").arg(title), [this, from, to] { applyMove(to, from); },
        [this, from, to] { applyMove(from, to); });
}

void ShowController::applyMove(int from, int to)
{
    const int before = show.current;
    show.cues.move(from, to);
    // The number follows the cue that was current. With cue 2 current, moving 0 to 3 makes it 1,
    // and moving 3 to 0 makes it 3.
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
