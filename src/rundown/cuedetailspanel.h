#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class ShowController;

// The Running Order window's fields for one cue's speaker, notes, message
// and end action, with a line that says which cue they are: the current
// cue, unless the operator picked another in the table, until that one
// becomes current. What is being typed stays with the cue it was typed
// for, whatever the show does meanwhile.
class CueDetailsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit CueDetailsPanel(ShowController *show, QWidget *parent = nullptr);

    // The cue the fields show and edit.
    int shownRow() const { return shown; }
    // The operator picked `row` in the table (-1: none).
    void pick(int row);
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editing() const;
    int wantedRow() const;
    void write();

    ShowController *controller;
    QLabel *about = nullptr;
    QLineEdit *speakerEdit = nullptr;
    QLineEdit *notesEdit = nullptr;
    QLineEdit *messageEdit = nullptr;
    QComboBox *onEndBox = nullptr;
    int picked = -1; // -1: follow the current cue
    int shown = -1;
};
