#pragma once

#include "stagesettings.h"

#include <QObject>

class LiveShow;
class OutputWindow;
class QPoint;
class QWidget;
class StageFollower;

// The operator's command of where and how the stage shows: the output's own
// right-click menu ("Show on", "Full Screen", "Blackout"), F11 and the
// double-click, the Stage tab's choice of screen, and keeping the output
// off the controls whenever screens come and go.
class StageControls final : public QObject
{
    Q_OBJECT

public:
    StageControls(LiveShow *live, OutputWindow *output, StageFollower *follower, QWidget *controls);

    const StageSettings &settings() const { return stage; }
    // The Stage tab's OK: the output follows a new choice of screen at once.
    void apply();
    void toggleFullScreen();

private:
    void showMenu(const QPoint &globalPos);
    void showOnScreen(const QString &name);

    LiveShow *live;
    OutputWindow *output;
    StageFollower *follower;
    QWidget *controls;
    StageSettings stage;
};
