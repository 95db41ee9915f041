// The control window's command of the stage: blackout, the output's own
// menu and full screen, the choice of screen, quitting with care and taking
// up a show after an unexpected end.

#include "controlwindow.h"

#include "outputplacement.h"
#include "outputwindow.h"
#include "savereporter.h"
#include "showdesk.h"
#include "showkeyfilter.h"
#include "showrecorder.h"
#include "showstate.h"
#include "stagescreens.h"
#include "timerengine.h"
#include "visibilitywatcher.h"

#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// How long a note stays up, in milliseconds. Each showNote() call starts the one timer again, so
// the 6 seconds count from the latest note.
constexpr int kNoteMs = 6000;
// The least width a note may wrap to. In a window 150 px wide the room would be 134 px; showNote()
// then takes 200.
constexpr int kNoteMinWidth = 200;

const char kNoteStyle[] = "background:#1e3a5f;color:#ffffff;border:1px solid #4a90d9;"
                          "border-radius:4px;padding:6px 12px;font-weight:bold;";

} // namespace

// Runs when the output already exists. The stored choice is loaded first, because
// setChosenScreen() is handed the stage as it stands at that moment.
void ControlWindow::setupStage()
{
    stage.load();
    OutputPlacement::setChosenScreen(output, stage);
    connect(output, &OutputWindow::fullScreenToggleRequested, this,
            &ControlWindow::toggleOutputFullScreen);
    connect(output, &OutputWindow::menuRequested, this, &ControlWindow::showOutputMenu);
    // The control window's copy of the time blinks with the stage's.
    connect(output, &OutputWindow::frameChanged, this, &ControlWindow::followOutputBlink);
    setupPreviewAside();
    // The recorder is made by startRecording(), so the pointer is still null if the application
    // quits before that.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (recorder)
            recorder->finish();
    });
}

// The Stage tab's OK: the output follows a new choice of screen at once.
void ControlWindow::applyStageSettings()
{
    // Taken before load() overwrites the old choice. The three parts are joined, so a change in
    // one of them is enough to count as a new screen.
    const QString before = stage.screenName + stage.screenModel + stage.screenSerial;
    stage.load();
    OutputPlacement::setChosenScreen(output, stage);
    desk->showCueOnStage();
    // A hidden output is not brought up by a change of settings; it has only been told the new
    // choice, above.
    if (before != stage.screenName + stage.screenModel + stage.screenSerial && output->isVisible())
        OutputPlacement::show(output, this);
}

void ControlWindow::reportStartNotice(const QString &text)
{
    saver->notice(text);
}

// --- Blackout

void ControlWindow::setBlackout(bool on)
{
    // The output takes the new state before the two redraws, so a redraw that asks isBlackout()
    // gets the new value and not the old one.
    output->setBlackout(on);
    drawTimerPreview(engine->remaining());
    refreshOutputPreview();
}

// The output's own flag is the answer; toggleBlackout(), the menu's tick and the recorded state
// rest on the same flag and cannot differ.
bool ControlWindow::isBlackout() const
{
    return output->isBlackout();
}

void ControlWindow::toggleBlackout()
{
    setBlackout(!isBlackout());
}

// --- The output's own controls

void ControlWindow::toggleOutputFullScreen()
{
    OutputPlacement::toggleFullScreen(output, this);
}

// A name that matches no connected screen leaves the pointer null, and that is what Automatic
// passes on to choose(). The same happens to a screen unplugged while the menu was open.
void ControlWindow::showOnScreen(const QString &name)
{
    QScreen *screen = nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *candidate : screens) {
        if (candidate->name() == name)
            screen = candidate;
    }
    // The choice is changed before it is saved and handed to the output. Unlike
    // applyStageSettings(), this calls show() for a hidden output too.
    StageScreens::choose(stage, screen);
    stage.save();
    OutputPlacement::setChosenScreen(output, stage);
    OutputPlacement::show(output, this);
}

// The menu is built anew for each request, so its ticks show the state of that moment. It lives on
// the stack: exec() returns when it closes, and its actions and connections go with it.
void ControlWindow::showOutputMenu(const QPoint &globalPos)
{
    QMenu menu(output);
    QMenu *screensMenu = menu.addMenu(QStringLiteral("Show on"));
    // An action group is exclusive by default: one tick at a time among Automatic and the screens.
    auto *group = new QActionGroup(screensMenu);
    QAction *automatic = screensMenu->addAction(QStringLiteral("Automatic"));
    automatic->setCheckable(true);
    automatic->setChecked(stage.isAutomatic());
    group->addAction(automatic);
    connect(automatic, &QAction::triggered, this, [this] { showOnScreen(QString()); });
    const QScreen *chosen = StageScreens::chosen(stage);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        QAction *action = screensMenu->addAction(StageScreens::label(screen));
        action->setCheckable(true);
        action->setChecked(screen == chosen);
        group->addAction(action);
        // The name is kept, not the pointer: a screen may go away while the menu is open, and
        // showOnScreen() looks it up again.
        const QString name = screen->name();
        connect(action, &QAction::triggered, this, [this, name] { showOnScreen(name); });
    }
    QAction *fullScreen = menu.addAction(QStringLiteral("Full Screen"));
    fullScreen->setCheckable(true);
    fullScreen->setChecked(output->isFullScreen());
    connect(fullScreen, &QAction::triggered, this, &ControlWindow::toggleOutputFullScreen);
    QAction *blackout = menu.addAction(QStringLiteral("Blackout"));
    blackout->setCheckable(true);
    blackout->setChecked(isBlackout());
    // triggered() carries the tick after the click. With the stage lit the entry is unticked, so a
    // click calls setBlackout(true).
    connect(blackout, &QAction::triggered, this, &ControlWindow::setBlackout);
    menu.exec(globalPos);
}

// --- Quitting with care

bool ControlWindow::confirmQuit()
{
    // The question comes only while the timer runs and the setting asks for it; a paused or
    // stopped show quits at once.
    if (!engine->isRunning() || !stage.askBeforeQuit)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tessarin"), QLatin1String(kQuitQuestion),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("quitQuestion"));
    // Space here presses the focused Cancel; it does not pause the show.
    box.setProperty(ShowKeyFilter::kOwnKeys, true);
    QPushButton *quit = box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return or Space mid-show keeps the show running.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    cancel->setFocus();
    box.exec();
    // Only a press of Quit answers true. Escape or closing the box counts as Cancel, the escape
    // button.
    return box.clickedButton() == quit;
}

// --- The show's state file

void ControlWindow::startRecording()
{
    // A second call would make a second recorder and connect each signal twice.
    if (recorder)
        return;
    // The recorder gets a function, not a state: each call reads the engine, the output and the
    // settings as they are then.
    recorder = new ShowRecorder(
        [this] {
            ShowState s;
            s.duration = engine->duration();
            s.remaining = engine->remaining();
            s.running = engine->isRunning();
            // The saved moment is lastTickAt, not the time of the call. resumeShow() later asks
            // the state what remains at its own moment, so this value and the remaining time must
            // belong together.
            s.at = lastTickAt;
            s.countUp = engine->isCountUp();
            s.overtime = settings->overtimeEnabled;
            s.message = output->message();
            s.view = output->currentViewMode();
            // An output that OutputPlacement reports as pending is recorded as visible too, though
            // it is not on screen yet.
            s.outputVisible = output->isVisible() || OutputPlacement::isPending(output);
            s.blackout = output->isBlackout();
            return s;
        },
        this);
    connect(recorder, &ShowRecorder::keepingFailed, this, &ControlWindow::showNote);
    const auto note = [this] { recorder->noteChange(); };
    connect(engine, &TimerEngine::tick, recorder, note);
    connect(engine, &TimerEngine::stateChanged, recorder, note);
    connect(output, &OutputWindow::contentChanged, recorder, note);
    auto *watcher = new VisibilityWatcher(output, recorder);
    connect(watcher, &VisibilityWatcher::visibilityChanged, recorder, note);
}

void ControlWindow::resumeShow(const ShowState &state)
{
    // The clock is read once, so the time left and the question whether the show still runs are
    // settled for the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    setCountDirection(state.countUp);
    engine->restore(state.duration, state.remainingAt(now));
    output->setTotalSeconds(state.duration);
    // The fields start at 0, so a negative duration is shown as 0; the engine and the output get
    // the value unchanged.
    showDurationInFields(std::max(0, state.duration));
    onViewChanged(state.view);
    if (!state.message.isEmpty())
        output->setMessage(state.message);
    setBlackout(state.blackout);
    // Started last, once the direction, times, view, message and blackout are back in place.
    if (state.runningAt(now))
        engine->start();
    showNote(QLatin1String(kResumedText));
}

// A few seconds of text over the top of the window, outside its layout; a
// long line wraps within the window.
void ControlWindow::showNote(const QString &text)
{
    // The label and its timer are made for the first note and used again for later ones. The timer
    // is the label's child and goes with it.
    if (!noteLabel) {
        noteLabel = new QLabel(this);
        noteLabel->setObjectName(QStringLiteral("resumeNote"));
        noteLabel->setStyleSheet(QLatin1String(kNoteStyle));
        noteLabel->setAlignment(Qt::AlignCenter);
        noteLabel->setTextFormat(Qt::PlainText);
        noteTimer = new QTimer(noteLabel);
        noteTimer->setSingleShot(true);
        connect(noteTimer, &QTimer::timeout, noteLabel, &QWidget::hide);
    }
    noteLabel->setText(text);
    // An earlier long note may have left wrapping on; it is turned off so that adjustSize()
    // measures the text on one line.
    noteLabel->setWordWrap(false);
    noteLabel->adjustSize();
    // Leaves 8 px at each side. In a window 400 px wide the room is 384: a note of 500 px wraps to
    // 384 and starts at x = 8.
    const int room = std::max(kNoteMinWidth, width() - 16);
    if (noteLabel->width() > room) {
        noteLabel->setWordWrap(true);
        noteLabel->resize(room, noteLabel->heightForWidth(room));
    }
    noteLabel->move((width() - noteLabel->width()) / 2, 8);
    noteLabel->raise();
    noteLabel->show();
    // The latest note stays its whole time.
    noteTimer->start(kNoteMs);
}
