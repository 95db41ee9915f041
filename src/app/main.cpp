#include "appsettings.h"
#include "controlremote.h"
#include "controlwindow.h"
#include "outputwindow.h"
#include "platformsetup.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "showdesk.h"
#include "timerengine.h"
#include "updater.h"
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
    WindowStartup::run(settings, engine, output, control);
    // A show file named on the command line (the file manager's "Open
    // with"), else the one last used.
    control.showDesk()->openAtStart(app.arguments().mid(1));

    // Remote control, off unless the operator switched it on.
    ControlRemote remoteTarget(&control);
    RemoteService remote(&remoteTarget);
    RemoteSettings remoteSettings;
    remoteSettings.load();
    remote.apply(remoteSettings);
    control.setRemoteService(&remote);
    Updater::scheduleStartupCheck(&app);

    return app.exec();
}
