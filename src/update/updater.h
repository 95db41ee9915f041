#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>

class QCoreApplication;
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

    // The silent check a few seconds after start. The updater belongs to
    // `app`: if the program ends first, no request is made.
    static Updater *scheduleStartupCheck(QCoreApplication *app);

private slots:
    void onReply(QNetworkReply *reply);

private:
    void showUpToDate() const;
    void announce(const QString &version, const QString &downloadUrl, const QString &notes) const;

    QNetworkAccessManager manager; // a child, so the reply in flight can be found
    bool silent = true;
};
