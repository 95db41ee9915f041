#include "updater.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kStartupDelayMs = 3000;

// A versions document is a few hundred bytes; nothing a server sends beyond
// this is read, and a server that stalls ends the check after this long.
constexpr qint64 kMaxBodyBytes = 1024 * 1024;
constexpr int kTransferTimeoutMs = 30000;

// Longer texts are no version; longer notes are cut, so a hostile or broken
// document can never keep the GUI thread busy laying out text.
constexpr int kMaxVersionLength = 64;
constexpr int kMaxNotesLength = 4000;

// Room the announcement needs above and below its notes (title bar, the
// headline, the buttons, margins), so the box stays within the screen.
constexpr int kBoxRoomBesideNotes = 220;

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

QString cutNotes(const QString &notes)
{
    if (notes.size() <= kMaxNotesLength)
        return notes;
    qsizetype end = kMaxNotesLength;
    if (notes.at(end - 1).isHighSurrogate())
        --end; // never half a character
    return notes.left(end) + QChar(0x2026);
}

// The notes as rich text that shows them literally, keeping line breaks,
// indentation and runs of blanks, and still wrapping long lines.
QString notesAsRichText(const QString &notes)
{
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + notes.toHtmlEscaped() +
           QStringLiteral("</p>");
}

bool isTooLong(const QNetworkReply *reply)
{
    return reply->bytesAvailable() > kMaxBodyBytes ||
           reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxBodyBytes;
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
    , manager(this)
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
    QNetworkRequest request(QUrl(QStringLiteral(TESSARIN_UPDATE_URL), QUrl::TolerantMode));
    request.setRawHeader(QByteArrayLiteral("User-Agent"),
                         QByteArrayLiteral("Tessarin/" TESSARIN_VERSION));
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    // Qt reads ahead of the reply only this far, and an endless or huge
    // answer is cut off; the abort ends the check through onReply like any
    // other failure, without a word.
    reply->setReadBufferSize(2 * kMaxBodyBytes);
    const auto cutOffTooLong = [reply] {
        if (isTooLong(reply))
            reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, cutOffTooLong);
    connect(reply, &QNetworkReply::readyRead, reply, cutOffTooLong);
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
    if (reply->error() == QNetworkReply::NoError && !isTooLong(reply)) {
        const Release release = readRelease(reply->readAll());
        if (!release.version.isEmpty() && release.version.size() <= kMaxVersionLength) {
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
    if (!notes.isEmpty()) {
        box.setInformativeText(notesAsRichText(cutNotes(notes)));
        // The box grows with its text; many short lines stop at the screen's
        // edge, shown from their beginning.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setMaximumHeight(
                qMax(0, box.screen()->availableGeometry().height() - kBoxRoomBesideNotes));
        }
    }
    QPushButton *download = box.addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.exec();

    if (box.clickedButton() != download)
        return;
    const QUrl url(downloadUrl, QUrl::TolerantMode);
    if (url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}
