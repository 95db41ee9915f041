#include "appicon.h"

#include <QString>

QList<int> AppIcon::sizes()
{
    return {16, 32, 48, 64, 128, 256};
}

QIcon AppIcon::windowIcon()
{
    QIcon icon;
    for (const int size : sizes())
        icon.addFile(QStringLiteral(":/icons/tessarin-%1.png").arg(size), QSize(size, size));
    return icon;
}
