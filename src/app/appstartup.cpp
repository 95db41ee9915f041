#include "appstartup.h"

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
#include "windowstartup.h"

#include <QApplication>

#include <future>
#include <optional>

AppStartup::AppStartup(FontWarmup &fonts, const QStringList &showFiles,
                       const BeforeShow &beforeShow)
{
    PlatformSetup::identifyApplication();
    // The window icon's six images are decoded on a second core while the
    // windows are built.
    std::future<QList<QImage>> iconImages = std::async(std::launch::async, &AppIcon::images);

    settings = std::make_unique<AppSettings>();
    const AppSettings::LoadResult loaded = settings->load();
    // A show that ended without a clean quit is taken up where it stands.
    std::optional<ShowState> previous = ShowStateFile::read();
    if (previous && previous->finished)
        previous.reset();

    engine = std::make_unique<TimerEngine>();
    engine->setDuration(settings->defaultDuration);
    engine->setOvertimeEnabled(settings->overtimeEnabled);

    fonts.wait();
    output = std::make_unique<OutputWindow>(settings.get());
    control = std::make_unique<ControlWindow>(settings.get(), engine.get(), output.get());
    if (beforeShow)
        beforeShow(control.get(), output.get());
    QApplication::setWindowIcon(AppIcon::fromImages(iconImages.get()));
    WindowStartup::run(*settings, *engine, *output, *control, !previous || previous->outputVisible);
    if (previous)
        control->resumeShow(*previous);
    control->startRecording();
    control->reportStartNotice(loaded.notice);
    control->showDesk()->openAtStart(showFiles);

    // Remote control, off unless the operator switched it on.
    remoteTarget = std::make_unique<ControlRemote>(control.get());
    remote = std::make_unique<RemoteService>(remoteTarget.get());
    RemoteSettings remoteSettings;
    remoteSettings.load();
    // Switched on before there were view keys: the web view gets its own
    // key now rather than the one that controls the show.
    if (remoteSettings.enabled && remoteSettings.ensureViewKey())
        remoteSettings.save();
    remote->apply(remoteSettings);
    control->setRemoteService(remote.get());
}

AppStartup::~AppStartup() = default;
