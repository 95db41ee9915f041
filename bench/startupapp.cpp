// The program's start-up as its entry point runs it, without the update
// check it schedules for later, ended as soon as both windows have been
// painted. Run by tessarin-bench-startup.

#include "appsettings.h"
#include "controlwindow.h"
#include "firstpaintwatch.h"
#include "outputwindow.h"
#include "platformsetup.h"
#include "timerengine.h"
#include "windowstartup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    PlatformSetup::selectMediaBackend();

    QApplication app(argc, argv);
    PlatformSetup::identifyApplication();

    AppSettings settings;
    settings.load();

    TimerEngine engine;
    engine.setDuration(settings.defaultDuration);
    engine.setOvertimeEnabled(settings.overtimeEnabled);

    OutputWindow output(&settings);
    ControlWindow control(&settings, &engine, &output);
    const FirstPaintWatch watch({&control, &output});
    WindowStartup::run(settings, engine, output, control);

    return app.exec();
}
