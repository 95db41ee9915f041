#include "platformsetup.h"

#include <QApplication>
#include <QByteArray>

void PlatformSetup::selectMediaBackend()
{
    // Elsewhere Qt's own choice (Windows Media Foundation, AVFoundation) is
    // the platform's native one; GStreamer exists only on Linux.
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
#endif
}

void PlatformSetup::identifyApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tessarin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    // Lets Wayland desktops match the windows to the menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillmark.Tessarin"));
}
