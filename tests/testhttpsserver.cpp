#include "testhttpsserver.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

namespace {

const char kCaConfig[] = "[req]\n"
                         "distinguished_name = dn\n"
                         "prompt = no\n"
                         "[dn]\n"
                         "CN = Tessarin Test CA\n"
                         "[ca]\n"
                         "basicConstraints = critical,CA:TRUE\n"
                         "keyUsage = critical,keyCertSign,cRLSign\n"
                         "subjectKeyIdentifier = hash\n";

const char kServerConfig[] = "[req]\n"
                             "distinguished_name = dn\n"
                             "prompt = no\n"
                             "[dn]\n"
                             "CN = 127.0.0.1\n"
                             "[server]\n"
                             "basicConstraints = critical,CA:FALSE\n"
                             "keyUsage = critical,digitalSignature\n"
                             "extendedKeyUsage = serverAuth\n"
                             "subjectAltName = IP:127.0.0.1\n";

bool writeFile(const QString &path, const char *text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
}

bool openssl(const QString &dir, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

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
{
    connect(&server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            serve(socket);
    });
}

bool TestHttpsServer::makeCertificates(QString *error)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QStringList ecKey{
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!writeFile(dir.filePath(QStringLiteral("ca.cnf")), kCaConfig) ||
        !writeFile(dir.filePath(QStringLiteral("server.cnf")), kServerConfig)) {
        *error = QStringLiteral("cannot write the openssl configurations");
        return false;
    }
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
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(config);
    if (!server.listen(QHostAddress::LocalHost)) {
        *error = server.errorString();
        return false;
    }
    return true;
}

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

QUrl TestHttpsServer::url() const
{
    QUrl address(QStringLiteral("https://127.0.0.1/api/versions.json"));
    address.setPort(server.serverPort());
    return address;
}

QSslConfiguration TestHttpsServer::clientConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(caCertificate);
    return config;
}

QUrl TestHttpsServer::closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    QUrl address(QStringLiteral("https://127.0.0.1/api/versions.json"));
    address.setPort(probe.serverPort());
    return address; // the port closes with the probe
}

void TestHttpsServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket,
            [this, socket, buffer] { readRequest(socket, buffer.get()); });
    if (socket->bytesAvailable() > 0)
        readRequest(socket, buffer.get());
}

void TestHttpsServer::readRequest(QTcpSocket *socket, QByteArray *buffer)
{
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0)
        return;

    const QList<QByteArray> lines = buffer->left(end).split('\n');
    buffer->clear();
    Request request;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    received.append(request);
    if (streaming) {
        startStream(socket);
        return;
    }

    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void TestHttpsServer::startStream(QTcpSocket *socket)
{
    QByteArray head = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
    if (declareLength && fill >= 0)
        head += "Content-Length: " + QByteArray::number(body.size() + fill) + "\r\n";
    socket->write(head + "Connection: close\r\n\r\n" + body);
    streamed = body.size();
    if (fill < 0)
        return; // stalls until the client gives up

    static constexpr qint64 kChunk = 64 * 1024;
    auto *ssl = qobject_cast<QSslSocket *>(socket);
    auto left = std::make_shared<qint64>(fill);
    auto topUp = [this, socket, ssl, left] {
        // Keeps a little in flight, counted after encryption too: the
        // client's pace decides how much goes.
        auto inFlight = [socket, ssl] {
            return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
        };
        while (*left > 0 && inFlight() < 4 * kChunk &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 n = qMin(kChunk, *left);
            socket->write(QByteArray(n, ' '));
            *left -= n;
            streamed += n;
        }
        if (*left == 0 && inFlight() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    if (ssl)
        connect(ssl, &QSslSocket::encryptedBytesWritten, socket, topUp);
    topUp();
}
