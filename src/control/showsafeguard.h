#pragma once

#include <QObject>
#include <QPointer>

class LiveShow;
class QLabel;
class QTimer;
class QWidget;
class ShowDesk;
class ShowJournal;
class ShowRecorder;
struct ShowState;

// Keeps the show across the end of the program: asks before quitting a
// running count, keeps the live show in its state file, marks a clean end,
// and takes up a show that ended any other way.
class ShowSafeguard final : public QObject
{
    Q_OBJECT

public:
    // `window` is the control window, where the question and the note show.
    ShowSafeguard(LiveShow *live, ShowDesk *desk, QWidget *window);

    // False when the operator keeps the show running. `ask` is the Stage
    // tab's "Ask before quitting while the timer runs".
    bool confirmQuit(bool ask);
    // The state file says the show ended cleanly.
    void finish();
    // The state file and the journal, from now on.
    void startRecording();
    const ShowJournal *journal() const { return showJournal; }
    // Where real time puts it now, with its running order, and says so for
    // a few seconds.
    void resume(const ShowState &state);

    // A line of plain text over the top of the window for a few seconds: a
    // show taken up, a state file set aside or not writable.
    void showNote(const QString &text);

private:
    LiveShow *live;
    ShowDesk *desk;
    QWidget *window;
    ShowRecorder *recorder = nullptr;
    ShowJournal *showJournal = nullptr;
    bool resumed = false;
    QPointer<QLabel> noteLabel;
    QTimer *noteTimer = nullptr;
};
