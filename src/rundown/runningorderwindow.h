#pragma once

#include <QWidget>

class CueTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimeEdit;
class ShowController;

// "Tessarin — Running Order": the cues in a table (edit in place, drag to
// reorder, double-click or Return to go), Next and Previous, the show's
// ahead/behind in large type, Undo and Redo of every step, and the file
// commands, which it asks of its owner (ShowDesk) through signals.
class RunningOrderWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit RunningOrderWindow(ShowController *show, QWidget *parent = nullptr);
    ~RunningOrderWindow() override;

    CueTableModel *model() const { return cues; }
    QTableView *table() const { return view; }
    QString offsetText() const;

    // The parts that move with the clock: the offset and the current row.
    void refreshTime();
    void showNotice(const QString &text);

signals:
    void openRequested();
    void saveRequested();
    void saveAsRequested();
    void importRequested();
    void closeRequested();

private:
    QLayout *buildFileRow();
    QLayout *buildShowRow();
    QLayout *buildDetailsRow();
    QLayout *buildCueButtons();
    void refreshShow();
    void refreshDetails();
    void writeDetails();
    int selectedRow() const;
    void addCue();
    void removeCue();
    bool confirmRemoveCurrent(int row);
    void addHistoryActions();

    ShowController *controller;
    CueTableModel *cues = nullptr;
    QTableView *view = nullptr;
    QLineEdit *titleEdit = nullptr;
    QCheckBox *plannedCheck = nullptr;
    QTimeEdit *plannedEdit = nullptr;
    QLabel *offsetLabel = nullptr;
    QLabel *endsLabel = nullptr;
    QLabel *noticeLabel = nullptr;
    QLineEdit *speakerEdit = nullptr;
    QLineEdit *notesEdit = nullptr;
    QLineEdit *messageEdit = nullptr;
    QComboBox *onEndBox = nullptr;
};
