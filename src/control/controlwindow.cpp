#include "controlwindow.h"

#include "appsettings.h"
#include "appstylesheet.h"
#include "messagefield.h"
#include "outputplacement.h"
#include "outputpreview.h"
#include "outputwindow.h"
#include "remoteservice.h"
#include "savereporter.h"
#include "settingsdialog.h"
#include "showdesk.h"
#include "showkeyfilter.h"
#include "showrecorder.h"
#include "showstate.h"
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
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>

namespace {

constexpr int kBlinkMs = 500;
constexpr int kNoteMs = 6000;

const char kPreviewStyle[] =
    "color:%1;font-size:48px;font-weight:bold;font-family:monospace;padding:4px 16px;";

const char kNoteStyle[] = "background:#1e3a5f;color:#ffffff;border:1px solid #4a90d9;"
                          "border-radius:4px;padding:6px 12px;font-weight:bold;";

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
    setupMessageField();
    // Open large enough to show the whole panel where the screen allows.
    resize(QSize(520, 740).boundedTo(screen()->availableGeometry().size()));

    connect(live, &LiveShow::changed, this, &ControlWindow::follow);
    stageFollower = new StageFollower(live, output, this, this);

    showKeys = new ShowKeyFilter(this);
    setupShortcuts();

    blinkTimer = new QTimer(this);
    blinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    blinkTimer->setInterval(kBlinkMs);
    connect(blinkTimer, &QTimer::timeout, this, &ControlWindow::blinkPreview);

    stageControls = new StageControls(live, output, stageFollower, this);
    // The control window's copy of the time blinks with the stage's.
    connect(output, &OutputWindow::frameChanged, this, &ControlWindow::followOutputBlink);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (recorder)
            recorder->finish();
    });

    updateBlink(live->remaining());
    drawTimerPreview(live->remaining());
    updateOutputToggleText();
    // The button tells the truth about the output window, however it was
    // shown or closed.
    auto *watcher = new VisibilityWatcher(output, this);
    connect(watcher, &VisibilityWatcher::visibilityChanged, this,
            &ControlWindow::updateOutputToggleText);

    desk = new ShowDesk(live, this);
}

ControlWindow::~ControlWindow() = default;

StageFeed *ControlWindow::stageFeed() const
{
    return stageFollower->feed();
}

// What changed in the live show, whoever changed it, drawn here.
void ControlWindow::follow(LiveShow::Changes what)
{
    if (what & (LiveShow::Count | LiveShow::Duration))
        onTimerTick(live->remaining());
    if (what & LiveShow::Duration)
        showDurationInFields(std::max(0, live->duration()));
    if (what & LiveShow::Running)
        onStateChanged(live->isRunning());
    if (what & LiveShow::Direction) {
        countdownBtn->setChecked(!live->isCountUp());
        countUpBtn->setChecked(live->isCountUp());
    }
    if (what & LiveShow::View) {
        viewTimerBtn->setChecked(live->view() == LiveShow::Timer);
        viewClockBtn->setChecked(live->view() == LiveShow::Clock);
        viewBothBtn->setChecked(live->view() == LiveShow::Both);
    }
    if (what & LiveShow::Blackout) {
        drawTimerPreview(live->remaining());
        preview->refresh();
    }
    if (what & LiveShow::Output)
        updateOutputToggleText();
}

// --- Tick display and blink

QString ControlWindow::formatTime(int seconds)
{
    return TimerText::format(seconds);
}

void ControlWindow::onTimerTick(int seconds)
{
    updateBlink(seconds);
    drawTimerPreview(seconds);
}

void ControlWindow::updateBlink(int seconds)
{
    const bool countingDown = !live->isCountUp();
    if (countingDown && seconds == 0) {
        if (settings->blinkEnabled && !blinkTimer->isActive()) {
            blinkOn = true;
            blinkTimer->start();
            // The preview's refresh takes the blink's step: one wake-up
            // for both, every 500 ms as before.
            preview->restartRefresh();
        }
    } else if (!countingDown || seconds > 0) {
        if (blinkTimer->isActive()) {
            blinkTimer->stop();
            blinkOn = true;
        }
    }
}

void ControlWindow::drawTimerPreview(int seconds)
{
    // The operator must never take a black stage for a live one.
    if (live->isBlackout()) {
        timerPreview->setText(QStringLiteral("BLACKOUT"));
        setPreviewColour(QColor(0xff, 0xff, 0xff));
        return;
    }
    if (!blinkOn)
        return;
    timerPreview->setText(formatTime(seconds));

    QColor colour = settings->colorOrDefault(&AppSettings::timerColorCritical);
    if (live->isCountUp() || seconds > settings->warningThreshold)
        colour = settings->colorOrDefault(&AppSettings::timerColorNormal);
    else if (seconds > 0)
        colour = settings->colorOrDefault(&AppSettings::timerColorWarning);
    setPreviewColour(colour);
}

// The big label in `colour`, or with its text transparent for an invalid
// one. Its sheets differ only in that colour: a blink's phase repaints the
// text, not the label's whole width, and each sheet is made once.
void ControlWindow::setPreviewColour(const QColor &colour)
{
    const QRgb key = colour.isValid() ? colour.rgb() : 0;
    auto sheet = previewSheets.constFind(key);
    if (sheet == previewSheets.constEnd()) {
        // A few colours at most; new settings may bring others.
        if (previewSheets.size() >= 16)
            previewSheets.clear();
        const QString name = colour.isValid() ? colour.name() : QStringLiteral("transparent");
        sheet = previewSheets.insert(key, QLatin1String(kPreviewStyle).arg(name));
    }
    timerPreview->setColourSheet(*sheet);
}

void ControlWindow::blinkPreview()
{
    blinkOn = !blinkOn;
    if (live->isBlackout())
        return;
    if (blinkOn) {
        updateBlink(live->remaining());
        drawTimerPreview(live->remaining());
    } else {
        setPreviewColour(QColor());
    }
}

// The stage's blink changed phase: the copy here follows on the same turn,
// never half a period apart.
void ControlWindow::followOutputBlink()
{
    if (blinkTimer->isActive() && output->isBlinking() && output->isBlinkLit() != blinkOn) {
        blinkPreview();
        // The next own step comes a whole period after the stage's.
        blinkTimer->start();
    }
}

void ControlWindow::onStateChanged(bool running)
{
    startBtn->setEnabled(!running);
    pauseBtn->setEnabled(running);
}

// --- Durations and presets

void ControlWindow::applyDuration(int seconds)
{
    live->setDuration(seconds);
}

void ControlWindow::showDurationInFields(int seconds)
{
    const int minutes = seconds / 60;
    minutesSpin->setValue(minutes);
    secondsSpin->setValue(seconds - 60 * minutes);
}

void ControlWindow::onSetTime()
{
    applyDuration(minutesSpin->value() * 60 + secondsSpin->value());
}

void ControlWindow::onPreset(int seconds)
{
    applyDuration(seconds);
}

void ControlWindow::addToPreset()
{
    const int seconds = minutesSpin->value() * 60 + secondsSpin->value();
    if (seconds == 0 || settings->presets.contains(seconds))
        return;
    settings->presets.append(seconds);
    live->setPresets(settings->presets);
    saver->save();
    appendPresetItem(seconds);
}

void ControlWindow::savePresetOrder()
{
    QList<int> order;
    order.reserve(presetList->count());
    for (int row = 0; row < presetList->count(); ++row)
        order.append(presetList->item(row)->data(Qt::UserRole).toInt());
    settings->presets = order;
    live->setPresets(order);
    saver->save();
}

// --- Count direction and view

void ControlWindow::setCountDirection(bool up)
{
    live->setCountUp(up);
    countdownBtn->setChecked(!up);
    countUpBtn->setChecked(up);
}

void ControlWindow::onCountModeChanged(bool countUp)
{
    // The buttons stay as they are: only the count's direction changes.
    const bool upShown = countUpBtn->isChecked();
    live->setCountUp(countUp);
    countUpBtn->setChecked(upShown);
    countdownBtn->setChecked(!upShown);
}

void ControlWindow::onViewChanged(int v)
{
    viewTimerBtn->setChecked(v == LiveShow::Timer);
    viewClockBtn->setChecked(v == LiveShow::Clock);
    viewBothBtn->setChecked(v == LiveShow::Both);
    live->setView(v);
}

// --- Messages

void ControlWindow::onPushMessage()
{
    live->pushMessage(messageEdit->text());
}

void ControlWindow::onClearMessage()
{
    live->clearMessage();
    messageEdit->clear();
}

void ControlWindow::setupMessageField()
{
    readyMessages.load();
    live->setReadyMessages(readyMessages.texts);
    messageField = new MessageField(messageEdit, messageListBtn, output, this);
    messageField->setMessages(readyMessages.texts);
    connect(messageField, &MessageField::chosen, this, [this](const QString &text) {
        pushStageMessage(text, false);
        leaveFields();
    });
    connect(messageField, &MessageField::flashRequested, this, &ControlWindow::flashStageMessage);
}

// As Push with the text in the field: the field shows what goes on stage.
void ControlWindow::pushStageMessage(const QString &text, bool flash)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    messageEdit->setText(trimmed);
    live->pushMessage(trimmed, flash);
}

// Out of range: nothing happens, as for a preset that is not there.
void ControlWindow::pushReadyMessage(int index, bool flash)
{
    if (index < 0 || index >= readyMessages.texts.size())
        return;
    pushStageMessage(readyMessages.texts.at(index), flash);
}

void ControlWindow::flashStageMessage()
{
    live->flashMessage();
}

void ControlWindow::applyReadyMessages(const ReadyMessages &messages)
{
    readyMessages = messages;
    live->setReadyMessages(readyMessages.texts);
    messageField->setMessages(readyMessages.texts);
}

// --- Sound cue set-up

void ControlWindow::browseSoundFile()
{
    soundCue->browse(soundFileLabel);
}

// --- Output window, blackout and stage

void ControlWindow::toggleOutput()
{
    live->toggleOutputShown();
    updateOutputToggleText();
}

void ControlWindow::updateOutputToggleText()
{
    outputToggleBtn->setText(output->isVisible() ? hideOutputText() : showOutputText());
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

// --- Quitting with care

bool ControlWindow::confirmQuit()
{
    if (!live->isRunning() || !stageControls->settings().askBeforeQuit)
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
    return box.clickedButton() == quit;
}

void ControlWindow::closeEvent(QCloseEvent *event)
{
    if (!confirmQuit()) {
        event->ignore();
        return;
    }
    // A clean end: the next start is a fresh one.
    if (recorder)
        recorder->finish();
    output->close();
    // A visible preview would keep the program alive with no way back to
    // the controls.
    preview->close();
    QMainWindow::closeEvent(event);
}

// --- The show's state file

void ControlWindow::startRecording()
{
    if (!recorder)
        recorder = new ShowRecorder(live, this);
}

void ControlWindow::resumeShow(const ShowState &state)
{
    if (!state.showFile.isEmpty())
        desk->openFile(state.showFile);
    live->resume(state, QDateTime::currentMSecsSinceEpoch());
    setCountDirection(state.countUp);
    showDurationInFields(std::max(0, state.duration));
    onViewChanged(live->view());
    showNote(QLatin1String(kResumedText));
}

// A few seconds of text over the top of the window, outside its layout.
void ControlWindow::showNote(const QString &text)
{
    if (!noteLabel) {
        noteLabel = new QLabel(this);
        noteLabel->setObjectName(QStringLiteral("resumeNote"));
        noteLabel->setStyleSheet(QLatin1String(kNoteStyle));
        noteLabel->setAlignment(Qt::AlignCenter);
        noteLabel->setTextFormat(Qt::PlainText);
    }
    noteLabel->setText(text);
    noteLabel->adjustSize();
    noteLabel->move((width() - noteLabel->width()) / 2, 8);
    noteLabel->raise();
    noteLabel->show();
    QTimer::singleShot(kNoteMs, noteLabel.data(), &QWidget::hide);
}

// --- Dialogs

void ControlWindow::openSettings()
{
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
    showDurationInFields(settings->defaultDuration);
    live->setOvertimeEnabled(settings->overtimeEnabled);
    output->refreshSettings();
    updateBlink(live->remaining());
    drawTimerPreview(live->remaining());
    setupShortcuts();
    stageControls->apply();
}
