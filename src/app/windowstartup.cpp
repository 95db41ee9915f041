/*
 * Shows the control window first, because the output's screen is chosen by where the control
 * window is.
 */
#include "windowstartup.h"

#include "appsettings.h"
#include "controlwindow.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "timerengine.h"

void WindowStartup::run(const AppSettings &settings, TimerEngine &engine, OutputWindow &output,
                        ControlWindow &control, bool showOutput)
{
    control.show();
    QObject::connect(&engine, &TimerEngine::tick, &output, &OutputWindow::onTimerTick);
    output.setTotalSeconds(settings.defaultDuration);
    // Shows the engine's present time at once instead of waiting for its first tick.
    output.onTimerTick(engine.remaining());
    if (showOutput)
        OutputPlacement::show(&output, &control);
}
