#include "accessguard.h"
#include "browserguard.h"
#include "fakeremotetarget.h"
#include "rawsocket.h"
#include "remoteactions.h"
#include "remoteclient.h"
#include "remotehttpserver.h"
#include "remoteservice.h"
#include "testsupportcore.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>

namespace {

const QByteArray kPolicy = "default-src 'self'; connect-src 'self'; frame-ancestors 'none'";

// One answer to a raw request, as the server wrote it.
struct RawAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        const QList<QByteArray> lines = head.split('\n');
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
    QString error() const
    {
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toString();
    }
};

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// Who may do what over HTTP and WebSocket: the control key acts, the view key
// only reads; wrong keys are braked without braking the right ones; other
// web pages and names that are not this computer's are refused; the pages
// cannot be framed or given code of others.
class TestRemoteRoles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void viewKeyCannotAct_data();
    void viewKeyCannotAct();
    void viewKeyReads_data();
    void viewKeyReads();
    void viewKeyCannotActOverWebSocket_data();
    void viewKeyCannotActOverWebSocket();
    void guardTellsThePowers();

    void rightKeysAreServedDuringLockOut();
    void originDecides_data();
    void originDecides();
    void otherPagesDoNotLockOut();
    void otherPagesGetNoWebSocket();
    void hostDecides_data();
    void hostDecides();
    void knownHosts_data();
    void knownHosts();
    void ownOrigins_data();
    void ownOrigins();

    void pagesCannotBeFramed_data();
    void pagesCannotBeFramed();
    void pageFilesNeedNoKey_data();
    void pageFilesNeedNoKey();

    void storeWithOnlyTheOldKey();
    void viewKeyNeverEqualsTheControlKey();

private:
    RawAnswer raw(const QByteArray &method, const QByteArray &path, const QByteArray &headers);
    std::unique_ptr<QWebSocket> openWebSocket(QStringList *received, const QString &key,
                                              const QString &origin = QString());

    FakeRemoteTarget *target = nullptr;
    RemoteService *service = nullptr;
    RemoteClient *client = nullptr;
    RemoteSettings settings;
};

void TestRemoteRoles::init()
{
    TestSupport::clearStore();
    target = new FakeRemoteTarget(this);
    target->current.seconds = 300;
    target->current.text = QStringLiteral("05:00");
    service = new RemoteService(target, this);
    settings = RemoteSettings();
    settings.enabled = true;
    settings.port = 0;
    settings.ensureKey();
    settings.ensureViewKey();
    service->apply(settings);
    QVERIFY(!service->httpPorts().isEmpty());
    client = new RemoteClient;
    client->port = service->httpPorts().constFirst();
    client->key = settings.key;
}

void TestRemoteRoles::cleanup()
{
    delete client;
    delete service;
    delete target;
}

RawAnswer TestRemoteRoles::raw(const QByteArray &method, const QByteArray &path,
                               const QByteArray &headers)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, client->port);
    if (!socket.waitForConnected(2000))
        return RawAnswer();
    socket.write(method + ' ' + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n");
    const QByteArray answer = readUntilClosed(socket);
    RawAnswer result;
    const qsizetype end = answer.indexOf("\r\n\r\n");
    result.head = answer.left(end);
    result.body = end < 0 ? QByteArray() : answer.mid(end + 4);
    result.status = answer.mid(9, 3).toInt();
    return result;
}

std::unique_ptr<QWebSocket>
TestRemoteRoles::openWebSocket(QStringList *received, const QString &key, const QString &origin)
{
    auto socket = std::make_unique<QWebSocket>(origin);
    connect(socket.get(), &QWebSocket::textMessageReceived, this,
            [received](const QString &text) { received->append(text); });
    QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(client->port));
    url.setQuery(QStringLiteral("key=") + key);
    socket->open(url);
    return socket;
}

// Every action the table has, whatever its parameters, and the operator
// page that is made of them.
void TestRemoteRoles::viewKeyCannotAct_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("auth");

    const int bearer = int(RemoteClient::Auth::Bearer);
    const int query = int(RemoteClient::Auth::Query);
    const QStringList names = RemoteActions::names();
    QVERIFY(names.size() > 10);
    for (const QString &name : names) {
        QTest::newRow(qPrintable(name))
            << QByteArray("POST") << QStringLiteral("/api/") + name << bearer;
        QTest::newRow(qPrintable(name + QStringLiteral(", key in query")))
            << QByteArray("POST") << QStringLiteral("/api/") + name << query;
    }
    QTest::newRow("an action by GET") << QByteArray("GET") << "/api/start" << bearer;
    QTest::newRow("the operator page") << QByteArray("GET") << "/operator" << query;
}

void TestRemoteRoles::viewKeyCannotAct()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, auth);

    target->cues = 3;
    target->readyTexts = {QStringLiteral("Break")};
    client->key = settings.viewKey;
    const HttpReply reply = client->send(method, path, QStringLiteral("seconds=60&index=0"),
                                         QByteArray(), RemoteClient::Auth(auth));
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    QCOMPARE(reply.json().value("error").toString(), QStringLiteral("this key may only view"));
    QVERIFY(target->calls.isEmpty());

    // The control key may.
    if (method == "POST") {
        client->key = settings.key;
        QVERIFY(client
                    ->send(method, path, QStringLiteral("seconds=60&index=0&mode=clock"),
                           QByteArray("{}"), RemoteClient::Auth(auth))
                    .status != 403);
    }
}

void TestRemoteRoles::viewKeyReads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("state") << "/api/state" << QByteArray("application/json");
    QTest::newRow("cue list") << "/api/show" << QByteArray("application/json");
    QTest::newRow("ready-made messages") << "/api/messages" << QByteArray("application/json");
    QTest::newRow("web view") << "/" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("background") << "/background" << QByteArray("image/png");
}

void TestRemoteRoles::viewKeyReads()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);

    target->image = {QByteArray::fromHex("89504e470d0a1a0a"), QByteArrayLiteral("image/png")};
    client->key = settings.viewKey;
    for (const auto auth : {RemoteClient::Auth::Bearer, RemoteClient::Auth::Query}) {
        const HttpReply reply = client->send("GET", path, QString(), QByteArray(), auth);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType, type);
    }
    QVERIFY(target->calls.isEmpty());
}

void TestRemoteRoles::viewKeyCannotActOverWebSocket_data()
{
    QTest::addColumn<QString>("message");

    const QStringList names = RemoteActions::names();
    for (const QString &name : names) {
        const QJsonObject message{{QStringLiteral("action"), name},
                                  {QStringLiteral("seconds"), 60},
                                  {QStringLiteral("index"), 0}};
        QTest::newRow(qPrintable(name))
            << QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
}

// The client with the view key gets the state and may ask for the cue
// list; every action is answered with the protocol's error, and the
// connection stays.
void TestRemoteRoles::viewKeyCannotActOverWebSocket()
{
    QFETCH(QString, message);

    QStringList received;
    auto socket = openWebSocket(&received, settings.viewKey);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(parse(received.at(0)).value("type").toString(), QStringLiteral("state"));

    socket->sendTextMessage(message);
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(parse(received.at(1)),
             (QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                          {QStringLiteral("error"), QStringLiteral("this key may only view")}}));
    QVERIFY(target->calls.isEmpty());

    socket->sendTextMessage(QStringLiteral(R"({"action":"show"})"));
    QTRY_COMPARE(received.size(), 3);
    QCOMPARE(parse(received.at(2)).value("type").toString(), QStringLiteral("show"));
    RemoteState state = target->current;
    state.seconds = 299;
    target->setState(state);
    QTRY_COMPARE(received.size(), 4);
    QCOMPARE(parse(received.at(3)).value("state").toObject().value("seconds").toInt(), 299);
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

    // Beside it, a client with the control key acts.
    QStringList controlled;
    auto control = openWebSocket(&controlled, settings.key);
    QTRY_COMPARE(controlled.size(), 1);
    control->sendTextMessage(QStringLiteral(R"({"action":"start"})"));
    QTRY_COMPARE(target->calls, QStringList{QStringLiteral("start")});
}

void TestRemoteRoles::guardTellsThePowers()
{
    using Power = AccessGuard::Power;
    const QByteArray control = "0123456789abcdef0123456789abcdef";
    const QByteArray view = "fedcba9876543210fedcba9876543210";
    AccessGuard guard;
    QCOMPARE(guard.powerOf(""), Power::None); // no keys: nothing matches
    guard.setKey(control);
    QCOMPARE(guard.powerOf(view), Power::None); // no view key yet
    guard.setViewKey(view);
    QCOMPARE(guard.powerOf(control), Power::Control);
    QCOMPARE(guard.powerOf(view), Power::View);
    QCOMPARE(guard.powerOf(view.left(31)), Power::None);
    QCOMPARE(guard.powerOf(view + '0'), Power::None);
    QCOMPARE(guard.powerOf(""), Power::None);
    QVERIFY(guard.matches(control));
    QVERIFY(!guard.matches(view)); // the view key is not the key that controls
}

void TestRemoteRoles::rightKeysAreServedDuringLockOut()
{
    for (int i = 0; i < AccessGuard::kMaxFailures; ++i)
        QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 429);

    QCOMPARE(client->post("/api/start").status, 200);
    client->key = settings.viewKey;
    QCOMPARE(client->send("GET", "/api/state").status, 200);
    QCOMPARE(client->post("/api/pause").status, 403);
    QStringList viewer, controller;
    auto viewSocket = openWebSocket(&viewer, settings.viewKey);
    auto controlSocket = openWebSocket(&controller, settings.key);
    QTRY_COMPARE(viewer.size(), 1);
    QTRY_COMPARE(controller.size(), 1);
    QCOMPARE(target->calls, QStringList{QStringLiteral("start")});

    // Wrong keys are still braked, over the WebSocket too.
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 429);
    const RawAnswer handshake = raw("GET", "/ws?key=" + QByteArray(32, '0'),
                                    "Host: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
    QCOMPARE(handshake.status, 429);
}

void TestRemoteRoles::originDecides_data()
{
    QTest::addColumn<QByteArray>("origin"); // empty: none sent
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("served");

    // `PORT` stands for the port the server listens on.
    QTest::newRow("a controller: no Origin")
        << QByteArray() << QByteArray("127.0.0.1:PORT") << true;
    QTest::newRow("its own address")
        << QByteArray("http://127.0.0.1:PORT") << QByteArray("127.0.0.1:PORT") << true;
    QTest::newRow("its own address, no Host")
        << QByteArray("http://127.0.0.1:PORT") << QByteArray() << true;
    QTest::newRow("the Host it was sent to")
        << QByteArray("http://localhost:PORT") << QByteArray("localhost:PORT") << true;
    QTest::newRow("the Host it was sent to, in capitals")
        << QByteArray("http://localhost:PORT") << QByteArray("LOCALHOST:PORT") << true;
    QTest::newRow("another site") << QByteArray("http://example.com")
                                  << QByteArray("127.0.0.1:PORT") << false;
    QTest::newRow("another port of this computer")
        << QByteArray("http://127.0.0.1:1") << QByteArray("127.0.0.1:PORT") << false;
    QTest::newRow("this address over https")
        << QByteArray("https://127.0.0.1:PORT") << QByteArray("127.0.0.1:PORT") << false;
    QTest::newRow("a sandboxed page")
        << QByteArray("null") << QByteArray("127.0.0.1:PORT") << false;
    QTest::newRow("localhost, sent to the address")
        << QByteArray("http://localhost:PORT") << QByteArray("127.0.0.1:PORT") << false;
    QTest::newRow("its address with a path")
        << QByteArray("http://127.0.0.1:PORT/x") << QByteArray("127.0.0.1:PORT") << false;
}

// Judged before the key: the right key from another page is refused too.
void TestRemoteRoles::originDecides()
{
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    QFETCH(bool, served);

    const QByteArray port = QByteArray::number(client->port);
    QByteArray headers = "Authorization: Bearer " + settings.key.toUtf8() + "\r\n";
    if (!host.isEmpty())
        headers += "Host: " + host.replace("PORT", port) + "\r\n";
    if (!origin.isEmpty())
        headers += "Origin: " + origin.replace("PORT", port) + "\r\n";
    const RawAnswer answer = raw("POST", "/api/start", headers);
    QCOMPARE(answer.status, served ? 200 : 403);
    QCOMPARE(target->calls.size(), served ? 1 : 0);
    if (!served)
        QVERIFY2(answer.error().contains(QStringLiteral("other web pages")),
                 qPrintable(answer.error()));
}

void TestRemoteRoles::otherPagesDoNotLockOut()
{
    // Far more wrong keys than lock an address out, from another page.
    for (int i = 0; i < 3 * AccessGuard::kMaxFailures; ++i) {
        QCOMPARE(raw("POST", "/api/start?key=" + QByteArray(32, '0'),
                     "Host: 127.0.0.1\r\nOrigin: http://example.com\r\n")
                     .status,
                 403);
    }
    // A wrong key of its own is only wrong; the right one acts.
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    QCOMPARE(client->post("/api/start").status, 200);
}

void TestRemoteRoles::otherPagesGetNoWebSocket()
{
    QStringList received;
    auto foreign = openWebSocket(&received, settings.key, QStringLiteral("http://example.com"));
    QSignalSpy closed(foreign.get(), &QWebSocket::disconnected);
    QTRY_VERIFY(!closed.isEmpty());
    QVERIFY(received.isEmpty());
    QCOMPARE(service->httpServer()->webSocketCount(), 0);

    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(client->port);
    auto page = openWebSocket(&received, settings.viewKey, own);
    QTRY_COMPARE(received.size(), 1);
}

void TestRemoteRoles::hostDecides_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");

    QTest::newRow("the address") << QByteArray("127.0.0.1:PORT") << 200;
    QTest::newRow("no Host") << QByteArray() << 200;
    QTest::newRow("IPv6 loopback") << QByteArray("[::1]:PORT") << 200;
    QTest::newRow("localhost") << QByteArray("localhost:PORT") << 200;
    QTest::newRow("this computer's name")
        << QHostInfo::localHostName().toUpper().toUtf8() + ":PORT" << 200;
    QTest::newRow("a rebound name") << QByteArray("attacker.example:PORT") << 421;
    QTest::newRow("a rebound name without a port") << QByteArray("attacker.example") << 421;
    QTest::newRow("a name that ends in localhost") << QByteArray("evil-localhost:PORT") << 421;
    QTest::newRow("a port that is no number") << QByteArray("127.0.0.1:http") << 421;
}

void TestRemoteRoles::hostDecides()
{
    QFETCH(QByteArray, host);
    QFETCH(int, status);

    QByteArray headers = "Authorization: Bearer " + settings.key.toUtf8() + "\r\n";
    if (!host.isEmpty())
        headers += "Host: " + host.replace("PORT", QByteArray::number(client->port)) + "\r\n";
    for (const QByteArray &path : {QByteArray("/api/state"), QByteArray("/")}) {
        const RawAnswer answer = raw("GET", path, headers);
        QCOMPARE(answer.status, status);
    }
    // The same for an action, a page's file and a wrong key, which is not
    // counted either.
    QCOMPARE(raw("POST", "/api/start", headers).status, status);
    QCOMPARE(target->calls.size(), status == 200 ? 1 : 0);
    QCOMPARE(raw("GET", "/web/index.js", headers.mid(headers.indexOf("\r\n") + 2)).status, status);
    if (status == 421) {
        for (int i = 0; i < 2 * AccessGuard::kMaxFailures; ++i)
            QCOMPARE(raw("GET", "/api/state?key=" + QByteArray(32, '0'), headers).status, 421);
        QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    }
}

void TestRemoteRoles::knownHosts_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("known");

    QTest::newRow("none") << QByteArray() << true;
    QTest::newRow("IPv4") << QByteArray("192.168.1.20") << true;
    QTest::newRow("IPv4 and port") << QByteArray("192.168.1.20:4870") << true;
    QTest::newRow("IPv6") << QByteArray("[fe80::1]") << true;
    QTest::newRow("IPv6 and port") << QByteArray("[::1]:4870") << true;
    QTest::newRow("localhost") << QByteArray("localhost") << true;
    QTest::newRow("Localhost and port") << QByteArray("Localhost:80") << true;
    QTest::newRow("the machine's name") << QByteArray("stage-pc:4870") << true;
    QTest::newRow("the machine's name, other case") << QByteArray("STAGE-PC") << true;
    QTest::newRow("another name") << QByteArray("attacker.example:4870") << false;
    QTest::newRow("the machine's name in a domain") << QByteArray("stage-pc.example") << false;
    QTest::newRow("a subdomain of localhost") << QByteArray("a.localhost") << false;
    QTest::newRow("IPv6 without brackets") << QByteArray("::1") << false;
    QTest::newRow("brackets around a name") << QByteArray("[localhost]") << false;
    QTest::newRow("unclosed bracket") << QByteArray("[::1:4870") << false;
    QTest::newRow("text after the bracket") << QByteArray("[::1]x") << false;
    QTest::newRow("empty port") << QByteArray("localhost:") << false;
    QTest::newRow("port too large") << QByteArray("localhost:65536") << false;
    QTest::newRow("only a port") << QByteArray(":4870") << false;
}

void TestRemoteRoles::knownHosts()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, known);
    QCOMPARE(BrowserGuard::isKnownHost(host, QStringLiteral("Stage-PC")), known);
}

void TestRemoteRoles::ownOrigins_data()
{
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("own");

    const QString v4 = QStringLiteral("192.168.1.20");
    const QString mapped = QStringLiteral("::ffff:192.168.1.20");
    QTest::newRow("none") << QByteArray() << QByteArray("x") << v4 << true;
    QTest::newRow("the address") << QByteArray("http://192.168.1.20:4870") << QByteArray() << v4
                                 << true;
    QTest::newRow("the address, listening on all")
        << QByteArray("http://192.168.1.20:4870") << QByteArray() << mapped << true;
    QTest::newRow("IPv6 address") << QByteArray("http://[::1]:4870") << QByteArray()
                                  << QStringLiteral("::1") << true;
    QTest::newRow("the Host") << QByteArray("http://stage-pc:4870") << QByteArray("stage-pc:4870")
                              << v4 << true;
    QTest::newRow("the Host on port 80")
        << QByteArray("http://stage-pc") << QByteArray("stage-pc") << v4 << true;
    QTest::newRow("the Host, forwarded from another port")
        << QByteArray("http://10.0.0.1:8080") << QByteArray("10.0.0.1:8080") << v4 << true;
    QTest::newRow("the Host's IPv6 written otherwise")
        << QByteArray("http://[::1]:4870") << QByteArray("[0:0::1]:4870") << v4 << true;
    QTest::newRow("the Host on another port")
        << QByteArray("http://stage-pc:4871") << QByteArray("stage-pc:4870") << v4 << false;
    QTest::newRow("the address, another port")
        << QByteArray("http://192.168.1.20:4871") << QByteArray() << v4 << false;
    QTest::newRow("the address, no port")
        << QByteArray("http://192.168.1.20") << QByteArray() << v4 << false;
    QTest::newRow("another address")
        << QByteArray("http://192.168.1.21:4870") << QByteArray() << v4 << false;
    QTest::newRow("https") << QByteArray("https://192.168.1.20:4870") << QByteArray() << v4
                           << false;
    QTest::newRow("null") << QByteArray("null") << QByteArray("192.168.1.20:4870") << v4 << false;
    QTest::newRow("a file") << QByteArray("file://") << QByteArray() << v4 << false;
    QTest::newRow("another site") << QByteArray("http://example.com")
                                  << QByteArray("192.168.1.20:4870") << v4 << false;
    QTest::newRow("with a user") << QByteArray("http://u@192.168.1.20:4870") << QByteArray() << v4
                                 << false;
}

void TestRemoteRoles::ownOrigins()
{
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    QFETCH(QString, local);
    QFETCH(bool, own);
    QCOMPARE(BrowserGuard::isOwnOrigin(origin, host, QHostAddress(local), 4870), own);
}

void TestRemoteRoles::pagesCannotBeFramed_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("web view") << QByteArray("/") << 200;
    QTest::newRow("operator page") << QByteArray("/operator") << 200;
    QTest::newRow("web view script") << QByteArray("/web/index.js") << 200;
    QTest::newRow("web view style") << QByteArray("/web/index.css") << 200;
    QTest::newRow("operator script") << QByteArray("/web/operator.js") << 200;
    QTest::newRow("operator style") << QByteArray("/web/operator.css") << 200;
    QTest::newRow("background") << QByteArray("/background") << 200;
    QTest::newRow("state") << QByteArray("/api/state") << 200;
    QTest::newRow("an error") << QByteArray("/nothing") << 404;
}

void TestRemoteRoles::pagesCannotBeFramed()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);

    target->image = {QByteArray::fromHex("89504e470d0a1a0a"), QByteArrayLiteral("image/png")};
    const RawAnswer answer = raw(
        "GET", path, "Host: 127.0.0.1\r\nAuthorization: Bearer " + settings.key.toUtf8() + "\r\n");
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.header("Content-Security-Policy"), kPolicy);
    QCOMPARE(answer.header("X-Frame-Options"), QByteArray("DENY"));
}

void TestRemoteRoles::pageFilesNeedNoKey_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");

    const QByteArray json("application/json");
    QTest::newRow("web view script") << QByteArray("GET") << QByteArray("/web/index.js") << 200
                                     << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("operator style") << QByteArray("GET") << QByteArray("/web/operator.css") << 200
                                    << QByteArray("text/css; charset=utf-8");
    QTest::newRow("a page's file by POST")
        << QByteArray("POST") << QByteArray("/web/index.js") << 405 << json;
    // The pages themselves, and everything else, still need a key.
    QTest::newRow("a page under the files' folder")
        << QByteArray("GET") << QByteArray("/web/index.html") << 401 << json;
    QTest::newRow("another name there")
        << QByteArray("GET") << QByteArray("/web/x.js") << 401 << json;
    QTest::newRow("web view") << QByteArray("GET") << QByteArray("/") << 401 << json;
    QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/state") << 401 << json;
}

void TestRemoteRoles::pageFilesNeedNoKey()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);

    const RawAnswer answer = raw(method, path, "Host: 127.0.0.1\r\n");
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.header("Content-Type"), type);
    if (status != 200)
        return;
    QFile resource(QStringLiteral(":") + QString::fromLatin1(path));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QVERIFY(answer.body == resource.readAll());
}

// A store written before there were view keys holds one key. It stays the
// key that controls; the web view has no link until a view key is made.
void TestRemoteRoles::storeWithOnlyTheOldKey()
{
    const QString oldKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    QSettings &store = TestSupport::store();
    store.setValue(QStringLiteral("remote/enabled"), true);
    store.setValue(QStringLiteral("remote/port"), 0);
    store.setValue(QStringLiteral("remote/key"), oldKey);
    store.sync();

    RemoteSettings loaded;
    loaded.load();
    QCOMPARE(loaded.key, oldKey);
    QVERIFY(loaded.viewKey.isEmpty());
    service->apply(loaded);
    client->port = service->httpPorts().value(0);
    client->key = oldKey;
    QCOMPARE(client->post("/api/start").status, 200);
    QCOMPARE(target->calls, QStringList{QStringLiteral("start")});
    QVERIFY(service->webViewUrl().isEmpty());
    QCOMPARE(QUrlQuery(service->operatorUrl()).queryItemValue(QStringLiteral("key")), oldKey);

    // The view key made for it goes in beside the old key.
    QVERIFY(loaded.ensureViewKey());
    QVERIFY(loaded.save());
    RemoteSettings upgraded;
    upgraded.load();
    QCOMPARE(upgraded.key, oldKey);
    QVERIFY(RemoteSettings::isValidKey(upgraded.viewKey));
    QVERIFY(upgraded.viewKey != oldKey);
    QVERIFY(!upgraded.ensureViewKey());
    service->apply(upgraded);
    QCOMPARE(client->post("/api/pause").status, 200);
    QCOMPARE(QUrlQuery(service->webViewUrl()).queryItemValue(QStringLiteral("key")),
             upgraded.viewKey);
    client->key = upgraded.viewKey;
    QCOMPARE(client->post("/api/reset").status, 403);
    QCOMPARE(target->calls, (QStringList{QStringLiteral("start"), QStringLiteral("pause")}));
}

// A view key that is the control key would give out the control with the
// web view's link: it is not taken, and a new one is made in its place.
void TestRemoteRoles::viewKeyNeverEqualsTheControlKey()
{
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    QSettings &store = TestSupport::store();
    store.setValue(QStringLiteral("remote/key"), key);
    store.setValue(QStringLiteral("remote/viewKey"), key);
    store.sync();
    RemoteSettings loaded;
    loaded.load();
    QCOMPARE(loaded.key, key);
    QVERIFY(loaded.viewKey.isEmpty());

    RemoteSettings same = settings;
    same.viewKey = same.key;
    service->apply(same);
    QVERIFY(service->webViewUrl().isEmpty());
    QVERIFY(same.ensureViewKey());
    QVERIFY(same.viewKey != same.key);
}

TESSARIN_CORE_TEST_MAIN(TestRemoteRoles)
#include "tst_remoteroles.moc"
