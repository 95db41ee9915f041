/*
 * Builds the store's paths and judges what sits there from file information alone, without opening
 * it.
 */
#include "storefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString StoreFile::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tessarin");
}

QString StoreFile::path()
{
    return folder() + QStringLiteral("/Tessarin.conf");
}

QString StoreFile::damagedPath()
{
    return path() + QStringLiteral(".damaged");
}

bool StoreFile::isOpenable()
{
    return unopenableReason().isEmpty();
}

QString StoreFile::unopenableReason()
{
    const QFileInfo info(path());
    // A missing file passes, since QSettings can create it. Links are followed, so one to a
    // regular file passes too.
    if (!info.exists() || info.isFile())
        return QString();
    if (info.isDir())
        return QStringLiteral("the path is a folder, not a file");
    return QStringLiteral("the path is not a regular file");
}
