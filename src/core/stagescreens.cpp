/*
 * Matches stage settings to the screens connected at the moment of the call. Nothing is kept
 * between calls, so a plugged or unplugged monitor counts at the next one.
 */
#include "stagescreens.h"

#include "stagesettings.h"

#include <QGuiApplication>
#include <QScreen>

QScreen *StageScreens::holdingMost(const QRect &rect)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        const QRect shared = screen->geometry() & rect;
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        // Strictly larger: of two equal shares the earlier screen wins, and an area of 0 never
        // does. A window with 600 × 800 on one screen and 400 × 800 on the next goes to the first.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

QScreen *StageScreens::chosen(const StageSettings &settings)
{
    if (settings.isAutomatic())
        return nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // A model or serial that was stored empty matches any screen.
    const auto sameDevice = [&](const QScreen *screen) {
        return (settings.screenModel.isEmpty() || screen->model() == settings.screenModel) &&
               (settings.screenSerial.isEmpty() || screen->serialNumber() == settings.screenSerial);
    };
    for (QScreen *screen : screens) {
        if (screen->name() == settings.screenName && sameDevice(screen))
            return screen;
    }
    // The same monitor on another connector.
    if (!settings.screenSerial.isEmpty()) {
        // Tried only with a stored serial: without one, a different monitor of the same model
        // could pass.
        for (QScreen *screen : screens) {
            if (sameDevice(screen))
                return screen;
        }
    }
    return nullptr;
}

QString StageScreens::label(const QScreen *screen)
{
    const QSize size = screen->size();
    return QStringLiteral("%1 (%2 \u00D7 %3)")
        .arg(screen->name())
        .arg(size.width())
        .arg(size.height());
}

void StageScreens::choose(StageSettings &settings, const QScreen *screen)
{
    // Null empties all three, and the empty name is what isAutomatic looks for.
    settings.screenName = screen ? screen->name() : QString();
    settings.screenModel = screen ? screen->model() : QString();
    settings.screenSerial = screen ? screen->serialNumber() : QString();
}
