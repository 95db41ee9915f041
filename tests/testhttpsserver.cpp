/*
 * Runs a local HTTPS endpoint that a client under test reaches as an HTTP proxy, so requests can
 * keep their real host name without leaving the machine. start() has openssl make a CA and a
 * server certificate, loads them and listens on a free port. Each connection then passes through
 * readRequest() twice: first in plain text for CONNECT, which openTunnel() answers before turning
 * on TLS, then decrypted for the real request. The second pass records the request and sends the
 * fixed answer or starts a paced stream. The answer settings are shared by all connections and
 * read when a request arrives, so a test sets them beforehand.
 */
#include "testhttpsserver.h"

#include "buildconfig.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

namespace {

// CA:TRUE and keyCertSign are what let a verifier accept this certificate as the issuer of another
// one. With "prompt = no" openssl takes the name from [dn] instead of waiting for input.
const char kCaConfig[] = "[req]\n"
                         "distinguished_name = dn\n"
                         "prompt = no\n"
                         "[dn]\n"
                         "CN = Tessarin Test CA\n"
                         "[ca]\n"
                         "basicConstraints = critical,CA:TRUE\n"
                         "keyUsage = critical,keyCertSign,cRLSign\n"
                         "subjectKeyIdentifier = hash\n";

// The certificate names the host of the program's own update address, so
// the check runs against its real URL.
QByteArray serverConfig()
{
    // host() drops scheme, port and path, because a certificate names only the host.
    const QByteArray host =
        QUrl(QStringLiteral(TESSARIN_UPDATE_URL), QUrl::TolerantMode).host().toUtf8();
    // TLS clients match the host they asked for against subjectAltName, so the host stands there
    // as well as in CN. The [server] section takes effect at signing, where it is passed as the
    // extension file.
    return "[req]\n"
           "distinguished_name = dn\n"
           "prompt = no\n"
           "[dn]\n"
           "CN = " +
           host +
           "\n"
           "[server]\n"
           "basicConstraints = critical,CA:FALSE\n"
           "keyUsage = critical,digitalSignature\n"
           "extendedKeyUsage = serverAuth\n"
           "subjectAltName = DNS:" +
           host + "\n";
}

// A short write counts as a failure too. The file closes on return, so openssl, run afterwards,
// finds the whole text on disk.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Hands out each connection as a QSslSocket that starts unencrypted: the
// client first asks for a tunnel in plain HTTP.
class TunnelServer final : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    // The base class would queue a plain QTcpSocket, which the cast to QSslSocket in the
    // constructor turns into null. Queuing the socket here keeps nextPendingConnection() working
    // as usual.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

// Runs one openssl command in `dir`, so the arguments can use bare file names. It blocks for up to
// 30 seconds; failing to start, timing out, crashing and a non-zero exit code all return false
// with the reason in `error`.
bool openssl(const QString &dir, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    // openssl reports its errors on stderr; merging the channels brings them into the readAll() of
    // the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // The exit code means something only after a normal exit, so the exit status is tested first.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// HTTP clients go by the number, so codes without a phrase here get a filler word.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 404:
        return QByteArrayLiteral("Not Found");
    default:
        return QByteArrayLiteral("Status");
    }
}

} // namespace

TestHttpsServer::TestHttpsServer(QObject *parent)
    : QObject(parent)
    , server(new TunnelServer(this))
{
    // The loop empties the queue, so connections that arrived together are all served.
    connect(server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            serve(qobject_cast<QSslSocket *>(socket));
    });
}

// Leaves the CA certificate, the server certificate and its key in the members. The files live in
// a temporary folder that is deleted on return, so everything needed later has to be loaded before
// that.
bool TestHttpsServer::makeCertificates(QString *error)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Shared by both key-making commands. -nodes leaves the keys unencrypted, so neither the
    // signing step nor QSslKey needs a passphrase.
    const QStringList ecKey{
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!writeFile(dir.filePath(QStringLiteral("ca.cnf")), kCaConfig) ||
        !writeFile(dir.filePath(QStringLiteral("server.cnf")), serverConfig())) {
        *error = QStringLiteral("cannot write the openssl configurations");
        return false;
    }
    // The order matters: signing needs the CA's certificate and key from the first command and the
    // request from the second. && stops at the first failure, so `error` keeps the message of the
    // command that failed.
    const bool made =
        openssl(d,
                QStringList{
                    QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-config"),
                    QStringLiteral("ca.cnf"), QStringLiteral("-extensions"), QStringLiteral("ca"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-keyout"),
                    QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem")} +
                    ecKey,
                error) &&
        openssl(d,
                QStringList{QStringLiteral("req"), QStringLiteral("-config"),
                            QStringLiteral("server.cnf"), QStringLiteral("-keyout"),
                            QStringLiteral("server.key"), QStringLiteral("-out"),
                            QStringLiteral("server.csr")} +
                    ecKey,
                error) &&
        openssl(d,
                {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                 QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                 QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-set_serial"),
                 QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("2"),
                 QStringLiteral("-extfile"), QStringLiteral("server.cnf"),
                 QStringLiteral("-extensions"), QStringLiteral("server"), QStringLiteral("-out"),
                 QStringLiteral("server.pem")},
                error);
    if (!made)
        return false;

    const QList<QSslCertificate> ca =
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem")));
    const QList<QSslCertificate> own =
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("server.key")));
    if (ca.size() != 1 || own.size() != 1 || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificates openssl made");
        return false;
    }
    caCertificate = ca.first();
    certificate = own.first();
    // The algorithm has to match the "ec" keys requested above; a key that cannot be parsed comes
    // out null.
    key = QSslKey(keyFile.readAll(), QSsl::Ec);
    if (key.isNull()) {
        *error = QStringLiteral("cannot read the server key openssl made");
        return false;
    }
    return true;
}

bool TestHttpsServer::start(QString *error)
{
    if (!makeCertificates(error))
        return false;
    serverSsl = QSslConfiguration::defaultConfiguration();
    serverSsl.setLocalCertificate(certificate);
    serverSsl.setPrivateKey(key);
    // The server asks the client for no certificate; the client still checks the server's.
    serverSsl.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Without a port argument the system picks a free one, so proxy() gives a usable address only
    // after this has succeeded.
    if (!server->listen(QHostAddress::LocalHost)) {
        *error = server->errorString();
        return false;
    }
    return true;
}

// Stays in force for every later request until respond() or respondStream() replaces it.
void TestHttpsServer::respond(int s, const QByteArray &b)
{
    status = s;
    body = b;
    streaming = false;
}

void TestHttpsServer::respondStream(const QByteArray &prefix, qint64 fillBytes, bool declare)
{
    status = 200;
    body = prefix;
    fill = fillBytes;
    declareLength = declare;
    streaming = true;
}

QNetworkProxy TestHttpsServer::proxy() const
{
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                         server->serverPort());
}

// Adds the test CA to a copy of the current default configuration, leaving the default itself
// unchanged.
QSslConfiguration TestHttpsServer::clientConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(caCertificate);
    return config;
}

QNetworkProxy TestHttpsServer::closedPortProxy()
{
    // Listening briefly makes the system hand out a port that was free. The number is read while
    // the probe still listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // The port closes with the probe.
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), probe.serverPort());
}

void TestHttpsServer::serve(QSslSocket *socket)
{
    if (!socket)
        return;
    // The certificate and key must be in place before openTunnel() starts encryption.
    socket->setSslConfiguration(serverSsl);
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Each connection has its own buffer, kept alive by the lambda for as long as the socket
    // exists. It gathers a request that arrives in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket,
            [this, socket, buffer] { readRequest(socket, buffer.get()); });
    // Bytes that came in before the connect above may not be announced again, so they are read
    // now.
    if (socket->bytesAvailable() > 0)
        readRequest(socket, buffer.get());
}

// Collects bytes until the blank line that ends the headers, then parses and dispatches. With an
// incomplete head it returns and the next readyRead continues.
void TestHttpsServer::readRequest(QSslSocket *socket, QByteArray *buffer)
{
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0)
        return;

    const QList<QByteArray> lines = buffer->left(end).split('\n');
    // Emptied so that the request inside the tunnel starts afresh after CONNECT.
    buffer->clear();
    Request request;
    // "GET /a HTTP/1.1" gives the method "GET" and the path "/a". value() yields an empty array
    // where a malformed line has too few parts.
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines without a name before the colon are skipped; a repeated header keeps its last
        // value.
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    // Still in plain text means this is the proxy request, which goes to the tunnel list and not
    // to `received`.
    if (!socket->isEncrypted()) {
        openTunnel(socket, request);
        return;
    }
    received.append(request);
    if (streaming) {
        startStream(socket);
        return;
    }

    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the pending answer has been written.
    socket->disconnectFromHost();
}

void TestHttpsServer::openTunnel(QSslSocket *socket, const Request &request)
{
    if (request.method != "CONNECT") {
        socket->write("HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    tunnelTargets.append(request.path);
    // This reply must go out unencrypted, as the client begins its TLS handshake only after
    // reading it.
    socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
    socket->startServerEncryption();
}

void TestHttpsServer::startStream(QSslSocket *socket)
{
    QByteArray head = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
    // A prefix of 10 bytes with a fill of 100 declares 110. Undeclared, the body ends where the
    // connection closes.
    if (declareLength && fill >= 0)
        head += "Content-Length: " + QByteArray::number(body.size() + fill) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n" + body);
    streamed = body.size();
    if (fill < 0)
        return; // stalls until the client gives up

    static constexpr qint64 kChunk = 64 * 1024;
    // Shared because topUp is copied into two connections and also called directly; all copies
    // must count down the same remainder.
    auto left = std::make_shared<qint64>(fill);
    auto topUp = [this, socket, left] {
        // Keeps a little in flight, counted after encryption too: the
        // client's pace decides how much goes.
        auto inFlight = [socket] {
            return socket->bytesToWrite() + socket->encryptedBytesToWrite();
        };
        // Adds chunks while less than 256 KiB is waiting. A fill of 100000 goes out as 65536 and
        // then 34464 bytes.
        while (*left > 0 && inFlight() < 4 * kChunk &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 n = qMin(kChunk, *left);
            socket->write(QByteArray(n, ' '));
            *left -= n;
            streamed += n;
        }
        // Closes once both the plain and the encrypted queue are empty.
        if (*left == 0 && inFlight() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, topUp);
    // The first call fills the queue; from then on the written signals drive it.
    topUp();
}
