#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>

class QNetworkReply;

// One update check: asks the versions document once, tells the operator
// about a newer version and deletes itself.
class Updater final : public QObject
{
    Q_OBJECT

public:
    explicit Updater(QObject *parent = nullptr);

    void checkForUpdates(bool silent);
    static QList<int> parseVersion(const QString &text);

private slots:
    void onReply(QNetworkReply *reply);

private:
    QNetworkAccessManager manager;
    bool silent = true;
};
