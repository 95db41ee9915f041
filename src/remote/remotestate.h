#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

// One snapshot of what the show is doing, as every remote transport reports
// it. `look` carries what a web view needs to draw the stage as the output
// window does; controllers can ignore it.
struct RemoteState
{
    int seconds = 0;
    QString text; // the control window's time text
    bool running = false;
    bool countUp = false;
    bool overtime = true;
    QString phase; // "normal" | "warning" | "critical", as the stage colours it
    int duration = 0;
    QString message; // empty when no message shows
    QString view;    // "timer" | "clock" | "both"
    bool outputVisible = false;
    bool blackout = false; // the stage shows plain black
    QString clock;         // the output's clock text

    // The control window's presets in seconds, in its order, for a remote
    // to offer; bare numbers keep the state message small.
    QList<int> presets;

    struct Look
    {
        QColor timerColor; // the colour the stage's time shows now
        QColor clockColor;
        QColor messageColor;
        QColor bgColor;
        bool blinking = false; // the stage's time blinks (at zero)
        double progress = 1.0; // the progress bar, 0 to 1
        int timerSize = 300;   // font sizes in px on a 1080 px high output
        int clockSize = 80;
        int messageSize = 36;
        int messageFlash = 0; // a number of its own per flash while it runs, else 0
        bool clock24hr = true;
        bool clockShowSeconds = true;
        QString backgroundTag; // empty: no image; else changes when the image does
    } look;

    // The running order's current cue; reported as null while none is loaded.
    struct Cue
    {
        int index = -1; // from 0
        int count = 0;
        QString title;
        QString next;         // the next cue's title, empty at the last
        QString plannedStart; // "HH:MM:SS", empty when the show has no planned start
        QString endsAt;       // "HH:MM:SS" for a cue that counts to a time of day
    } cue;

    // The running order as a whole; null while none is loaded.
    struct Show
    {
        bool loaded = false;
        QString title;
        bool hasOffset = false; // only a show with a planned start has one
        int offset = 0;         // seconds: positive behind the plan, negative ahead
        QString plannedEnd;     // "HH:MM:SS" or empty
        QString expectedEnd;    // "HH:MM:SS" or empty
        int revision = 0;       // changes with the cue list: fetch /api/show again
        // Changes only with the cues and their plan (load, edit, add, remove,
        // reorder), not as cues start and end: enough for a list of titles.
        int planRevision = 0;
    } show;

    // When the stage changes, on the program's steady clock (milliseconds,
    // RemoteClock::steadyMs), so that a page that knows its offset from that
    // clock draws each change when the stage does, not when a message
    // happens to arrive.
    struct Timing
    {
        qint64 now = 0;         // when this state was taken
        qint64 countAt = 0;     // the count's last change: a tick, a set
        qint64 nextTickIn = -1; // from `now` to the next tick; -1 while stopped
        int clockMs = 0;        // the stage's wall clock at `now`, since its midnight
        // What the stage shows at the next tick if nothing else comes first.
        bool hasNext = false;
        int nextSeconds = 0;
        QString nextText;
        QString nextPhase;
        QColor nextTimerColor;
        double nextProgress = 0;
    } timing;

    QJsonObject toJson() const;
    // The part that changes with every reading of the clock; a state whose
    // other parts are the same says nothing new.
    static const QString kTimingKey;

    static QString phaseName(int seconds, int warningThreshold);
    static QString viewName(int mode);
    static int viewMode(const QString &name); // -1 for an unknown name
};
