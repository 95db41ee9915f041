#include "cuetableview.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

bool withCommandModifier(const QKeyEvent *event)
{
    return event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// A key that types a character into a cell: Space and letters included.
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    return !withCommandModifier(event) && !text.isEmpty() && text.at(0).isPrint();
}

// Return, Enter and F2 open the cell's editor.
bool opensEditor(const QKeyEvent *event)
{
    if (withCommandModifier(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        return true;
    default:
        return false;
    }
}

bool movesOrClears(const QKeyEvent *event)
{
    if (withCommandModifier(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return true;
    default:
        return false;
    }
}

} // namespace

CueTableView::CueTableView(QWidget *parent)
    : QTableView(parent)
{
    // A click on the selected cell edits it too; Go is a command of its own.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
}

bool CueTableView::keepsKey(const QKeyEvent *event)
{
    return typesText(event) || opensEditor(event) || movesOrClears(event);
}

// Qt asks the focus widget before any shortcut whether it wants the key.
bool CueTableView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && keepsKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void CueTableView::keyPressEvent(QKeyEvent *event)
{
    if (opensEditor(event)) {
        const QModelIndex cell = editableCell(currentIndex());
        if (cell.isValid()) {
            setCurrentIndex(cell);
            edit(cell, EditKeyPressed, nullptr);
        }
        event->accept();
        return;
    }
    if (typesText(event)) {
        // The first key is the first character of the new text, as in a
        // spreadsheet.
        const QModelIndex cell = editableCell(currentIndex());
        if (cell.isValid()) {
            setCurrentIndex(cell);
            edit(cell, AnyKeyPressed, event);
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        // Never a show key, and never a cue removed by a stray key.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CueTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const QModelIndex cell = editableCell(index);
    if (event->button() != Qt::LeftButton || !cell.isValid() || cell == index) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    setCurrentIndex(cell);
    edit(cell, DoubleClicked, event);
}

QModelIndex CueTableView::editableCell(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    if (index.flags() & Qt::ItemIsEditable)
        return index;
    for (int column = 0; column < model()->columnCount(index.parent()); ++column) {
        const QModelIndex cell = index.siblingAtColumn(column);
        if (cell.flags() & Qt::ItemIsEditable)
            return cell;
    }
    return QModelIndex();
}
