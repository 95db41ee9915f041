#pragma once

#include <QList>
#include <QMap>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

class QTcpServer;

// An HTTPS server on 127.0.0.1 that answers every request with one fixed
// response. It is reached as an HTTP proxy: the client asks it for a tunnel
// to the update host and then talks TLS to it as if it were that host. Its
// certificate names the host of the program's update address and comes from
// a throw-away CA made with the openssl tool at start-up; only
// clientConfiguration() trusts it.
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
    QNetworkProxy proxy() const;
    QSslConfiguration clientConfiguration() const;
    // The requests made inside the tunnels.
    const QList<Request> &requests() const { return received; }
    // Where each tunnel was asked to lead, as "host:port".
    const QList<QByteArray> &tunnels() const { return tunnelTargets; }
    void clearRequests()
    {
        received.clear();
        tunnelTargets.clear();
    }

    // A proxy on 127.0.0.1 where nothing listens.
    static QNetworkProxy closedPortProxy();

private:
    bool makeCertificates(QString *error);
    void serve(QSslSocket *socket);
    void readRequest(QSslSocket *socket, QByteArray *buffer);
    void openTunnel(QSslSocket *socket, const Request &request);
    void startStream(QSslSocket *socket);

    QTcpServer *server = nullptr;
    QSslConfiguration serverSsl;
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
    QList<QByteArray> tunnelTargets;
};

// While it lives, the whole test process sends its requests through `proxy`
// and trusts what `ssl` trusts by default; afterwards it uses no proxy and
// the system's trust again. The program itself has no such switch.
class UpdateRoute final
{
public:
    UpdateRoute(const QNetworkProxy &proxy, const QSslConfiguration &ssl)
        : saved(QSslConfiguration::defaultConfiguration())
    {
        QNetworkProxy::setApplicationProxy(proxy);
        QSslConfiguration::setDefaultConfiguration(ssl);
    }
    ~UpdateRoute()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QSslConfiguration::setDefaultConfiguration(saved);
    }
    Q_DISABLE_COPY_MOVE(UpdateRoute)

private:
    const QSslConfiguration saved;
};
