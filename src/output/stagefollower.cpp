/*
 * Turns the show's change flags into calls on the output window. Flags are tested independently,
 * so one notification can carry several changes, applied in a fixed order. Only visibility also
 * travels back, from the window to the show.
 */
#include "stagefollower.h"

#include "cue.h"
#include "outputfeed.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "showcontroller.h"
#include "visibilitywatcher.h"

StageFollower::StageFollower(LiveShow *live, OutputWindow *output, QWidget *controls,
                             QObject *parent)
    : QObject(parent)
    , live(live)
    , output(output)
    , controls(controls)
    , outputFeed(new OutputFeed(output, this))
{
    connect(live, &LiveShow::changed, this, &StageFollower::follow);
    connect(live, &LiveShow::messageFlashed, output, &OutputWindow::flashMessage);
    auto *watcher = new VisibilityWatcher(output, this);
    // With `this` as context, the connection ends when the follower is destroyed.
    connect(watcher, &VisibilityWatcher::visibilityChanged, this,
            [this] { this->live->setOutputShown(isShown()); });
    // Reports the starting state without waiting for a visibility signal.
    live->setOutputShown(isShown());
}

StageFeed *StageFollower::feed() const
{
    return outputFeed;
}

bool StageFollower::isShown() const
{
    // Right after start the output may still wait for its place.
    return output->isVisible() || OutputPlacement::isPending(output);
}

void StageFollower::setShowCueTitle(bool on)
{
    cueTitleShown = on;
    followCueTitle();
}

void StageFollower::follow(LiveShow::Changes what)
{
    if (what & LiveShow::Duration)
        output->setTotalSeconds(live->duration());
    if (what & LiveShow::Direction)
        output->setCountUp(live->isCountUp());
    // A new duration resends the remaining time too, after the total and direction above have been
    // passed on.
    if (what & (LiveShow::Count | LiveShow::Duration))
        output->onTimerTick(live->remaining());
    if (what & LiveShow::Message)
        followMessage();
    if (what & LiveShow::Blackout)
        output->setBlackout(live->isBlackout());
    if (what & LiveShow::View)
        output->setViewMode(live->view());
    if (what & LiveShow::Output)
        followShown();
    if (what & LiveShow::Cue)
        followCueTitle();
}

void StageFollower::followMessage()
{
    // A message equal to the one the window already holds is not set again.
    if (live->message().isEmpty())
        output->clearMessage();
    else if (live->message() != output->message())
        output->setMessage(live->message());
}

void StageFollower::followShown()
{
    // Stops the round trip when the window itself reported the change, and keeps a window still
    // waiting for its place from being shown twice.
    if (live->isOutputShown() == isShown())
        return;
    if (live->isOutputShown())
        OutputPlacement::show(output, controls);
    else
        output->hide();
}

void StageFollower::followCueTitle()
{
    const Cue *cue = live->rundown()->order().currentCue();
    // With the title switched off or no current cue, an empty string replaces the previous title.
    output->setCueTitle(cueTitleShown && cue ? cue->title : QString());
}
