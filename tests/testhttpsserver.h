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
    // Answers 200 with `prefix` and then `fillBytes` blanks, written only as
    // fast as the client takes them and without a Content-Length unless
    // `declareLength`; stops when all is sent or the client goes away. With
    // a negative `fillBytes` it sends the headers and then nothing at all.
    void respondStream(const QByteArray &prefix, qint64 fillBytes, bool declareLength = false);
    // Bytes of the body the last streamed answer handed to the connection.
    qint64 streamedBytes() const { return streamed; }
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
    void startStream(QTcpSocket *socket);

    QSslServer server;
    QSslCertificate caCertificate;
    QSslCertificate certificate;
    QSslKey key;
    int status = 200;
    QByteArray body;
    bool streaming = false;
    qint64 fill = 0;
    bool declareLength = false;
    qint64 streamed = 0;
    QList<Request> received;
};
