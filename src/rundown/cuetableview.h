#pragma once

#include <QTableView>

// The Running Order window's table, with the keys of a spreadsheet: typing
// on a cell starts editing it with what was typed (on a cell that cannot
// be edited, the row's title), Return and Enter and a double-click edit
// the cell, the arrows move. All of these are the table's own while it has
// the focus, so none of them reaches a show key: typing "Room 2" never
// pauses the countdown, and Return never goes to a cue.
class CueTableView final : public QTableView
{
    Q_OBJECT

public:
    explicit CueTableView(QWidget *parent = nullptr);

    // Whether the table keeps `event` for itself rather than let it be a
    // show key.
    static bool keepsKey(const QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The cell typing on `index` edits: itself, or its row's title.
    QModelIndex editableCell(const QModelIndex &index) const;
};
