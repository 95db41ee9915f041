#pragma once

#include <QMainWindow>

#include <memory>

class AppSettings;
class CuePlayer;
class OutputWindow;
class PaintTracker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShortcut;
class QSpinBox;
class QTimer;
class SaveReporter;
class ShowDesk;
class ShowKeyFilter;
class RemoteService;
class TimerEngine;

// A label for a section of the control panel, shown in upper case; styled
// through its object name "sectionHeader".
QLabel *makeSectionHeader(const QString &title);

// A preset's text in the strip: "1:30" with seconds, "5 min" without.
QString presetItemText(int seconds);

// The operator's window. It drives the engine and the output window, shows
// each tick in its big label, plays the cue at zero and keeps a live preview
// of the output. Widget building lives in controlwindowui.cpp, the output
// preview in controlwindowpreview.cpp.
class ControlWindow final : public QMainWindow
{
    Q_OBJECT
    // The remote control runs the window's own operations.
    friend class ControlRemote;
    // So does the running order, whose cues are set as Set sets a time.
    friend class ShowDesk;

public:
    ControlWindow(AppSettings *settings, TimerEngine *engine, OutputWindow *output,
                  QWidget *parent = nullptr);
    ~ControlWindow() override;

    // The remote control the settings dialog shows and applies; may stay unset.
    void setRemoteService(RemoteService *service) { remote = service; }
    // The running order: its controller, window, strip and files.
    ShowDesk *showDesk() const { return desk; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onTimerTick(int seconds);
    void onStateChanged(bool running);
    void onSetTime();
    void onCountModeChanged(bool countUp);
    void onViewChanged(int v);
    void onPushMessage();
    void onClearMessage();
    void onPreset(int seconds);
    void onSettingsChanged();
    void openSettings();
    void toggleOutput();
    void browseSoundFile();

private:
    void buildUi();
    QLayout *buildTitleRow();
    QWidget *buildPanel();
    QLayout *buildOutputRow();
    void connectPanel();
    void setupShortcuts();
    QShortcut *makeShortcut(const QString &text);
    void leaveFields();
    void fillPresetList();
    void appendPresetItem(int seconds);
    void showDurationInFields(int seconds);

    static QString formatTime(int seconds);
    void updateBlink(int seconds);
    void drawTimerPreview(int seconds);
    void playCueIfDue(int seconds);
    void playCueFromStart();
    void blinkPreview();

    void applyDuration(int seconds);
    void setCountDirection(bool up);
    void addToPreset();
    void savePresetOrder();
    void setSoundEnabled(bool enabled);
    void testSound();
    void updateOutputToggleText();
    void refreshOutputPreview();
    void toggleOutputPreview();

    AppSettings *settings;
    TimerEngine *engine;
    OutputWindow *output;
    SaveReporter *saver = nullptr;
    RemoteService *remote = nullptr;

    QLabel *timerPreview = nullptr;
    QSpinBox *minutesSpin = nullptr;
    QSpinBox *secondsSpin = nullptr;
    QPushButton *startBtn = nullptr;
    QPushButton *pauseBtn = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *plusMinuteBtn = nullptr;
    QPushButton *minusMinuteBtn = nullptr;
    QPushButton *countdownBtn = nullptr;
    QPushButton *countUpBtn = nullptr;
    QListWidget *presetList = nullptr;
    QPushButton *viewTimerBtn = nullptr;
    QPushButton *viewClockBtn = nullptr;
    QPushButton *viewBothBtn = nullptr;
    QLineEdit *messageEdit = nullptr;
    QPushButton *outputToggleBtn = nullptr;
    CuePlayer *cuePlayer = nullptr;
    QLabel *soundFileLabel = nullptr;
    QCheckBox *soundCheck = nullptr;
    bool cuePlayed = false;
    QShortcut *startPauseShortcut = nullptr;
    QShortcut *resetShortcut = nullptr;
    QShortcut *plusMinShortcut = nullptr;
    QShortcut *minusMinShortcut = nullptr;
    QShortcut *toggleOutputShortcut = nullptr;
    // Runs the shortcuts while a dialog blocks them; owned by the window.
    ShowKeyFilter *showKeys = nullptr;
    // Top-level, without a parent; the window owns it and closes it with itself.
    std::unique_ptr<QWidget> outputPreviewWindow;
    QLabel *outputPreviewLabel = nullptr;
    QTimer *outputPreviewTimer = nullptr;
    // The output's change count, size and pixel ratio that the preview's
    // picture shows.
    quint64 previewedChange = 0;
    QSize previewedSize;
    qreal previewedRatio = 0;
    // What the output painted since the preview's last picture.
    PaintTracker *outputPaints = nullptr;
    QTimer *blinkTimer = nullptr;
    bool blinkOn = true;

    // Buttons the panel wiring needs after building; not part of the record.
    QPushButton *titleBtn = nullptr;
    QPushButton *settingsBtn = nullptr;
    QPushButton *setBtn = nullptr;
    QPushButton *addPresetBtn = nullptr;
    QPushButton *pushBtn = nullptr;
    QPushButton *clearBtn = nullptr;
    QPushButton *browseBtn = nullptr;
    QPushButton *testBtn = nullptr;
    QPushButton *previewBtn = nullptr;

    ShowDesk *desk = nullptr;
};
