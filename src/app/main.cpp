#include "appsettings.h"
#include "platformsetup.h"
#include "timerengine.h"

#include <QApplication>

int main(int argc, char **argv)
{
    PlatformSetup::selectMediaBackend();

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessarin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));

    AppSettings settings;
    settings.load();

    TimerEngine engine;
    engine.setDuration(settings.defaultDuration);
    engine.setOvertimeEnabled(settings.overtimeEnabled);

    return app.exec();
}
