#pragma once

#include "controlpanel.h"
#include "liveshow.h"
#include "readymessages.h"
#include "showkeybindings.h"

#include <QMainWindow>

#include <functional>
#include <vector>

class AppSettings;
class CountReadout;
class MessageField;
class OutputPreview;
class OutputWindow;
class QShortcut;
class RemoteService;
class SaveReporter;
class ShowDesk;
class ShowJournal;
class ShowKeyFilter;
class ShowSafeguard;
struct ShowState;
class SoundCue;
class StageFeed;
class StageControls;
class StageFollower;

// The operator's window: its buttons, fields and keys drive the live show,
// and its readouts follow it. Widget building lives in controlwindowui.cpp,
// the show keys and the message field in controlwindowinput.cpp.
class ControlWindow final : public QMainWindow
{
    Q_OBJECT

public:
    ControlWindow(AppSettings *settings, LiveShow *live, OutputWindow *output,
                  QWidget *parent = nullptr);
    ~ControlWindow() override;

    LiveShow *liveShow() const { return live; }
    // What the stage window alone knows, for the remote control's state.
    StageFeed *stageFeed() const;
    // The remote control the settings dialog shows and applies; may stay unset.
    void setRemoteService(RemoteService *service) { remote = service; }
    // The running order: its files, window and strip.
    ShowDesk *showDesk() const { return desk; }
    // The show's journal, once recording has started; the report's source.
    const ShowJournal *showJournal() const;

    // Tells the operator, once, what went wrong with the store at start.
    void reportStartNotice(const QString &text);
    // Takes up a show that ended without a clean quit, where real time puts
    // it now, with its running order, and says so for a few seconds.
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
    // Escape that no field or popup took leaves the field.
    void keyPressEvent(QKeyEvent *event) override;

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
    void follow(LiveShow::Changes what);
    void toggleBlackout();
    void toggleOutputFullScreen();
    QShortcut *makeShortcut(const QString &text);
    void leaveFields();
    void fillPresetList();
    void appendPresetItem(int seconds);
    void showDurationInFields(int seconds);

    // Stage messages beyond the field's own Push.
    void setupMessageField();
    void pushStageMessage(const QString &text, bool flash);
    void pushReadyMessage(int index, bool flash);
    void flashStageMessage();
    void applyReadyMessages(const ReadyMessages &messages);

    static QString formatTime(int seconds);

    void applyDuration(int seconds);
    void setCountDirection(bool up);
    void addToPreset();
    void savePresetOrder();
    void updateOutputToggleText();

    AppSettings *settings;
    LiveShow *live;
    OutputWindow *output;
    SaveReporter *saver = nullptr;
    RemoteService *remote = nullptr;
    StageFollower *stageFollower = nullptr;
    StageControls *stageControls = nullptr;
    OutputPreview *preview = nullptr;
    CountReadout *readout = nullptr;
    SoundCue *soundCue = nullptr;
    ShowSafeguard *safeguard = nullptr;
    ShowDesk *desk = nullptr;
    ControlPanel ui;
    MessageField *messageField = nullptr;
    ReadyMessages readyMessages;

    QShortcut *startPauseShortcut = nullptr;
    QShortcut *resetShortcut = nullptr;
    QShortcut *plusMinShortcut = nullptr;
    QShortcut *minusMinShortcut = nullptr;
    QShortcut *toggleOutputShortcut = nullptr;
    // The extra show keys, one per action that has a key.
    std::vector<QShortcut *> extraShortcuts;
    ShowKeyBindings extraKeys;
    // Runs the shortcuts while a dialog blocks them; owned by the window.
    ShowKeyFilter *showKeys = nullptr;
};
