#include "storefile.h"

#include "regularfile.h"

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
    // QSettings follows a link to a regular file, and so may the store.
    return RegularFile::problem(path());
}
