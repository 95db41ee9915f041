/*
 * Turns the operator's actions into calls on the live show and draws what comes back. A slot
 * changes the LiveShow, which announces the change as a set of flags, and follow() updates the
 * readout, fields and buttons they concern, so a change made elsewhere is drawn the same way.
 * Presets are edited in the shared settings and written out through the saver. The constructor's
 * order matters, since later helpers are handed earlier ones.
 */
#include "controlwindow.h"

#include "appsettings.h"
#include "appstylesheet.h"
#include "countreadout.h"
#include "outputplacement.h"
#include "outputpreview.h"
#include "outputwindow.h"
#include "remoteservice.h"
#include "savereporter.h"
#include "settingsdialog.h"
#include "showdesk.h"
#include "showkeyfilter.h"
#include "showsafeguard.h"
#include "soundcue.h"
#include "stagecontrols.h"
#include "stagefollower.h"
#include "steadylabel.h"
#include "timertext.h"
#include "visibilitywatcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>

namespace {

QString showOutputText()
{
    return QStringLiteral("\u25B6  Show Output Window");
}

QString hideOutputText()
{
    return QStringLiteral("\u25A0  Hide Output Window");
}

} // namespace

ControlWindow::ControlWindow(AppSettings *settings, LiveShow *live, OutputWindow *output,
                             QWidget *parent)
    : QMainWindow(parent)
    , settings(settings)
    , live(live)
    , output(output)
    , saver(new SaveReporter(settings, this))
{
    setWindowTitle(QStringLiteral("Tessarin \u2014 Control"));
    setMinimumSize(480, 420);
    qApp->setStyleSheet(appStyleSheet());
    live->setPresets(settings->presets);

    soundCue = new SoundCue(settings, saver, live, this);
    preview = new OutputPreview(output, this);
    buildUi();
    // Needs buildUi() before it, as the message field is built around widgets held in ui.
    setupMessageField();
    // Open large enough to show the whole panel where the screen allows.
    resize(QSize(520, 740).boundedTo(screen()->availableGeometry().size()));

    connect(live, &LiveShow::changed, this, &ControlWindow::follow);
    stageFollower = new StageFollower(live, output, this, this);

    // Made before setupShortcuts(), which ends by handing the shortcuts to this filter.
    showKeys = new ShowKeyFilter(this);
    setupShortcuts();

    readout = new CountReadout(settings, live, output, ui.timerPreview, this);
    // The preview's refresh takes the blink's step: one wake-up for both,
    // every 500 ms.
    connect(readout, &CountReadout::blinkStarted, preview, &OutputPreview::restartRefresh);

    stageControls = new StageControls(live, output, stageFollower, this);
    // The lambda reads safeguard when the program quits, not now, so the member may be set later
    // in this constructor. closeEvent() may have called finish() already, so finish() must bear a
    // second call.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { safeguard->finish(); });

    readout->show(live->remaining());
    updateOutputToggleText();
    // The button tells the truth about the output window, however it was
    // shown or closed.
    auto *watcher = new VisibilityWatcher(output, this);
    connect(watcher, &VisibilityWatcher::visibilityChanged, this,
            &ControlWindow::updateOutputToggleText);

    desk = new ShowDesk(live, this);
    safeguard = new ShowSafeguard(live, desk, this);
}

const ShowJournal *ControlWindow::showJournal() const
{
    return safeguard->journal();
}

void ControlWindow::startRecording()
{
    safeguard->startRecording();
}

void ControlWindow::showNote(const QString &text)
{
    safeguard->showNote(text);
}

void ControlWindow::resumeShow(const ShowState &state)
{
    safeguard->resume(state);
    // The buttons are set from what the live show holds after the resume, so these two calls must
    // come after it.
    setCountDirection(live->isCountUp());
    onViewChanged(live->view());
}

// The live show outlives the window: nothing of the window, half gone,
// follows it from here on.
ControlWindow::~ControlWindow()
{
    // findChildren() searches the whole tree, and this runs before the base classes delete the
    // children. Otherwise a signal during their deletion could reach slots of a window whose
    // members are already gone.
    const QList<QObject *> parts = findChildren<QObject *>();
    for (QObject *part : parts)
        live->disconnect(part);
    live->disconnect(this);
}

StageFeed *ControlWindow::stageFeed() const
{
    return stageFollower->feed();
}

// What changed in the live show, whoever changed it, drawn here.
void ControlWindow::follow(LiveShow::Changes what)
{
    // The flags are tested one by one, without else, since one signal can carry several. A new
    // duration redraws the time as well as the fields.
    if (what & (LiveShow::Count | LiveShow::Duration))
        onTimerTick(live->remaining());
    if (what & LiveShow::Duration)
        showDurationInFields(std::max(0, live->duration()));
    if (what & LiveShow::Running)
        onStateChanged(live->isRunning());
    if (what & LiveShow::Direction) {
        ui.countdownBtn->setChecked(!live->isCountUp());
        ui.countUpBtn->setChecked(live->isCountUp());
    }
    if (what & LiveShow::View) {
        ui.viewTimerBtn->setChecked(live->view() == LiveShow::Timer);
        ui.viewClockBtn->setChecked(live->view() == LiveShow::Clock);
        ui.viewBothBtn->setChecked(live->view() == LiveShow::Both);
    }
    if (what & LiveShow::Blackout) {
        readout->show(live->remaining());
        preview->refresh();
    }
    if (what & LiveShow::Output)
        updateOutputToggleText();
}

// --- The count

QString ControlWindow::formatTime(int seconds)
{
    return TimerText::format(seconds);
}

void ControlWindow::onTimerTick(int seconds)
{
    readout->show(seconds);
}

void ControlWindow::onStateChanged(bool running)
{
    ui.startBtn->setEnabled(!running);
    ui.pauseBtn->setEnabled(running);
}

// --- Durations and presets

void ControlWindow::applyDuration(int seconds)
{
    live->setDuration(seconds);
}

void ControlWindow::showDurationInFields(int seconds)
{
    // 125 seconds give 2 and 5. A spin box clamps what it is given to its own range.
    const int minutes = seconds / 60;
    ui.minutesSpin->setValue(minutes);
    ui.secondsSpin->setValue(seconds - 60 * minutes);
}

void ControlWindow::onSetTime()
{
    applyDuration(ui.minutesSpin->value() * 60 + ui.secondsSpin->value());
}

void ControlWindow::onPreset(int seconds)
{
    applyDuration(seconds);
}

void ControlWindow::addToPreset()
{
    const int seconds = ui.minutesSpin->value() * 60 + ui.secondsSpin->value();
    // Zero and duplicates are dropped. With 1 and 30 in the fields the preset is 90, and a second
    // press finds it in the list and stops.
    if (seconds == 0 || settings->presets.contains(seconds))
        return;
    // Settings, live show and visible list must hold the same presets in the same order, because
    // the preset keys and the remote pick them by index.
    settings->presets.append(seconds);
    live->setPresets(settings->presets);
    saver->save();
    appendPresetItem(seconds);
}

void ControlWindow::savePresetOrder()
{
    QList<int> order;
    order.reserve(ui.presetList->count());
    // The seconds come from each row's UserRole data, not from its text; a row without that data
    // would be saved as 0.
    for (int row = 0; row < ui.presetList->count(); ++row)
        order.append(ui.presetList->item(row)->data(Qt::UserRole).toInt());
    settings->presets = order;
    live->setPresets(order);
    saver->save();
}

// --- Count direction and view

void ControlWindow::setCountDirection(bool up)
{
    live->setCountUp(up);
    ui.countdownBtn->setChecked(!up);
    ui.countUpBtn->setChecked(up);
}

void ControlWindow::onCountModeChanged(bool countUp)
{
    // The buttons stay as they are: only the count's direction changes.
    const bool upShown = ui.countUpBtn->isChecked();
    // follow() may set both buttons while this call runs, so upShown is read before it and put
    // back after.
    live->setCountUp(countUp);
    ui.countUpBtn->setChecked(upShown);
    ui.countdownBtn->setChecked(!upShown);
}

void ControlWindow::onViewChanged(int v)
{
    // Set here and not only in follow(), so the buttons match even if the live show has this view
    // already and reports no change.
    ui.viewTimerBtn->setChecked(v == LiveShow::Timer);
    ui.viewClockBtn->setChecked(v == LiveShow::Clock);
    ui.viewBothBtn->setChecked(v == LiveShow::Both);
    live->setView(v);
}

// --- Sound cue set-up

void ControlWindow::browseSoundFile()
{
    soundCue->browse(ui.soundFileLabel);
}

// --- Output window, blackout and stage

void ControlWindow::toggleOutput()
{
    live->toggleOutputShown();
    updateOutputToggleText();
}

void ControlWindow::updateOutputToggleText()
{
    // Asks the window itself and not a remembered flag, so repeated calls from different places do
    // no harm.
    ui.outputToggleBtn->setText(output->isVisible() ? hideOutputText() : showOutputText());
}

void ControlWindow::setBlackout(bool on)
{
    live->setBlackout(on);
}

bool ControlWindow::isBlackout() const
{
    return live->isBlackout();
}

void ControlWindow::toggleBlackout()
{
    live->toggleBlackout();
}

void ControlWindow::toggleOutputFullScreen()
{
    stageControls->toggleFullScreen();
}

void ControlWindow::reportStartNotice(const QString &text)
{
    saver->notice(text);
}

void ControlWindow::closeEvent(QCloseEvent *event)
{
    // Must come first: when the quit is declined, nothing has been finished or closed yet and the
    // show goes on.
    if (!safeguard->confirmQuit(stageControls->settings().askBeforeQuit)) {
        event->ignore();
        return;
    }
    // A clean end: the next start is a fresh one.
    safeguard->finish();
    output->close();
    // A visible preview would keep the program alive with no way back to
    // the controls.
    preview->close();
    QMainWindow::closeEvent(event);
}

// --- Dialogs

void ControlWindow::openSettings()
{
    // The dialog lives on the stack and exec() blocks until it closes, so its signals are
    // connected before that call, and the connections end with the dialog.
    SettingsDialog dialog(settings, this, extraKeyRows());
    connect(&dialog, &SettingsDialog::settingsChanged, this, &ControlWindow::onSettingsChanged);
    connect(&dialog, &SettingsDialog::saveFailed, saver, &SaveReporter::report);
    connect(&dialog, &SettingsDialog::readyMessagesChanged, this,
            &ControlWindow::applyReadyMessages);
    if (remote) {
        dialog.setRemoteService(remote);
        connect(&dialog, &SettingsDialog::remoteSettingsChanged, remote, &RemoteService::apply);
    }
    dialog.exec();
}

void ControlWindow::onSettingsChanged()
{
    fillPresetList();
    live->setPresets(settings->presets);
    // Only the fields take the new default here; applyDuration() is not called, so the live count
    // keeps its duration.
    showDurationInFields(settings->defaultDuration);
    live->setOvertimeEnabled(settings->overtimeEnabled);
    output->refreshSettings();
    readout->show(live->remaining());
    // Deletes the old shortcuts and builds new ones from the settings, which is why it can run
    // again after each change.
    setupShortcuts();
    stageControls->apply();
}
