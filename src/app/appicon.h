#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace AppIcon {

// Edge lengths of the window-system icon images in the resources.
QList<int> sizes();

// The window-system icon: one image per size, so no size is scaled from another.
QIcon windowIcon();
// Its images, read on any thread (the start-up reads them while the windows
// are built), and the icon made of them on the GUI thread.
QList<QImage> images();
QIcon fromImages(const QList<QImage> &images);

} // namespace AppIcon
