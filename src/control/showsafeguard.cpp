/*
 * Asks before a running count is quit, records the show while the program runs, and puts a saved
 * state back into the live show. resume() has to come before startRecording(), which reads the
 * resumed flag once, when it creates the journal. Recorder and journal report a failure through
 * showNote(), the same label that announces a resumed show. finish() ends the recorder first, then
 * the journal.
 */
#include "showsafeguard.h"

#include "controlwindow.h"
#include "liveshow.h"
#include "showdesk.h"
#include "showjournal.h"
#include "showkeyfilter.h"
#include "showrecorder.h"
#include "showstate.h"

#include <QDateTime>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kNoteMs = 6000;
constexpr int kNoteMinWidth = 200;

const char kNoteStyle[] = "background:#1e3a5f;color:#ffffff;border:1px solid #4a90d9;"
                          "border-radius:4px;padding:6px 12px;font-weight:bold;";

} // namespace

ShowSafeguard::ShowSafeguard(LiveShow *live, ShowDesk *desk, QWidget *window)
    : QObject(window)
    , live(live)
    , desk(desk)
    , window(window)
{}

bool ShowSafeguard::confirmQuit(bool ask)
{
    if (!live->isRunning() || !ask)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessarin"),
                    QLatin1String(ControlWindow::kQuitQuestion), QMessageBox::NoButton, window);
    box.setObjectName(QStringLiteral("quitQuestion"));
    // Space here presses the focused Cancel; it does not pause the show.
    box.setProperty(ShowKeyFilter::kOwnKeys, true);
    QPushButton *quit = box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return or Space mid-show keeps the show running.
    box.setDefaultButton(cancel);
    // Escape or closing the box counts as Cancel, so only the Quit button makes the result true.
    box.setEscapeButton(cancel);
    cancel->setFocus();
    box.exec();
    return box.clickedButton() == quit;
}

void ShowSafeguard::finish()
{
    // Both pointers are null until startRecording(), and then there is nothing to end.
    if (recorder)
        recorder->finish();
    if (showJournal)
        showJournal->finish();
}

void ShowSafeguard::startRecording()
{
    if (recorder)
        return;
    recorder = new ShowRecorder(live, this);
    // In time for the first write too: the recorder's constructor only arms a timer, which fires
    // from the event loop.
    connect(recorder, &ShowRecorder::keepingFailed, this, &ShowSafeguard::showNote);
    // A show taken up goes on in the journal's section of it.
    showJournal = new ShowJournal(
        live, resumed ? ShowJournal::Start::Resumed : ShowJournal::Start::Fresh, {}, this);
    connect(showJournal, &ShowJournal::keepingFailed, this, &ShowSafeguard::showNote);
    desk->setJournal(showJournal);
}

void ShowSafeguard::resume(const ShowState &state)
{
    resumed = true;
    if (!state.showFile.isEmpty())
        desk->openFile(state.showFile);
    live->resume(state, QDateTime::currentMSecsSinceEpoch());
    showNote(QLatin1String(ControlWindow::kResumedText));
}

// A few seconds of text over the top of the window, outside its layout; a
// long line wraps within the window.
void ShowSafeguard::showNote(const QString &text)
{
    // The timer is the label's child, so the two go together; the QPointer then turns null and the
    // next note builds both again.
    if (!noteLabel) {
        noteLabel = new QLabel(window);
        noteLabel->setObjectName(QStringLiteral("resumeNote"));
        noteLabel->setStyleSheet(QLatin1String(kNoteStyle));
        noteLabel->setAlignment(Qt::AlignCenter);
        noteLabel->setTextFormat(Qt::PlainText);
        noteTimer = new QTimer(noteLabel);
        noteTimer->setSingleShot(true);
        connect(noteTimer, &QTimer::timeout, noteLabel, &QWidget::hide);
    }
    noteLabel->setText(text);
    // Wrapping left on by an earlier long note would spoil the one-line width measured here.
    noteLabel->setWordWrap(false);
    noteLabel->adjustSize();
    // A window 800 wide gives 784, which leaves 8 pixels at each side of a wrapped note; one 150
    // wide still gives the minimum of 200.
    const int room = std::max(kNoteMinWidth, window->width() - 16);
    if (noteLabel->width() > room) {
        noteLabel->setWordWrap(true);
        noteLabel->resize(room, noteLabel->heightForWidth(room));
    }
    noteLabel->move((window->width() - noteLabel->width()) / 2, 8);
    noteLabel->raise();
    noteLabel->show();
    // The latest note stays its whole time.
    noteTimer->start(kNoteMs);
}
