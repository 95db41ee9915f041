#include "appicon.h"
#include "appsettings.h"
#include "controlremote.h"
#include "controlwindow.h"
#include "fontwarmup.h"
#include "outputwindow.h"
#include "platformsetup.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "showdesk.h"
#include "showstate.h"
#include "timerengine.h"
#include "updater.h"
#include "windowstartup.h"

#include <QApplication>

#include <future>
#include <optional>

int main(int argc, char **argv)
{
    FontWarmup fonts;
    PlatformSetup::selectMediaBackend();

    QApplication app(argc, argv);
    PlatformSetup::identifyApplication();
    // The window icon's six images are decoded on a second core while the
    // windows are built.
    std::future<QList<QImage>> iconImages = std::async(std::launch::async, &AppIcon::images);

    AppSettings settings;
    const AppSettings::LoadResult loaded = settings.load();
    // A show that ended without a clean quit is taken up where it stands.
    std::optional<ShowState> previous = ShowStateFile::read();
    if (previous && previous->finished)
        previous.reset();

    TimerEngine engine;
    engine.setDuration(settings.defaultDuration);
    engine.setOvertimeEnabled(settings.overtimeEnabled);

    fonts.wait();
    OutputWindow output(&settings);
    ControlWindow control(&settings, &engine, &output);
    QApplication::setWindowIcon(AppIcon::fromImages(iconImages.get()));
    WindowStartup::run(settings, engine, output, control, !previous || previous->outputVisible);
    if (previous)
        control.resumeShow(*previous);
    control.startRecording();
    control.reportStartNotice(loaded.notice);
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
