#pragma once

#include "readymessages.h"
#include "showkeybindings.h"
#include "stagesettings.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class AppSettings;
class CuePlayer;
class MessageField;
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
class SteadyLabel;
class QTimer;
class QToolButton;
class SaveReporter;
class ShowDesk;
class ShowRecorder;
struct ShowState;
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

    // Tells the operator, once, what went wrong with the store at start.
    void reportStartNotice(const QString &text);
    // Takes up a show that ended without a clean quit, where real time puts
    // it now, and says so for a few seconds.
    void resumeShow(const ShowState &state);
    // From now on the live show is kept in its state file (start-up calls
    // it once the windows stand); a state file that cannot be written is
    // told once in the note line.
    void startRecording();
    // A line of plain text over the top of the window for a few seconds: a
    // show taken up, a state file set aside or not writable.
    void showNote(const QString &text);

    // Plain black on the stage, from every path (menu, key, remote).
    void setBlackout(bool on);
    bool isBlackout() const;

    // The actions that may get an extra show key: one entry each, with its
    // id in the store, its name in the Shortcuts tab and what it does.
    struct ExtraKeyAction
    {
        const char *id;
        const char *label;
        std::function<void(ControlWindow *)> run;
    };
    static const std::vector<ExtraKeyAction> &extraKeyActions();
    static QList<ShowKeyRow> extraKeyRows();

    static constexpr char kResumedText[] = "Resumed the show after an unexpected end";
    static constexpr char kQuitQuestion[] = "Quit Tessarin? The countdown is running.";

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
    void buildPanel(QWidget *panel);
    QLayout *buildOutputRow();
    void connectPanel();
    void setupShortcuts();
    void setupExtraShortcuts();
    void setupStage();
    void applyStageSettings();
    void toggleBlackout();
    void toggleOutputFullScreen();
    void showOutputMenu(const QPoint &globalPos);
    void showOnScreen(const QString &name);
    bool confirmQuit();
    void followOutputBlink();
    void addAndShow(int seconds);
    QShortcut *makeShortcut(const QString &text);
    void leaveFields();
    void fillPresetList();
    void appendPresetItem(int seconds);
    void showDurationInFields(int seconds);

    // Stage messages beyond the field's own Push (controlwindowmessages.cpp).
    void setupMessageField();
    void pushStageMessage(const QString &text, bool flash);
    void pushReadyMessage(int index, bool flash);
    void flashStageMessage();
    void applyReadyMessages(const ReadyMessages &messages);

    static QString formatTime(int seconds);
    void updateBlink(int seconds);
    void drawTimerPreview(int seconds);
    void setPreviewColour(const QColor &colour);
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
    void setupPreviewAside();
    QString previewNotice() const;

    AppSettings *settings;
    TimerEngine *engine;
    OutputWindow *output;
    SaveReporter *saver = nullptr;
    RemoteService *remote = nullptr;

    SteadyLabel *timerPreview = nullptr;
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
    // Shown only while there are ready-made messages.
    QToolButton *messageListBtn = nullptr;
    MessageField *messageField = nullptr;
    ReadyMessages readyMessages;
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
    // The extra show keys, one per action that has a key.
    std::vector<QShortcut *> extraShortcuts;
    ShowKeyBindings extraKeys;
    StageSettings stage;
    ShowRecorder *recorder = nullptr;
    QPointer<QLabel> noteLabel;
    QTimer *noteTimer = nullptr;
    // When the engine's last tick came, in wall time: the state file's
    // count is true as of then.
    qint64 lastTickAt = 0;
    // Runs the shortcuts while a dialog blocks them; owned by the window.
    ShowKeyFilter *showKeys = nullptr;
    // Top-level, without a parent; the window owns it and closes it with itself.
    std::unique_ptr<QWidget> outputPreviewWindow;
    QLabel *outputPreviewLabel = nullptr;
    QTimer *outputPreviewTimer = nullptr;
    QTimer *previewSoon = nullptr;
    // The preview stepped aside for a dialog and comes back after it.
    bool previewAside = false;
    // The output's change count, size and pixel ratio that the preview's
    // picture shows.
    quint64 previewedChange = 0;
    QSize previewedSize;
    qreal previewedRatio = 0;
    // What the output painted since the preview's last picture.
    PaintTracker *outputPaints = nullptr;
    QTimer *blinkTimer = nullptr;
    bool blinkOn = true;
    // The big label's sheet per colour of its text (0: transparent).
    QHash<QRgb, QString> previewSheets;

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
