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

    engine = std::make_unique<TimerEngine>();
    engine->setDuration(settings->defaultDuration);
    engine->setOvertimeEnabled(settings->overtimeEnabled);

    fonts.wait();
    output = std::make_unique<OutputWindow>(settings.get());
    control = std::make_unique<ControlWindow>(settings.get(), engine.get(), output.get());
    if (beforeShow)
        beforeShow(control.get(), output.get());
    QApplication::setWindowIcon(AppIcon::fromImages(iconImages.get()));
    WindowStartup::run(*settings, *engine, *output, *control,
                       !previous.show || previous.show->outputVisible);
    if (previous.show)
        control->resumeShow(*previous.show);
    else if (!previous.notice.isEmpty())
        control->showNote(previous.notice);
    control->startRecording();
    control->reportStartNotice(loaded.notice);
    control->showDesk()->openAtStart(showFiles);

    // Remote control, off unless the operator switched it on.
    remoteTarget = std::make_unique<ControlRemote>(control.get());
    remote = std::make_unique<RemoteService>(remoteTarget.get());
    RemoteSettings remoteSettings;
    remoteSettings.load();
    remote->apply(remoteSettings);
    control->setRemoteService(remote.get());
}

AppStartup::~AppStartup() = default;
