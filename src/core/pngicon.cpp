#include "pngicon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace PngIcon {

QIcon fromFiles(const QString &pattern, const QList<int> &sizes)
{
    QIcon icon;
    for (const int size : sizes) {
        QImageReader reader(pattern.arg(size), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            qWarning("Icon image %s: %s", qPrintable(reader.fileName()),
                     qPrintable(reader.errorString()));
        else
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace PngIcon
