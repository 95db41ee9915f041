#pragma once

#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

// An HTTPS server on 127.0.0.1 that answers every request with one fixed
// response. Its certificate comes from a throw-away CA made with the openssl
// tool at start-up; only clientConfiguration() trusts it.
class TestHttpsServer final : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit TestHttpsServer(QObject *parent = nullptr);

    // Makes the certificates and starts listening; on failure says why.
    bool start(QString *error);

    void respond(int status, const QByteArray &body);
    QUrl url() const;
    QSslConfiguration clientConfiguration() const;
    const QList<Request> &requests() const { return received; }
    void clearRequests() { received.clear(); }

    // An https address on 127.0.0.1 where nothing listens.
    static QUrl closedPortUrl();

private:
    bool makeCertificates(QString *error);
    void serve(QTcpSocket *socket);
    void readRequest(QTcpSocket *socket, QByteArray *buffer);

    QSslServer server;
    QSslCertificate caCertificate;
    QSslCertificate certificate;
    QSslKey key;
    int status = 200;
    QByteArray body;
    QList<Request> received;
};
