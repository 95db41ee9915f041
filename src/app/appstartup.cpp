#include "appstartup.h"

#include "appicon.h"
#include "appsettings.h"
#include "controlwindow.h"
#include "fontwarmup.h"
#include "liveremote.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "platformsetup.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "showdesk.h"
#include "showstate.h"
#include "windowstartup.h"

#include <QApplication>
#include <QDateTime>

#include <future>

AppStartup::AppStartup(FontWarmup &fonts, const QStringList &showFiles,
                       const BeforeShow &beforeShow)
{
    PlatformSetup::identifyApplication();
    // The window icon's six images are decoded on a second core while the
    // windows are built.
    std::future<QList<QImage>> iconImages = std::async(std::launch::async, &AppIcon::images);

    settings = std::make_unique<AppSettings>();
    const AppSettings::LoadResult loaded = settings->load();
    // A show that ended without a clean quit is taken up where it stands,
    // unless it is too old or its file cannot be this program's.
    const ShowStateFile::Found previous =
        ShowStateFile::takeUp(QDateTime::currentMSecsSinceEpoch());

    live = std::make_unique<LiveShow>();
    live->setDuration(settings->defaultDuration);
    live->setOvertimeEnabled(settings->overtimeEnabled);

    fonts.wait();
    output = std::make_unique<OutputWindow>(settings.get());
    control = std::make_unique<ControlWindow>(settings.get(), live.get(), output.get());
    if (beforeShow)
        beforeShow(control.get(), output.get());
    QApplication::setWindowIcon(AppIcon::fromImages(iconImages.get()));
    WindowStartup::run(*settings, *live, *output, *control,
                       !previous.show || previous.show->outputVisible);
    if (previous.show)
        control->resumeShow(*previous.show);
    else if (!previous.notice.isEmpty())
        control->showNote(previous.notice);
    control->startRecording();
    control->reportStartNotice(loaded.notice);
    control->showDesk()->openAtStart(showFiles);

    // Remote control, off unless the operator switched it on.
    remote = std::make_unique<LiveRemote>(live.get(), settings.get(), control->stageFeed());
    remote->setJournal(control->showJournal());
    service = std::make_unique<RemoteService>(remote.get());
    RemoteSettings remoteSettings;
    remoteSettings.load();
    // Switched on before there were view keys: the web view gets its own
    // key now rather than the one that controls the show.
    if (remoteSettings.enabled && remoteSettings.ensureViewKey())
        remoteSettings.save();
    service->apply(remoteSettings);
    control->setRemoteService(service.get());
}

AppStartup::~AppStartup() = default;
