#include "controlwindow.h"

#include "appsettings.h"
#include "appstylesheet.h"
#include "cueplayer.h"
#include "displaytext.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "painttracker.h"
#include "remoteservice.h"
#include "savereporter.h"
#include "settingsdialog.h"
#include "showdesk.h"
#include "showkeyfilter.h"
#include "showrecorder.h"
#include "steadylabel.h"
#include "timerengine.h"
#include "visibilitywatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>

namespace {

constexpr int kRefreshMs = 500;

const char kPreviewStyle[] =
    "color:%1;font-size:48px;font-weight:bold;font-family:monospace;padding:4px 16px;";

QString showOutputText()
{
    return QStringLiteral("\u25B6  Show Output Window");
}

QString hideOutputText()
{
    return QStringLiteral("\u25A0  Hide Output Window");
}

} // namespace

ControlWindow::ControlWindow(AppSettings *settings, TimerEngine *engine, OutputWindow *output,
                             QWidget *parent)
    : QMainWindow(parent)
    , settings(settings)
    , engine(engine)
    , output(output)
    , saver(new SaveReporter(settings, this))
{
    setWindowTitle(QStringLiteral("Tessarin \u2014 Control"));
    setMinimumSize(480, 420);
    qApp->setStyleSheet(appStyleSheet());

    cuePlayer = new CuePlayer(this);
    cuePlayer->setFile(settings->soundFilePath);

    buildUi();
    setupMessageField();
    // Open large enough to show the whole panel where the screen allows.
    resize(QSize(520, 740).boundedTo(screen()->availableGeometry().size()));

    connect(engine, &TimerEngine::tick, this, &ControlWindow::onTimerTick);
    connect(engine, &TimerEngine::stateChanged, this, &ControlWindow::onStateChanged);

    showKeys = new ShowKeyFilter(this);
    setupShortcuts();

    outputPaints = new PaintTracker(output, this);
    outputPreviewTimer = new QTimer(this);
    connect(outputPreviewTimer, &QTimer::timeout, this, &ControlWindow::refreshOutputPreview);
    outputPreviewTimer->start(kRefreshMs);

    blinkTimer = new QTimer(this);
    blinkTimer->setInterval(kRefreshMs);
    connect(blinkTimer, &QTimer::timeout, this, &ControlWindow::blinkPreview);

    // The button tells the truth about the output window, however it was
    // shown or closed.
    auto *watcher = new VisibilityWatcher(output, this);
    connect(watcher, &VisibilityWatcher::visibilityChanged, this,
            &ControlWindow::updateOutputToggleText);

    // A pulled display cable must never leave the full-screen output on top
    // of the operator's controls, and a screen plugged in takes it back.
    OutputPlacement::followScreens(output, this);

    setupStage();

    updateBlink(engine->remaining());
    drawTimerPreview(engine->remaining());

    desk = new ShowDesk(this);
}

ControlWindow::~ControlWindow() = default;

// --- Shortcuts

QShortcut *ControlWindow::makeShortcut(const QString &text)
{
    auto *shortcut = new QShortcut(QKeySequence::fromString(text, QKeySequence::NativeText), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    return shortcut;
}

void ControlWindow::setupShortcuts()
{
    delete startPauseShortcut;
    startPauseShortcut = makeShortcut(settings->shortcutStartPause);
    connect(startPauseShortcut, &QShortcut::activated, this, [this] {
        if (engine->isRunning())
            engine->pause();
        else
            engine->start();
    });

    delete resetShortcut;
    resetShortcut = makeShortcut(settings->shortcutReset);
    connect(resetShortcut, &QShortcut::activated, engine, &TimerEngine::reset);

    delete plusMinShortcut;
    plusMinShortcut = makeShortcut(settings->shortcutPlusMin);
    connect(plusMinShortcut, &QShortcut::activated, this, [this] { engine->addSeconds(60); });

    delete minusMinShortcut;
    minusMinShortcut = makeShortcut(settings->shortcutMinusMin);
    connect(minusMinShortcut, &QShortcut::activated, this, [this] { engine->addSeconds(-60); });

    delete toggleOutputShortcut;
    toggleOutputShortcut = makeShortcut(settings->shortcutToggleOutput);
    connect(toggleOutputShortcut, &QShortcut::activated, this, &ControlWindow::toggleOutput);

    setupExtraShortcuts();
    QList<QShortcut *> all{startPauseShortcut, resetShortcut, plusMinShortcut, minusMinShortcut,
                           toggleOutputShortcut};
    all.append(QList<QShortcut *>(extraShortcuts.begin(), extraShortcuts.end()));
    showKeys->setShortcuts(all);
}

// Focus moves to the big time label (it takes no keys of its own), so that
// after a push, a set or a preset the next show key reaches the timer and is
// not typed into a field. Only the operator's own clicks and Returns do
// this: a slot called from elsewhere never steals the focus.
void ControlWindow::leaveFields()
{
    timerPreview->setFocus(Qt::OtherFocusReason);
}

// --- Tick display, zero cue and blink

QString ControlWindow::formatTime(int seconds)
{
    const qint64 a = qAbs(qint64(seconds));
    const QString text = QStringLiteral("%1:%2")
                             .arg(a / 60, 2, 10, QLatin1Char('0'))
                             .arg(a % 60, 2, 10, QLatin1Char('0'));
    return seconds < 0 ? QLatin1Char('-') + text : text;
}

void ControlWindow::onTimerTick(int seconds)
{
    lastTickAt = QDateTime::currentMSecsSinceEpoch();
    playCueIfDue(seconds);
    updateBlink(seconds);
    drawTimerPreview(seconds);
}

// Only ticks of the engine come here, never a blink redraw: the cue plays
// once per arrival at zero, even when a stop or a "Set" re-arms it there.
void ControlWindow::playCueIfDue(int seconds)
{
    // The audio device is opened and the file loaded a few seconds ahead,
    // so the cue starts on time at zero.
    constexpr int kPrepareSeconds = 5;
    if (seconds > 0 && seconds <= kPrepareSeconds && settings->soundEnabled && !engine->isCountUp())
        cuePlayer->prepare();
    if (seconds != 0 || cuePlayed || !settings->soundEnabled || !cuePlayer->hasSource())
        return;
    cuePlayed = true;
    playCueFromStart();
}

void ControlWindow::playCueFromStart()
{
    cuePlayer->play();
}

void ControlWindow::updateBlink(int seconds)
{
    const bool countingDown = !engine->isCountUp();
    if (countingDown && seconds == 0) {
        if (settings->blinkEnabled && !blinkTimer->isActive()) {
            blinkOn = true;
            blinkTimer->start();
            // The preview's refresh takes the blink's step: one wake-up
            // for both, every 500 ms as before.
            outputPreviewTimer->start();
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
    if (output->isBlackout()) {
        timerPreview->setText(QStringLiteral("BLACKOUT"));
        setPreviewColour(QColor(0xff, 0xff, 0xff));
        return;
    }
    if (!blinkOn)
        return;
    timerPreview->setText(formatTime(seconds));

    QColor colour = settings->colorOrDefault(&AppSettings::timerColorCritical);
    if (engine->isCountUp() || seconds > settings->warningThreshold)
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
    if (output->isBlackout())
        return;
    if (blinkOn) {
        updateBlink(engine->remaining());
        drawTimerPreview(engine->remaining());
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
    // A start holds the count as of now until the first tick.
    if (running)
        lastTickAt = QDateTime::currentMSecsSinceEpoch();
    startBtn->setEnabled(!running);
    pauseBtn->setEnabled(running);
    if (!running)
        cuePlayed = false;
}

// --- Durations and presets

void ControlWindow::applyDuration(int seconds)
{
    engine->setDuration(seconds);
    output->setTotalSeconds(seconds);
    cuePlayed = false;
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
    showDurationInFields(seconds);
}

void ControlWindow::addToPreset()
{
    const int seconds = minutesSpin->value() * 60 + secondsSpin->value();
    if (seconds == 0 || settings->presets.contains(seconds))
        return;
    settings->presets.append(seconds);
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
    saver->save();
}

// --- Count direction and view

void ControlWindow::setCountDirection(bool up)
{
    countdownBtn->setChecked(!up);
    countUpBtn->setChecked(up);
    onCountModeChanged(up);
}

void ControlWindow::onCountModeChanged(bool countUp)
{
    engine->setCountUp(countUp);
    output->setCountUp(countUp);
}

void ControlWindow::onViewChanged(int v)
{
    viewTimerBtn->setChecked(v == OutputWindow::Timer);
    viewClockBtn->setChecked(v == OutputWindow::Clock);
    viewBothBtn->setChecked(v == OutputWindow::Both);
    if (v >= OutputWindow::Timer && v <= OutputWindow::Both)
        output->setViewMode(v);
}

// --- Messages

void ControlWindow::onPushMessage()
{
    const QString typed = messageEdit->text().trimmed();
    const QString line = DisplayText::oneLine(typed).trimmed();
    if (line.isEmpty())
        return;
    // The field shows what the stage shows: a pasted line break or control
    // character goes from both.
    if (line != typed)
        messageEdit->setText(line);
    output->setMessage(line);
}

void ControlWindow::onClearMessage()
{
    output->clearMessage();
    messageEdit->clear();
}

// --- Sound cue set-up

void ControlWindow::setSoundEnabled(bool enabled)
{
    settings->soundEnabled = enabled;
    saver->save();
}

void ControlWindow::browseSoundFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Select Sound File"), QString(),
        QStringLiteral("Audio Files (*.wav *.mp3 *.ogg *.flac *.aac);;All Files (*)"));
    if (path.isEmpty())
        return;
    settings->soundFilePath = path;
    saver->save();
    soundFileLabel->setText(QFileInfo(path).fileName());
    cuePlayer->setFile(path);
}

void ControlWindow::testSound()
{
    if (cuePlayer->hasSource())
        playCueFromStart();
}

// --- Output window and preview

void ControlWindow::toggleOutput()
{
    if (output->isVisible())
        output->hide();
    else
        OutputPlacement::show(output, this);
    updateOutputToggleText();
}

void ControlWindow::updateOutputToggleText()
{
    outputToggleBtn->setText(output->isVisible() ? hideOutputText() : showOutputText());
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
    if (outputPreviewWindow)
        outputPreviewWindow->close();
    QMainWindow::closeEvent(event);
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
    showDurationInFields(settings->defaultDuration);
    engine->setOvertimeEnabled(settings->overtimeEnabled);
    output->refreshSettings();
    updateBlink(engine->remaining());
    drawTimerPreview(engine->remaining());
    setupShortcuts();
    applyStageSettings();
}
