/*
 * Shows the control window, hands the output window the show's duration and remaining time, then
 * settles whether the output is shown.
 */
#include "windowstartup.h"

#include "controlwindow.h"
#include "liveshow.h"
#include "outputwindow.h"

void WindowStartup::run(const AppSettings &, LiveShow &live, OutputWindow &output,
                        ControlWindow &control, bool showOutput)
{
    control.show();
    output.setTotalSeconds(live.duration());
    output.onTimerTick(live.remaining());
    live.setOutputShown(showOutput);
}
