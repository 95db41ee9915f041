/*
 * Passes each readout straight through to the output window and re-emits the window's two change
 * signals as its own. It caches nothing, so each call returns what the window reports at that
 * moment.
 */
#include "outputfeed.h"

#include "outputwindow.h"

OutputFeed::OutputFeed(const OutputWindow *output, QObject *parent)
    : StageFeed(parent)
    , output(output)
{
    // Connected signal to signal, so no slot is needed in between.
    connect(output, &OutputWindow::contentChanged, this, &StageFeed::changed);
    connect(output, &OutputWindow::clockChanged, this, &StageFeed::clockChanged);
}

QString OutputFeed::clockText() const
{
    return output->clockText();
}

bool OutputFeed::isBlinking() const
{
    return output->isBlinking();
}

double OutputFeed::progress() const
{
    return output->progress();
}

int OutputFeed::messageFlash() const
{
    return output->messageFlash();
}

qint64 OutputFeed::backgroundKey() const
{
    return output->backgroundKey();
}

QPixmap OutputFeed::stagePicture() const
{
    return output->shownBackground();
}
