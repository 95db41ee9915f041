/*
 * Builds the window in which a running order is edited and run, and keeps it in step with the
 * ShowController. The title, the planned start and the cue buttons call the controller; its
 * changed signal brings refreshShow(), which reads the order back into the fields and goes on to
 * refreshTime() for the forecast. The window holds no copy of the order, so the controller stays
 * the one source of what is shown. File commands, the report and lifting the blackout leave as
 * signals for the owner to carry out.
 */
#include "runningorderwindow.h"

#include "cuedetailspanel.h"
#include "cuerowdelegate.h"
#include "cuetablemodel.h"
#include "cuetableview.h"
#include "plannedstartedit.h"
#include "showcontroller.h"
#include "showtime.h"
#include "windowplace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// refreshTime() puts the colour in for %1.
const char kOffsetStyle[] = "font-size:34px; font-weight:bold; color:%1;";
const char kSmallStyle[] = "color:#aaa; font-size:12px;";
const char kBlackoutStyle[] =
    "QPushButton { background-color:#000000; color:#ffffff; border:2px solid #f87171;"
    " border-radius:4px; font-size:13px; font-weight:bold; letter-spacing:1px;"
    " padding:2px 10px; min-height:24px; }"
    "QPushButton:hover { border-color:#ffffff; }";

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
    resize(840, 620);

    auto *column = new QVBoxLayout(this);
    column->addLayout(buildFileRow());
    column->addLayout(buildShowRow());
    column->addLayout(buildOffsetRow());
    endsLabel = new QLabel;
    endsLabel->setObjectName(QStringLiteral("showEnds"));
    endsLabel->setAlignment(Qt::AlignCenter);
    endsLabel->setStyleSheet(QLatin1String(kSmallStyle));
    column->addWidget(endsLabel);

    // The model has to exist before buildTable(), which sets it on the view. The view's selection
    // model, connected further down, comes into being with that call.
    cues = new CueTableModel(show, this);
    buildTable();
    column->addWidget(view, 1);

    details = new CueDetailsPanel(show);
    column->addWidget(details);
    column->addLayout(buildCueButtons());
    noticeLabel = new QLabel;
    noticeLabel->setObjectName(QStringLiteral("showNotice"));
    noticeLabel->setStyleSheet(QLatin1String(kSmallStyle));
    noticeLabel->setTextFormat(Qt::PlainText);
    column->addWidget(noticeLabel);

    // Go has a key of its own: Return in the table edits, as in a
    // spreadsheet, so that typing never starts a cue.
    for (const QKeySequence &key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Return and the keypad's Enter are two different keys to Qt, so each needs a shortcut of
        // its own. The window context lets them work wherever in this window the focus is.
        auto *go = new QShortcut(key, this);
        go->setContext(Qt::WindowShortcut);
        connect(go, &QShortcut::activated, this, &RunningOrderWindow::goToSelected);
    }

    // Picking a row in the table picks its cue for the details.
    connect(
        view->selectionModel(), &QItemSelectionModel::currentRowChanged, details,
        [this](const QModelIndex &index) { details->pick(index.isValid() ? index.row() : -1); });
    connect(show, &ShowController::changed, this, &RunningOrderWindow::refreshShow);
    connect(show, &ShowController::notice, this, &RunningOrderWindow::showNotice);
    // The table follows the show by scrolling alone: the selected row stays where the operator put
    // it. A negative row means that no cue is current, and there is nothing to scroll to.
    connect(show, &ShowController::currentChanged, this, [this](int row) {
        if (row >= 0)
            view->scrollTo(cues->index(row, 0));
    });
    place = new WindowPlace(this, placeKey());
    // The first fill comes last, since it writes into widgets from several of the rows built
    // above.
    refreshShow();
}

// QWidget's destructor closes the window, which moves the focus out of a
// field and finishes its edit: with the window (and, at the end, the
// control window) half gone, no edit may reach the show any more.
RunningOrderWindow::~RunningOrderWindow()
{
    // The search goes through all levels, so the line edits inside the rows and the details panel
    // are silenced too, and their editingFinished can no longer call the controller.
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->blockSignals(true);
}

QString RunningOrderWindow::placeKey()
{
    return QStringLiteral("runningOrder/geometry");
}

void RunningOrderWindow::keepPlace()
{
    place->save();
}

QTableView *RunningOrderWindow::table() const
{
    return view;
}

int RunningOrderWindow::detailsRow() const
{
    return details->shownRow();
}

void RunningOrderWindow::buildTable()
{
    view = new CueTableView;
    view->setModel(cues);
    // A view does not take ownership of its delegate, so the view is given as the parent and
    // deletes it. The model likewise belongs to the window, not to the view.
    view->setItemDelegate(new CueRowDelegate(CueTableModel::CurrentRole, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are dragged within this table alone, and a drop moves the row instead of copying it.
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setDragEnabled(true);
    view->setDropIndicatorShown(true);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(24);
    view->horizontalHeader()->setSectionResizeMode(CueTableModel::Title, QHeaderView::Stretch);
    // Fixed widths: measuring a thousand rows on every change would cost more
    // than the table is worth.
    const std::pair<int, int> widths[] = {
        {CueTableModel::Number, 48},       {CueTableModel::Length, 124},
        {CueTableModel::PlannedStart, 84}, {CueTableModel::ExpectedStart, 84},
        {CueTableModel::ActualStart, 84},  {CueTableModel::OverUnder, 96}};
    for (const auto &[column, width] : widths)
        view->setColumnWidth(column, width);
}

QLayout *RunningOrderWindow::buildFileRow()
{
    // The buttons have no parent yet. They get the window as theirs when the constructor adds the
    // finished row to its column; the other build methods rely on the same.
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
        // A click is passed on as the window's own signal, with no work done here. A new file
        // command needs a pair in the list above, a signal in the header and a connection in the
        // owner.
        connect(b, &QPushButton::clicked, this, signal);
    }
    row->addStretch();
    QPushButton *report = button(tr("Report\u2026"), "reportBtn");
    report->setToolTip(tr("The show planned against actual: export as CSV or PDF, or print"));
    row->addWidget(report);
    connect(report, &QPushButton::clicked, this, &RunningOrderWindow::reportRequested);
    return row;
}

QLayout *RunningOrderWindow::buildShowRow()
{
    titleEdit = new QLineEdit;
    titleEdit->setPlaceholderText(tr("Show title"));
    titleEdit->setMaxLength(200);
    plannedCheck = new QCheckBox(tr("Planned start"));
    plannedEdit = new PlannedStartEdit;
    plannedEdit->setObjectName(QStringLiteral("plannedStart"));
    auto *row = new QHBoxLayout;
    row->addWidget(titleEdit, 1);
    row->addWidget(plannedCheck);
    row->addWidget(plannedEdit);

    // The title is written when editing ends, by Return or by leaving the field, and not at each
    // letter.
    connect(titleEdit, &QLineEdit::editingFinished, this,
            [this] { controller->setTitle(titleEdit->text()); });
    // Tick box and time are written together as one value: ticked gives the field's time, unticked
    // gives no planned start. Both connections below use it, so the two widgets cannot write
    // different plans.
    const auto writePlan = [this] {
        controller->setPlannedStart(plannedCheck->isChecked() ? std::optional(plannedEdit->time())
                                                              : std::nullopt);
    };
    connect(plannedCheck, &QCheckBox::toggled, this, [this, writePlan](bool on) {
        // The plan is written before the focus moves: refreshShow() keeps the field disabled while
        // the order has no planned start, and a disabled widget cannot take the focus.
        writePlan();
        // Ticked to type the time: the field takes the keys at once.
        if (on) {
            plannedEdit->setFocus(Qt::OtherFocusReason);
            plannedEdit->setSelectedSection(QDateTimeEdit::HourSection);
        }
    });
    connect(plannedEdit, &QTimeEdit::editingFinished, this, writePlan);
    return row;
}

// The offset in the middle, the BLACKOUT mark at the right; a blank of the
// mark's width at the left keeps the offset centred whether it shows or not.
QLayout *RunningOrderWindow::buildOffsetRow()
{
    offsetLabel = new QLabel;
    offsetLabel->setObjectName(QStringLiteral("showOffset"));
    offsetLabel->setAlignment(Qt::AlignCenter);
    blackoutMark = button(tr("BLACKOUT"), "orderBlackoutMark");
    blackoutMark->setStyleSheet(QLatin1String(kBlackoutStyle));
    blackoutMark->setToolTip(tr("The stage is black. Click to lift the blackout."));
    // Without focus, a click on the mark leaves the cursor in the field being edited and does not
    // end that edit.
    blackoutMark->setFocusPolicy(Qt::NoFocus);
    QSizePolicy keep = blackoutMark->sizePolicy();
    // A hidden widget normally gives up its space in a layout. Kept, it holds the right side as
    // wide as the blank on the left.
    keep.setRetainSizeWhenHidden(true);
    blackoutMark->setSizePolicy(keep);
    blackoutMark->hide();
    auto *blank = new QWidget;
    // Measured after the text and the style are set, since both change the button's width.
    blank->setFixedWidth(blackoutMark->sizeHint().width());
    auto *row = new QHBoxLayout;
    row->addWidget(blank);
    row->addWidget(offsetLabel, 1);
    row->addWidget(blackoutMark);
    connect(blackoutMark, &QPushButton::clicked, this, &RunningOrderWindow::liftBlackoutRequested);
    return row;
}

QLayout *RunningOrderWindow::buildCueButtons()
{
    QPushButton *add = button(tr("Add"), "addCueBtn");
    QPushButton *remove = button(tr("Remove"), "removeCueBtn");
    QPushButton *previous = button(QStringLiteral("\u25C0 ") + tr("Previous"), "previousCueBtn");
    QPushButton *go = button(tr("Go"), "goCueBtn");
    go->setToolTip(tr("Go to the selected cue (Ctrl+Return)"));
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
    // Previous and Next need no row and go straight to the controller. Go depends on the table's
    // current row, so it takes the way through goToSelected(), as the shortcut does.
    connect(previous, &QPushButton::clicked, controller, &ShowController::previous);
    connect(next, &QPushButton::clicked, controller, &ShowController::next);
    connect(go, &QPushButton::clicked, this, &RunningOrderWindow::goToSelected);
    return row;
}

int RunningOrderWindow::selectedRow() const
{
    // This is the row picked in the table, which need not be the cue that is running. With no row
    // picked it is -1, which the callers below test for.
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void RunningOrderWindow::goToSelected()
{
    if (selectedRow() >= 0)
        controller->go(selectedRow());
}

void RunningOrderWindow::addCue()
{
    // The new cue goes right below the picked row, or to the end when none is picked. Its title
    // counts the cues and not the row: with five cues and row 1 picked, "Cue 6" is put in at row
    // 2.
    const int row = selectedRow() >= 0 ? selectedRow() + 1 : controller->order().count();
    if (controller->order().count() >= RunningOrder::kMaxCues) {
        showNotice(tr("A running order holds at most %1 cues.").arg(RunningOrder::kMaxCues));
        return;
    }
    Cue cue;
    cue.title = tr("Cue %1").arg(controller->order().count() + 1);
    controller->insertCue(row, cue);
    // Comes after the insertion, as the index needs the new row to exist. The new cue is then the
    // picked one, so a second Add goes in below it.
    view->setCurrentIndex(cues->index(row, CueTableModel::Title));
}

void RunningOrderWindow::removeCue()
{
    const int row = selectedRow();
    if (row >= 0)
        controller->removeCue(row);
}

void RunningOrderWindow::refreshShow()
{
    const RunningOrder &order = controller->order();
    // A field that has the focus is left alone, so a change from elsewhere does not wipe out what
    // is being typed. setText() does not emit editingFinished, so this fill is not written back to
    // the controller.
    if (!titleEdit->hasFocus())
        titleEdit->setText(order.title);
    {
        // Blocked, because toggled would write the plan back to the controller and pull the focus
        // into the time field on a mere refresh.
        const QSignalBlocker block(plannedCheck);
        plannedCheck->setChecked(order.plannedStart.has_value());
    }
    // Without a planned start the field keeps its last time, and ticking the box again writes that
    // time.
    if (!plannedEdit->hasFocus() && order.plannedStart)
        plannedEdit->setTime(*order.plannedStart);
    plannedEdit->setEnabled(order.plannedStart.has_value());
    refreshTime();
}

QString RunningOrderWindow::offsetText() const
{
    return offsetLabel->text();
}

void RunningOrderWindow::setBlackout(bool on)
{
    blackoutMark->setVisible(on);
}

void RunningOrderWindow::refreshTime()
{
    // Runs after a change to the show and, while the window is visible, on the timer's ticks, so
    // it has to stay cheap.
    const ShowSchedule::Forecast forecast = controller->forecast();
    QString text = tr("no planned start");
    QString colour = QStringLiteral("#aaaaaa");
    if (controller->order().isEmpty()) {
        text = tr("no cues");
    } else if (forecast.offset) {
        // The offset is positive when the show runs late: 90 reads "behind" in red, -90 reads
        // "ahead" in green, and 0 reads "on time", also in green. Without an offset the text stays
        // grey.
        const int offset = *forecast.offset;
        text = offset == 0  ? tr("on time")
               : offset > 0 ? tr("%1 behind").arg(ShowTime::spanText(offset))
                            : tr("%1 ahead").arg(ShowTime::spanText(offset));
        colour = offset > 0 ? QStringLiteral("#f87171") : QStringLiteral("#4ade80");
    }
    const QString style = QString::fromLatin1(kOffsetStyle).arg(colour);
    // Setting a style sheet makes Qt work the label's style out anew even if nothing changed, so
    // it is set just when the colour differs.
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
    // The text stays until the next notice replaces it; it is not cleared by time.
    noticeLabel->setText(text);
}
