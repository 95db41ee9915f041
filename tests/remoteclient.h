/*
 * Sends one HTTP request at a time and blocks until the answer or a timeout, while the thread's
 * events keep running, so a server in the same thread can reply. send() builds the address with
 * url(), adds the chosen form of key and copies the result into a plain HttpReply.
 */
#pragma once

#include "remotesettings.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

// A real HTTP client for the remote server's tests, on loopback only.
struct HttpReply
{
    int status = 0; // 0: no answer
    QByteArray contentType;
    QByteArray body;
    // A body that is not a JSON object gives an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

struct RemoteClient
{
    enum class Auth { Bearer, Query, None, Wrong };

    quint16 port = 0;
    QString key;
    QNetworkAccessManager manager;

    // An address on the server; `query` without the key.
    QUrl url(const QString &path, const QString &query = QString(), Auth auth = Auth::None) const
    {
        QUrl u(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
        QUrlQuery q(query);
        if (auth == Auth::Query)
            q.addQueryItem(QStringLiteral("key"), key);
        u.setQuery(q);
        return u;
    }

    HttpReply send(const QByteArray &method, const QString &path, const QString &query = QString(),
                   const QByteArray &body = QByteArray(), Auth auth = Auth::Bearer)
    {
        QNetworkRequest request(url(path, query, auth));
        if (auth == Auth::Bearer)
            request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
        if (auth == Auth::Wrong)
            request.setRawHeader("Authorization", "Bearer " + RemoteSettings::newKey().toUtf8());
        // Without a content type Qt would label a POST body as form data.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timer still pending when send() returns is
        // dropped with it.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        HttpReply result;
        // After 5 seconds without a finish the result keeps status 0 and an empty body. An HTTP
        // error such as 404 does finish, so its status and body are copied.
        if (reply->isFinished()) {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.contentType = reply->rawHeader("Content-Type");
            result.body = reply->readAll();
        }
        reply->deleteLater();
        return result;
    }

    HttpReply post(const QString &path, const QString &query = QString(),
                   const QByteArray &body = QByteArray())
    {
        return send("POST", path, query, body);
    }
};
