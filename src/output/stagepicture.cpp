#include "stagepicture.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

// The file is decoded again only when it is new or has changed since the
// last read, or when the window has grown past a decode made at reduced
// size; that read's result, a null pixmap for a file that cannot be
// decoded, stands until then. A missing file gives a null pixmap.
void StagePicture::load(const QString &path, const QSize &target)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        clear();
        return;
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    const bool sameFile = path == imagePath && size == imageSize && modified == imageModified;
    const bool bigEnough =
        !imageReduced || (shown.width() >= target.width() && shown.height() >= target.height());
    if (sameFile && bigEnough)
        return;

    imagePath = path;
    imageSize = size;
    imageModified = modified;
    stretchedCopies.fill(QPixmap());
    shown = decode(path, target);
}

// A JPEG larger than the window is decoded straight at a fraction of its size:
// libjpeg scales by eighths while it decodes, several times faster than a full
// decode followed by a scale. The fraction is the smallest that still covers
// `target`, so the stretched picture looks the same as one made from the
// full image.
QPixmap StagePicture::decode(const QString &path, const QSize &target)
{
    QImageReader reader(path);
    imageReduced = false;
    // The size as stored; a photo turned by its orientation tag is turned
    // after decoding.
    const QSize full = reader.size();
    QSize cover = target;
    if (reader.autoTransform() &&
        (reader.transformation() & QImageIOHandler::TransformationRotate90))
        cover.transpose();
    if (reader.format() == "jpeg" && !full.isEmpty() && !cover.isEmpty()) {
        const double share =
            std::max(double(cover.width()) / full.width(), double(cover.height()) / full.height());
        const int eighths = std::clamp(int(std::ceil(share * 8)), 1, 8);
        if (eighths < 8) {
            reader.setScaledSize(QSize(full.width() * eighths / 8, full.height() * eighths / 8));
            imageReduced = true;
        }
    }
    return QPixmap::fromImage(reader.read());
}

const QPixmap &StagePicture::stretched(const QSize &target)
{
    for (const QPixmap &copy : stretchedCopies) {
        if (!copy.isNull() && copy.size() == target)
            return copy;
    }
    QPixmap &slot = stretchedCopies[nextStretched];
    nextStretched = (nextStretched + 1) % stretchedCopies.size();
    slot = shown.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return slot;
}

void StagePicture::clear()
{
    shown = QPixmap();
    imagePath.clear();
    stretchedCopies.fill(QPixmap());
}
