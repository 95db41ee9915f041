/*
 * Forwards undo and redo to two stored callables; a flag swallows the first redo call.
 */
#include "showstep.h"

ShowStep::ShowStep(const QString &text, std::function<void()> undo, std::function<void()> redo)
    : QUndoCommand(text)
    , undoIt(std::move(undo))
    , redoIt(std::move(redo))
{}

void ShowStep::undo()
{
    undoIt();
}

void ShowStep::redo()
{
    if (!pushed) {
        pushed = true;
        return;
    }
    redoIt();
}
