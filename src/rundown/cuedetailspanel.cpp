/*
 * Shows one cue of the running order in editable fields and hands edits back to the show
 * controller. The controller's signals and picks in the table lead to refresh, which asks
 * wantedRow for the row, stores it in shown and fills the widgets from that cue. An edit runs
 * write, which changes a copy of the cue at shown. That index alone ties the fields to a cue, and
 * only refresh moves it.
 */
#include "cuedetailspanel.h"

#include "showcontroller.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const char kFollowingStyle[] = "color:#aaa; font-size:12px;";
const char kPickedStyle[] = "color:#fbbf24; font-size:12px; font-weight:bold;";

} // namespace

CueDetailsPanel::CueDetailsPanel(ShowController *show, QWidget *parent)
    : QWidget(parent)
    , controller(show)
{
    about = new QLabel;
    about->setObjectName(QStringLiteral("detailsCue"));
    // Titles come from files: shown as written, never as markup, and never
    // widening the window.
    about->setTextFormat(Qt::PlainText);
    about->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    speakerEdit = new QLineEdit;
    speakerEdit->setPlaceholderText(tr("Speaker"));
    notesEdit = new QLineEdit;
    notesEdit->setPlaceholderText(tr("Notes for the crew"));
    messageEdit = new QLineEdit;
    messageEdit->setPlaceholderText(tr("Message when it starts"));
    messageEdit->setMaxLength(500);
    onEndBox = new QComboBox;
    // The position carries the meaning: refresh and write take index 0 as stop and 1 as start the
    // next, so all three must agree.
    onEndBox->addItems({tr("At the end: stop"), tr("At the end: start the next")});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(about);
    auto *row = new QHBoxLayout;
    for (QLineEdit *edit : {speakerEdit, notesEdit, messageEdit}) {
        row->addWidget(edit);
        connect(edit, &QLineEdit::editingFinished, this, &CueDetailsPanel::write);
        edit->installEventFilter(this);
    }
    row->addWidget(onEndBox);
    column->addLayout(row);
    // Only the operator's own choice emits activated, so refresh can set the index without setting
    // off a write.
    connect(onEndBox, &QComboBox::activated, this, &CueDetailsPanel::write);
    connect(show, &ShowController::changed, this, &CueDetailsPanel::refresh);
    connect(show, &ShowController::currentChanged, this, [this](int row) {
        // The picked cue has come up: the details follow the show again.
        if (row == picked)
            picked = -1;
        refresh();
    });
    refresh();
}

// Picking the current cue's row follows the show again.
void CueDetailsPanel::pick(int row)
{
    picked = row == controller->order().current ? -1 : row;
    refresh();
}

// Done with a field: the details may go to the cue they follow now.
bool CueDetailsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut &&
        (watched == speakerEdit || watched == notesEdit || watched == messageEdit)) {
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

bool CueDetailsPanel::editing() const
{
    return speakerEdit->hasFocus() || notesEdit->hasFocus() || messageEdit->hasFocus();
}

// A field in use comes first, then the picked row, then the current cue. With row 2 shown and
// being typed in, the answer stays 2 when the show goes on to row 3. A row that is no longer valid
// falls through to the next choice.
int CueDetailsPanel::wantedRow() const
{
    const RunningOrder &order = controller->order();
    // Never another cue under the operator's hands.
    if (editing() && order.isValidIndex(shown))
        return shown;
    if (order.isValidIndex(picked))
        return picked;
    return order.current;
}

void CueDetailsPanel::refresh()
{
    const RunningOrder &order = controller->order();
    shown = wantedRow();
    const bool valid = order.isValidIndex(shown);
    for (QWidget *w : {static_cast<QWidget *>(speakerEdit), static_cast<QWidget *>(notesEdit),
                       static_cast<QWidget *>(messageEdit), static_cast<QWidget *>(onEndBox)})
        w->setEnabled(valid);
    const Cue cue = valid ? order.cues.at(shown) : Cue();
    const bool current = shown == order.current;
    QString text;
    if (valid) {
        // Both values go in with one arg call, so a title that itself contains "%1" or "%2" is
        // left as it is.
        text = tr("Cue %1 \u00B7 %2").arg(QString::number(shown + 1), cue.title) +
               (current ? tr(" \u2014 the current cue") : tr(" \u2014 not the current cue"));
    }
    about->setText(text);
    about->setStyleSheet(QLatin1String(current ? kFollowingStyle : kPickedStyle));
    // The line above is brought up to date even now, but filling the fields would replace
    // half-typed text.
    if (editing())
        return;
    speakerEdit->setText(cue.speaker);
    notesEdit->setText(cue.notes);
    messageEdit->setText(cue.message);
    onEndBox->setCurrentIndex(cue.onEnd == Cue::OnEnd::Next ? 1 : 0);
}

void CueDetailsPanel::write()
{
    const int row = shown;
    if (!controller->order().isValidIndex(row))
        return;
    // Working on a copy of the stored cue keeps what the panel has no field for, such as the
    // title.
    Cue cue = controller->order().cues.at(row);
    cue.speaker = speakerEdit->text().left(Cue::kMaxTitleLength);
    cue.notes = notesEdit->text().left(2000);
    cue.message = messageEdit->text().trimmed();
    cue.onEnd = onEndBox->currentIndex() == 1 ? Cue::OnEnd::Next : Cue::OnEnd::Stop;
    if (!cue.samePlan(controller->order().cues.at(row)))
        controller->setCue(row, cue);
    else
        refresh();
}
