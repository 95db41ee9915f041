/*
 * Reads one PNG per size into images, then gathers them as pixmaps in one icon.
 */
#include "pngicon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <utility>

namespace PngIcon {

QIcon fromFiles(const QString &pattern, const QList<int> &sizes)
{
    return fromImages(read(pattern, sizes));
}

QList<QImage> read(const QString &pattern, const QList<int> &sizes)
{
    QList<QImage> images;
    for (const int size : sizes) {
        QImageReader reader(pattern.arg(size), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        // A file that cannot be read is logged and left out, so the result may be shorter than
        // `sizes` and its positions need not match.
        if (image.isNull())
            qWarning("Icon image %s: %s", qPrintable(reader.fileName()),
                     qPrintable(reader.errorString()));
        else
            images.append(std::move(image));
    }
    return images;
}

QIcon fromImages(const QList<QImage> &images)
{
    QIcon icon;
    // An empty list gives a null icon.
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

} // namespace PngIcon
