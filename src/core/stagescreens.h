#pragma once

#include <QRect>
#include <QString>

class QScreen;
class StageSettings;

// Screens as the stage settings name them. Gui only: the settings page and
// the placement of the output both use it.
namespace StageScreens {

// The screen that holds the largest part of `rect`; null when it lies on
// none of them.
QScreen *holdingMost(const QRect &rect);
// The connected screen that `settings` names, or null (Automatic, or the
// named screen is not connected). Model and serial, where stored, must
// match too; a screen whose name moved to another port is found by them.
QScreen *chosen(const StageSettings &settings);
// "HDMI-1 (1920 × 1080)", as the screen list shows it.
QString label(const QScreen *screen);
// Stores `screen` (null: Automatic) in `settings`.
void choose(StageSettings &settings, const QScreen *screen);

} // namespace StageScreens
