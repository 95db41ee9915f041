#include "runningorderwindow.h"

#include "cuetablemodel.h"
#include "showcontroller.h"
#include "showtime.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

const char kOffsetStyle[] = "font-size:34px; font-weight:bold; color:%1;";
const char kSmallStyle[] = "color:#aaa; font-size:12px;";

QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

RunningOrderWindow::RunningOrderWindow(ShowController *show, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , controller(show)
{
    setWindowTitle(QStringLiteral("Tessarin \u2014 Running Order"));
    resize(760, 620);

    auto *column = new QVBoxLayout(this);
    column->addLayout(buildFileRow());
    column->addLayout(buildShowRow());

    offsetLabel = new QLabel;
    offsetLabel->setObjectName(QStringLiteral("showOffset"));
    offsetLabel->setAlignment(Qt::AlignCenter);
    endsLabel = new QLabel;
    endsLabel->setAlignment(Qt::AlignCenter);
    endsLabel->setStyleSheet(QLatin1String(kSmallStyle));
    column->addWidget(offsetLabel);
    column->addWidget(endsLabel);

    cues = new CueTableModel(show, this);
    view = new QTableView;
    view->setModel(cues);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click and Return go to the cue; F2 or a click on the selected
    // cell edits it.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setDragEnabled(true);
    view->setDropIndicatorShown(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(24);
    view->horizontalHeader()->setSectionResizeMode(CueTableModel::Title, QHeaderView::Stretch);
    // Fixed widths: measuring a thousand rows on every change would cost more
    // than the table is worth.
    const std::pair<int, int> widths[] = {{CueTableModel::Number, 44},
                                          {CueTableModel::Length, 124},
                                          {CueTableModel::PlannedStart, 84},
                                          {CueTableModel::ActualStart, 84},
                                          {CueTableModel::OverUnder, 96}};
    for (const auto &[column, width] : widths)
        view->setColumnWidth(column, width);
    column->addWidget(view, 1);

    column->addLayout(buildDetailsRow());
    column->addLayout(buildCueButtons());
    noticeLabel = new QLabel;
    noticeLabel->setObjectName(QStringLiteral("showNotice"));
    noticeLabel->setStyleSheet(QLatin1String(kSmallStyle));
    noticeLabel->setTextFormat(Qt::PlainText);
    column->addWidget(noticeLabel);

    addHistoryActions();

    connect(view, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { this->controller->go(index.row()); });
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RunningOrderWindow::refreshDetails);
    connect(show, &ShowController::changed, this, &RunningOrderWindow::refreshShow);
    connect(show, &ShowController::notice, this, &RunningOrderWindow::showNotice);
    connect(show, &ShowController::currentChanged, this, [this](int row) {
        if (row >= 0)
            view->scrollTo(cues->index(row, 0));
    });
    refreshShow();
}

// A field that has the focus finishes its edit as it is deleted with the
// window; by then there is no window left to write it.
RunningOrderWindow::~RunningOrderWindow()
{
    const std::initializer_list<QObject *> fields{titleEdit, plannedCheck, plannedEdit, speakerEdit,
                                                  notesEdit, messageEdit,  onEndBox};
    for (QObject *field : fields)
        field->disconnect(this);
}

QLayout *RunningOrderWindow::buildFileRow()
{
    auto *row = new QHBoxLayout;
    const std::pair<QPushButton *, void (RunningOrderWindow::*)()> buttons[] = {
        {button(tr("Open\u2026"), "openShowBtn"), &RunningOrderWindow::openRequested},
        {button(tr("Save"), "saveShowBtn"), &RunningOrderWindow::saveRequested},
        {button(tr("Save As\u2026"), "saveShowAsBtn"), &RunningOrderWindow::saveAsRequested},
        {button(tr("Import CSV\u2026"), "importCsvBtn"), &RunningOrderWindow::importRequested},
        {button(tr("Close Show"), "closeShowBtn"), &RunningOrderWindow::closeRequested},
    };
    for (const auto &[b, signal] : buttons) {
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, signal);
    }
    row->addStretch();
    return row;
}

QLayout *RunningOrderWindow::buildShowRow()
{
    titleEdit = new QLineEdit;
    titleEdit->setPlaceholderText(tr("Show title"));
    titleEdit->setMaxLength(200);
    plannedCheck = new QCheckBox(tr("Planned start"));
    plannedEdit = new QTimeEdit;
    plannedEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *row = new QHBoxLayout;
    row->addWidget(titleEdit, 1);
    row->addWidget(plannedCheck);
    row->addWidget(plannedEdit);

    connect(titleEdit, &QLineEdit::editingFinished, this,
            [this] { controller->setTitle(titleEdit->text()); });
    const auto writePlan = [this] {
        controller->setPlannedStart(plannedCheck->isChecked() ? std::optional(plannedEdit->time())
                                                              : std::nullopt);
    };
    connect(plannedCheck, &QCheckBox::toggled, this, writePlan);
    connect(plannedEdit, &QTimeEdit::editingFinished, this, writePlan);
    return row;
}

QLayout *RunningOrderWindow::buildDetailsRow()
{
    speakerEdit = new QLineEdit;
    speakerEdit->setPlaceholderText(tr("Speaker"));
    notesEdit = new QLineEdit;
    notesEdit->setPlaceholderText(tr("Notes for the crew"));
    messageEdit = new QLineEdit;
    messageEdit->setPlaceholderText(tr("Message when it starts"));
    messageEdit->setMaxLength(500);
    onEndBox = new QComboBox;
    onEndBox->addItems({tr("At the end: stop"), tr("At the end: start the next")});
    auto *row = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(speakerEdit), static_cast<QWidget *>(notesEdit),
                       static_cast<QWidget *>(messageEdit)}) {
        row->addWidget(w);
        connect(static_cast<QLineEdit *>(w), &QLineEdit::editingFinished, this,
                &RunningOrderWindow::writeDetails);
    }
    row->addWidget(onEndBox);
    connect(onEndBox, &QComboBox::activated, this, &RunningOrderWindow::writeDetails);
    return row;
}

QLayout *RunningOrderWindow::buildCueButtons()
{
    QPushButton *add = button(tr("Add"), "addCueBtn");
    QPushButton *remove = button(tr("Remove"), "removeCueBtn");
    QPushButton *previous = button(QStringLiteral("\u25C0 ") + tr("Previous"), "previousCueBtn");
    QPushButton *go = button(tr("Go"), "goCueBtn");
    QPushButton *next = button(tr("Next") + QStringLiteral(" \u25B6"), "nextCueBtn");
    auto *row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(previous);
    row->addWidget(go);
    row->addWidget(next);
    connect(add, &QPushButton::clicked, this, &RunningOrderWindow::addCue);
    connect(remove, &QPushButton::clicked, this, &RunningOrderWindow::removeCue);
    connect(previous, &QPushButton::clicked, controller, &ShowController::previous);
    connect(next, &QPushButton::clicked, controller, &ShowController::next);
    connect(go, &QPushButton::clicked, this, [this] {
        if (selectedRow() >= 0)
            controller->go(selectedRow());
    });
    return row;
}

int RunningOrderWindow::selectedRow() const
{
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void RunningOrderWindow::addCue()
{
    const int row = selectedRow() >= 0 ? selectedRow() + 1 : controller->order().count();
    if (controller->order().count() >= RunningOrder::kMaxCues) {
        showNotice(tr("A running order holds at most %1 cues.").arg(RunningOrder::kMaxCues));
        return;
    }
    Cue cue;
    cue.title = tr("Cue %1").arg(controller->order().count() + 1);
    controller->insertCue(row, cue);
    view->setCurrentIndex(cues->index(row, CueTableModel::Title));
}

// Ctrl+Z and Ctrl+Shift+Z anywhere in the window; a text field that has
// the focus keeps them for its own text.
void RunningOrderWindow::addHistoryActions()
{
    QAction *undo = controller->history()->createUndoAction(this, tr("Undo"));
    undo->setObjectName(QStringLiteral("undoCueAction"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = controller->history()->createRedoAction(this, tr("Redo"));
    redo->setObjectName(QStringLiteral("redoCueAction"));
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    if (!redoKeys.contains(shiftZ))
        redoKeys.prepend(shiftZ);
    redo->setShortcuts(redoKeys);
    for (QAction *action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

void RunningOrderWindow::removeCue()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (row == controller->order().current && !confirmRemoveCurrent(row))
        return;
    controller->removeCue(row);
}

// The cue on now goes only when the operator says so; Return or Space
// keeps it.
bool RunningOrderWindow::confirmRemoveCurrent(int row)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessarin"),
                    tr("Remove \u201C%1\u201D, the cue that is on now? The show goes to the "
                       "cue after it.")
                        .arg(controller->order().cues.at(row).title),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("removeCurrentQuestion"));
    box.setTextFormat(Qt::PlainText); // titles come from files
    QPushButton *remove = box.addButton(tr("Remove"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    cancel->setFocus();
    box.exec();
    return box.clickedButton() == remove;
}

void RunningOrderWindow::refreshDetails()
{
    const int row = selectedRow();
    const bool valid = controller->order().isValidIndex(row);
    for (QWidget *w : {static_cast<QWidget *>(speakerEdit), static_cast<QWidget *>(notesEdit),
                       static_cast<QWidget *>(messageEdit), static_cast<QWidget *>(onEndBox)})
        w->setEnabled(valid);
    const Cue cue = valid ? controller->order().cues.at(row) : Cue();
    speakerEdit->setText(cue.speaker);
    notesEdit->setText(cue.notes);
    messageEdit->setText(cue.message);
    onEndBox->setCurrentIndex(cue.onEnd == Cue::OnEnd::Next ? 1 : 0);
}

void RunningOrderWindow::writeDetails()
{
    const int row = selectedRow();
    if (!controller->order().isValidIndex(row))
        return;
    Cue cue = controller->order().cues.at(row);
    cue.speaker = speakerEdit->text().left(Cue::kMaxTitleLength);
    cue.notes = notesEdit->text().left(2000);
    cue.message = messageEdit->text().trimmed();
    cue.onEnd = onEndBox->currentIndex() == 1 ? Cue::OnEnd::Next : Cue::OnEnd::Stop;
    if (!cue.samePlan(controller->order().cues.at(row)))
        controller->setCue(row, cue);
}

void RunningOrderWindow::refreshShow()
{
    const RunningOrder &order = controller->order();
    if (!titleEdit->hasFocus())
        titleEdit->setText(order.title);
    {
        const QSignalBlocker block(plannedCheck);
        plannedCheck->setChecked(order.plannedStart.has_value());
    }
    if (!plannedEdit->hasFocus() && order.plannedStart)
        plannedEdit->setTime(*order.plannedStart);
    plannedEdit->setEnabled(order.plannedStart.has_value());
    refreshDetails();
    refreshTime();
}

QString RunningOrderWindow::offsetText() const
{
    return offsetLabel->text();
}

void RunningOrderWindow::refreshTime()
{
    const ShowSchedule::Forecast forecast = controller->forecast();
    QString text = tr("no planned start");
    QString colour = QStringLiteral("#aaaaaa");
    if (controller->order().isEmpty()) {
        text = tr("no cues");
    } else if (forecast.startsIn) {
        text = tr("starts in %1").arg(ShowTime::waitText(*forecast.startsIn));
        colour = QStringLiteral("#4ade80");
    } else if (forecast.offset) {
        const int offset = *forecast.offset;
        text = offset == 0  ? tr("on time")
               : offset > 0 ? tr("%1 behind").arg(ShowTime::spanText(offset))
                            : tr("%1 ahead").arg(ShowTime::spanText(offset));
        colour = offset > 0 ? QStringLiteral("#f87171") : QStringLiteral("#4ade80");
    }
    const QString style = QString::fromLatin1(kOffsetStyle).arg(colour);
    if (offsetLabel->styleSheet() != style)
        offsetLabel->setStyleSheet(style);
    offsetLabel->setText(text);
    endsLabel->setText(forecast.plannedEnd
                           ? tr("planned end %1 \u00B7 expected end %2")
                                 .arg(ShowTime::clockText(*forecast.plannedEnd),
                                      ShowTime::clockText(forecast.expectedEnd))
                           : tr("expected end %1").arg(ShowTime::clockText(forecast.expectedEnd)));
    cues->refreshCurrentRow();
}

void RunningOrderWindow::showNotice(const QString &text)
{
    noticeLabel->setText(text);
}
