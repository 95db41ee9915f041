/*
 * Chooses where the output window goes by comparing Qt's screens with the one the control window
 * is on.
 */
#include "outputplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QScreen *OutputPlacement::targetScreen(const QWidget *control)
{
    const QScreen *own = control->screen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen != own)
            return screen;
    }
    return nullptr;
}

void OutputPlacement::show(QWidget *output, const QWidget *control)
{
    if (QScreen *screen = targetScreen(control)) {
        // The geometry comes first because showFullScreen() fills whichever screen the window is
        // already on.
        output->setGeometry(screen->geometry());
        output->showFullScreen();
        return;
    }
    // Leave full screen first, or the window would cover the operator's
    // only screen.
    output->setWindowState(output->windowState() & ~Qt::WindowFullScreen);
    output->resize(800, 500);
    output->show();
}
