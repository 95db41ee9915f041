/*
 * Starts the font load before QApplication so both overlap, then builds the windows and runs the
 * event loop.
 */
#include "appstartup.h"
#include "fontwarmup.h"
#include "platformsetup.h"
#include "updater.h"

#include <QApplication>

int main(int argc, char **argv)
{
    FontWarmup fonts;
    PlatformSetup::selectMediaBackend();

    QApplication app(argc, argv);
    const AppStartup startup(fonts, app.arguments().mid(1));
    Updater::scheduleStartupCheck(&app);

    return app.exec();
}
