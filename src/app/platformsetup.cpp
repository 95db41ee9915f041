#include "platformsetup.h"

#include "appicon.h"

#include <QApplication>
#include <QByteArray>

void PlatformSetup::selectMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
}

void PlatformSetup::identifyApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tessarin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setWindowIcon(AppIcon::windowIcon());
    // Lets Wayland desktops match the windows to the menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillmark.Tessarin"));
}
