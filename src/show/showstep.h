#pragma once

#include <QUndoCommand>

#include <functional>

// One step of the running order's undo history: what undoes it and what
// makes it again. A step is recorded once it has happened, so the redo
// that QUndoStack::push makes at once changes nothing.
class ShowStep final : public QUndoCommand
{
public:
    ShowStep(const QString &text, std::function<void()> undo, std::function<void()> redo);

    void undo() override;
    void redo() override;

private:
    std::function<void()> undoIt;
    std::function<void()> redoIt;
    bool pushed = false;
};
