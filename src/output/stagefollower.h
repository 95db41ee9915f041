#pragma once

#include "liveshow.h"

#include <QObject>

class OutputFeed;
class OutputWindow;
class QWidget;
class StageFeed;

// The stage window as a view of the live show: each change of the show is
// drawn there, and the stage is shown or hidden as the show says, beside
// the controls when it must be. A close by the window system is reported
// back, so the show always says what the audience sees.
class StageFollower final : public QObject
{
    Q_OBJECT

public:
    StageFollower(LiveShow *live, OutputWindow *output, QWidget *controls, QObject *parent);

    // The current cue's title above the time (Settings, Stage tab).
    void setShowCueTitle(bool on);
    // What the stage alone knows, for the remote state.
    StageFeed *feed() const;

private:
    void follow(LiveShow::Changes what);
    void followMessage();
    void followShown();
    void followCueTitle();
    bool isShown() const;

    LiveShow *live;
    OutputWindow *output;
    QWidget *controls;
    OutputFeed *outputFeed;
    bool cueTitleShown = false;
};
