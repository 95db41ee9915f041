#include "updater.h"

#include <QNetworkReply>

// Placeholder until the update check lands.
Updater::Updater(QObject *parent)
    : QObject(parent)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &Updater::onReply);
}

void Updater::checkForUpdates(bool s)
{
    silent = s;
    deleteLater();
}

QList<int> Updater::parseVersion(const QString &)
{
    return {0, 0, 0};
}

void Updater::onReply(QNetworkReply *reply)
{
    reply->deleteLater();
    deleteLater();
}
