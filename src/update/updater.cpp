#include "updater.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

constexpr int kStartupDelayMs = 3000;

struct Endpoint
{
    QUrl url;
    QSslConfiguration ssl;
};

std::optional<Endpoint> &testEndpoint()
{
    static std::optional<Endpoint> endpoint;
    return endpoint;
}

struct Release
{
    QString version;
    QString downloadUrl;
    QString notes;
};

// Anything missing or of the wrong JSON type reads as empty.
Release readRelease(const QByteArray &body)
{
    const QJsonObject entry =
        QJsonDocument::fromJson(body).object().value(QLatin1String("tessarin")).toObject();
    return {entry.value(QLatin1String("version")).toString(),
            entry.value(QLatin1String("downloadUrl")).toString(),
            entry.value(QLatin1String("releaseNotes")).toString()};
}

bool isNewer(const QList<int> &published, const QList<int> &running)
{
    for (int i = 0; i < 3; ++i) {
        if (published.at(i) != running.at(i))
            return published.at(i) > running.at(i);
    }
    return false;
}

} // namespace

Updater::Updater(QObject *parent)
    : QObject(parent)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &Updater::onReply);
}

Updater *Updater::scheduleStartupCheck(QCoreApplication *app)
{
    auto *updater = new Updater(app);
    QTimer::singleShot(kStartupDelayMs, updater, [updater] { updater->checkForUpdates(true); });
    return updater;
}

void Updater::checkForUpdates(bool s)
{
    silent = s;
    const std::optional<Endpoint> &endpoint = testEndpoint();
    QNetworkRequest request(
        endpoint ? endpoint->url : QUrl(QStringLiteral(TESSARIN_UPDATE_URL), QUrl::TolerantMode));
    if (endpoint)
        request.setSslConfiguration(endpoint->ssl);
    request.setRawHeader(QByteArrayLiteral("User-Agent"),
                         QByteArrayLiteral("Tessarin/" TESSARIN_VERSION));
    manager.get(request);
}

QList<int> Updater::parseVersion(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    while (parts.size() < 3)
        parts.append(QStringLiteral("0"));

    QList<int> version;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10);
        version.append(ok ? value : 0);
    }
    return version;
}

void Updater::onReply(QNetworkReply *reply)
{
    reply->deleteLater();
    // The boxes below run nested event loops; deleting only afterwards keeps
    // this object alive through them.
    if (reply->error() == QNetworkReply::NoError) {
        const Release release = readRelease(reply->readAll());
        if (!release.version.isEmpty()) {
            const QString running = QStringLiteral(TESSARIN_VERSION);
            if (isNewer(parseVersion(release.version), parseVersion(running)))
                announce(release.version, release.downloadUrl, release.notes);
            else if (!silent)
                showUpToDate();
        }
    }
    deleteLater();
}

void Updater::showUpToDate() const
{
    QMessageBox::information(
        nullptr, QStringLiteral("Tessarin"),
        QStringLiteral("You're up to date.\nVersion %1").arg(QStringLiteral(TESSARIN_VERSION)),
        QMessageBox::Ok);
}

void Updater::announce(const QString &version, const QString &downloadUrl,
                       const QString &notes) const
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Update Available \u2014 Tessarin"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    // The version comes from the server: escaped, any markup or link in it
    // shows as typed and can never be followed from the box.
    box.setText(QStringLiteral("<b>Tessarin %1 is available</b><br>You have %2.")
                    .arg(version.toHtmlEscaped(), QStringLiteral(TESSARIN_VERSION)));
    // The box guesses the informative text's format; as converted rich text
    // the notes always render literally, line by line, and still wrap.
    if (!notes.isEmpty())
        box.setInformativeText(Qt::convertFromPlainText(notes, Qt::WhiteSpaceNormal));
    QPushButton *download = box.addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.exec();

    if (box.clickedButton() != download)
        return;
    const QUrl url(downloadUrl, QUrl::TolerantMode);
    if (url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

Updater::TestEndpoint::TestEndpoint(const QUrl &url, const QSslConfiguration &ssl)
{
    testEndpoint() = Endpoint{url, ssl};
}

Updater::TestEndpoint::~TestEndpoint()
{
    testEndpoint().reset();
}
