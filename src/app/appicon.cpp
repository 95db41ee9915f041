#include "appicon.h"

#include "pngicon.h"

#include <QString>

QList<int> AppIcon::sizes()
{
    return {16, 32, 48, 64, 128, 256};
}

QIcon AppIcon::windowIcon()
{
    return PngIcon::fromFiles(QStringLiteral(":/icons/tessarin-%1.png"), sizes());
}
