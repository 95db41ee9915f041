#pragma once

#include <QIcon>
#include <QList>

namespace PngIcon {

// An icon of one PNG image per size: `pattern` with %1 replaced by the edge
// length. The files are read as PNG without asking Qt's image plugins:
// QIcon::addFile asks every installed plugin (GIF, ICO, JPEG, ...) whether it
// reads the format, and loading them all cost a start about 2 ms.
QIcon fromFiles(const QString &pattern, const QList<int> &sizes);

} // namespace PngIcon
