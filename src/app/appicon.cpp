/*
 * Hands PngIcon one resource path pattern and the edge lengths to read, then the resulting images
 * to make the icon.
 */
#include "appicon.h"

#include "pngicon.h"

#include <QString>

QList<int> AppIcon::sizes()
{
    return {16, 32, 48, 64, 128, 256};
}

QIcon AppIcon::windowIcon()
{
    return fromImages(images());
}

QList<QImage> AppIcon::images()
{
    return PngIcon::read(QStringLiteral(":/icons/tessarin-%1.png"), sizes());
}

QIcon AppIcon::fromImages(const QList<QImage> &images)
{
    return PngIcon::fromImages(images);
}
