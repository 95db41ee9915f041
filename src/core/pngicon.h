#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace PngIcon {

// An icon of one PNG image per size: `pattern` with %1 replaced by the edge
// length. The files are read as PNG without asking Qt's image plugins:
// QIcon::addFile asks every installed plugin (GIF, ICO, JPEG, ...) whether it
// reads the format, and loading them all cost a start about 2 ms.
QIcon fromFiles(const QString &pattern, const QList<int> &sizes);

// The two halves of fromFiles. read() makes no pixmap, so it runs on any
// thread; fromImages() belongs to the GUI thread.
QList<QImage> read(const QString &pattern, const QList<int> &sizes);
QIcon fromImages(const QList<QImage> &images);

} // namespace PngIcon
