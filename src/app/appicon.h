#pragma once

#include <QIcon>
#include <QList>

namespace AppIcon {

// Edge lengths of the window-system icon images in the resources.
QList<int> sizes();

// The window-system icon: one image per size, so no size is scaled from another.
QIcon windowIcon();

} // namespace AppIcon
