#pragma once

#include <QWidget>

class CueDetailsPanel;
class CueTableModel;
class CueTableView;
class PlannedStartEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ShowController;
class WindowPlace;

// "Tessarin — Running Order": the cues in a table (typed into as a
// spreadsheet, dragged to reorder, the current cue marked above the
// selection), Go (Ctrl+Return), Next and Previous, the show's ahead/behind
// in large type, the details of the current cue or of the one the operator
// picked, and the file commands, which it asks of its owner (ShowDesk)
// through signals. It keeps its place and size in the store.
class RunningOrderWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit RunningOrderWindow(ShowController *show, QWidget *parent = nullptr);
    ~RunningOrderWindow() override;

    CueTableModel *model() const { return cues; }
    QTableView *table() const;
    QString offsetText() const;
    // The cue the detail fields show and edit: the current one unless the
    // operator picked another.
    int detailsRow() const;

    // The parts that move with the clock: the offset and the current row.
    void refreshTime();
    void showNotice(const QString &text);
    // The stage is black: a mark beside the offset says so.
    void setBlackout(bool on);

    static QString placeKey();
    // Writes the window's place and size to the store now (it does so by
    // itself as it moves, changes size and hides).
    void keepPlace();

signals:
    void openRequested();
    void saveRequested();
    void saveAsRequested();
    void importRequested();
    void closeRequested();
    void reportRequested();
    // The BLACKOUT mark was clicked.
    void liftBlackoutRequested();

private:
    QLayout *buildFileRow();
    QLayout *buildShowRow();
    QLayout *buildOffsetRow();
    QLayout *buildCueButtons();
    void buildTable();
    void refreshShow();
    int selectedRow() const;
    void goToSelected();
    void addCue();
    void removeCue();

    ShowController *controller;
    CueTableModel *cues = nullptr;
    CueTableView *view = nullptr;
    QLineEdit *titleEdit = nullptr;
    QCheckBox *plannedCheck = nullptr;
    PlannedStartEdit *plannedEdit = nullptr;
    QLabel *offsetLabel = nullptr;
    QPushButton *blackoutMark = nullptr;
    QLabel *endsLabel = nullptr;
    QLabel *noticeLabel = nullptr;
    CueDetailsPanel *details = nullptr;
    WindowPlace *place = nullptr;
};
