/*
 * Sends hand-written Host and Origin headers to the HTTP and WebSocket server, and calls
 * BrowserGuard's two checks directly. A `_data` function supplies the rows; Qt then runs the
 * function of the same name without the suffix once per row, with init() and cleanup() around it.
 * Rows with the marker PORT get the real port in the test body, as Qt calls the `_data` function
 * before init(). In the Origin and Host tests a refusal has two sides: the status (403 for a
 * foreign Origin, 421 for a foreign Host) and target->calls, the record of actions that got
 * through, which has to stay empty.
 */
#include "accessguard.h"
#include "browserguard.h"
#include "remotekeysfixture.h"

#include <QFile>
#include <QHostInfo>

namespace {

// Compared byte for byte with the header in pagesCannotBeFramed, so the order of the directives
// and the spaces between them count as well.
const QByteArray kPolicy = "default-src 'self'; connect-src 'self'; frame-ancestors 'none'";

} // namespace

// Requests a browser sends: other web pages (their Origin) and names that
// are not this computer's (the Host) are refused before any key is looked
// at and lock nobody out; the pages cannot be framed or given code of
// others, and their own files need no key.
class TestRemoteOrigins : public QObject, private RemoteKeysFixture
{
    Q_OBJECT

private slots:
    // Qt calls this before every data row, not once per function. The counts of target->calls
    // below rely on that: they expect a row to start from zero.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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
};

void TestRemoteOrigins::originDecides_data()
{
    QTest::addColumn<QByteArray>("origin"); // empty: none sent
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("served");

    // `PORT` stands for the port the server listens on.
    QTest::newRow("a controller: no Origin")
        << QByteArray() << QByteArray("127.0.0.1:PORT") << true;
    QTest::newRow("its own address")
        << QByteArray("http://127.0.0.1:PORT") << QByteArray("127.0.0.1:PORT") << true;
    // With no Host to compare with, the address and port that the request arrived at have to be
    // enough.
    QTest::newRow("its own address, no Host")
        << QByteArray("http://127.0.0.1:PORT") << QByteArray() << true;
    QTest::newRow("the Host it was sent to")
        << QByteArray("http://localhost:PORT") << QByteArray("localhost:PORT") << true;
    // Host names do not depend on case, so LOCALHOST in the Host and localhost in the Origin are
    // the same place.
    QTest::newRow("the Host it was sent to, in capitals")
        << QByteArray("http://localhost:PORT") << QByteArray("LOCALHOST:PORT") << true;
    QTest::newRow("another site") << QByteArray("http://example.com")
                                  << QByteArray("127.0.0.1:PORT") << false;
    // Port 1 is not the server's port. Another program on the same machine is another origin, even
    // though the address is equal.
    QTest::newRow("another port of this computer")
        << QByteArray("http://127.0.0.1:1") << QByteArray("127.0.0.1:PORT") << false;
    // The scheme is part of an origin, so equal address and port are not enough.
    QTest::newRow("this address over https")
        << QByteArray("https://127.0.0.1:PORT") << QByteArray("127.0.0.1:PORT") << false;
    // Browsers send the literal word null for a page without an origin of its own. It must not be
    // taken for a missing Origin, which is served.
    QTest::newRow("a sandboxed page")
        << QByteArray("null") << QByteArray("127.0.0.1:PORT") << false;
    // Both names lead to this machine, but the Origin has to agree with the Host or the address as
    // written; localhost is not looked up.
    QTest::newRow("localhost, sent to the address")
        << QByteArray("http://localhost:PORT") << QByteArray("127.0.0.1:PORT") << false;
    // An Origin ends after the port. This row fails if the check is loosened to "starts with the
    // server's address".
    QTest::newRow("its address with a path")
        << QByteArray("http://127.0.0.1:PORT/x") << QByteArray("127.0.0.1:PORT") << false;
}

// Judged before the key: the right key from another page is refused too.
void TestRemoteOrigins::originDecides()
{
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    QFETCH(bool, served);

    const QByteArray port = QByteArray::number(client->port);
    // All rows carry the control key, so a 403 can only come from the headers and not from a
    // missing power.
    QByteArray headers = "Authorization: Bearer " + settings.key.toUtf8() + "\r\n";
    // An empty column leaves the header out altogether; a header with an empty value would be a
    // different case.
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

void TestRemoteOrigins::otherPagesDoNotLockOut()
{
    // Far more wrong keys than lock an address out, from another page.
    for (int i = 0; i < 3 * AccessGuard::kMaxFailures; ++i) {
        // Every round has to give 403. If these requests were counted as failures, the answers
        // would turn to 429 once kMaxFailures was passed, and an outside page could lock out the
        // address of the browser that shows it.
        QCOMPARE(raw("POST", "/api/start?key=" + QByteArray(32, '0'),
                     "Host: 127.0.0.1\r\nOrigin: http://example.com\r\n")
                     .status,
                 403);
    }
    // A wrong key of its own is only wrong; the right one acts.
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    // The 401 above is the telling check, as a locked-out address would get 429 there. The right
    // key is served even during a lock-out, so this line shows just that normal use goes on.
    QCOMPARE(client->post("/api/start").status, 200);
}

void TestRemoteOrigins::otherPagesGetNoWebSocket()
{
    // Declared before the sockets that are given its address, so it is destroyed after them.
    QStringList received;
    // The control key is right here, so the Origin alone has to close the connection.
    auto foreign = openWebSocket(&received, settings.key, QStringLiteral("http://example.com"));
    // A spy counts only signals sent after it was made, so it has to stand before the wait that
    // runs the event loop.
    QSignalSpy closed(foreign.get(), &QWebSocket::disconnected);
    QTRY_VERIFY(!closed.isEmpty());
    QVERIFY(received.isEmpty());
    QCOMPARE(service->httpServer()->webSocketCount(), 0);

    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(client->port);
    auto page = openWebSocket(&received, settings.viewKey, own);
    // The list was checked to be empty above, so one entry means that the server's own page got
    // its first message, with no more than the view key.
    QTRY_COMPARE(received.size(), 1);
}

void TestRemoteOrigins::hostDecides_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");

    QTest::newRow("the address") << QByteArray("127.0.0.1:PORT") << 200;
    QTest::newRow("no Host") << QByteArray() << 200;
    // A literal address reaches its target without a DNS lookup, so no foreign name can hide
    // behind it. That is why the IPv6 form is accepted as well.
    QTest::newRow("IPv6 loopback") << QByteArray("[::1]:PORT") << 200;
    QTest::newRow("localhost") << QByteArray("localhost:PORT") << 200;
    // Taken from the machine the test runs on. The capitals check that the case of the name is
    // ignored.
    QTest::newRow("this computer's name")
        << QHostInfo::localHostName().toUpper().toUtf8() + ":PORT" << 200;
    // A page may come from a name whose DNS entry was later pointed at this computer. To the
    // browser its requests are then same-origin, so the Origin and the Host agree and only the
    // unfamiliar Host gives it away.
    QTest::newRow("a rebound name") << QByteArray("attacker.example:PORT") << 421;
    QTest::newRow("a rebound name without a port") << QByteArray("attacker.example") << 421;
    // The whole name has to match; a comparison of endings would let this one in.
    QTest::newRow("a name that ends in localhost") << QByteArray("evil-localhost:PORT") << 421;
    // The address is good, but a port that cannot be read spoils the whole header.
    QTest::newRow("a port that is no number") << QByteArray("127.0.0.1:http") << 421;
}

void TestRemoteOrigins::hostDecides()
{
    QFETCH(QByteArray, host);
    QFETCH(int, status);

    // The key has to be the first line: further down the headers are cut after the first line
    // break to get the same request without a key.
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
    // The two GET requests before do not act, so a served row has exactly one call, from the POST.
    QCOMPARE(target->calls.size(), status == 200 ? 1 : 0);
    // Drops the Authorization line: "Authorization: Bearer K\r\nHost: localhost:80\r\n" becomes
    // "Host: localhost:80\r\n". A page's file needs no key, so the Host decides alone; in the row
    // without a Host no header is left.
    QCOMPARE(raw("GET", "/web/index.js", headers.mid(headers.indexOf("\r\n") + 2)).status, status);
    if (status == 421) {
        for (int i = 0; i < 2 * AccessGuard::kMaxFailures; ++i)
            QCOMPARE(raw("GET", "/api/state?key=" + QByteArray(32, '0'), headers).status, 421);
        // 401 and not 429: the requests refused for their Host have not used up the allowed
        // failures.
        QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    }
}

void TestRemoteOrigins::knownHosts_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("known");

    // Browsers name a Host in their requests, so one without it is not from a web page.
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
    // Only the bare machine name is known. With a domain behind it, it is a name that DNS may lead
    // anywhere.
    QTest::newRow("the machine's name in a domain") << QByteArray("stage-pc.example") << false;
    QTest::newRow("a subdomain of localhost") << QByteArray("a.localhost") << false;
    // Without brackets the colons of the address cannot be told from the one before a port.
    QTest::newRow("IPv6 without brackets") << QByteArray("::1") << false;
    QTest::newRow("brackets around a name") << QByteArray("[localhost]") << false;
    QTest::newRow("unclosed bracket") << QByteArray("[::1:4870") << false;
    QTest::newRow("text after the bracket") << QByteArray("[::1]x") << false;
    // A colon promises a port, so nothing after it makes the header invalid, even behind a known
    // name.
    QTest::newRow("empty port") << QByteArray("localhost:") << false;
    // One above 65535, the largest port there is.
    QTest::newRow("port too large") << QByteArray("localhost:65536") << false;
    QTest::newRow("only a port") << QByteArray(":4870") << false;
}

void TestRemoteOrigins::knownHosts()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, known);
    // The machine name is passed in, so the rows do not depend on the computer. It is in mixed
    // case here, while the rows use stage-pc and STAGE-PC.
    QCOMPARE(BrowserGuard::isKnownHost(host, QStringLiteral("Stage-PC")), known);
}

void TestRemoteOrigins::ownOrigins_data()
{
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("own");

    const QString v4 = QStringLiteral("192.168.1.20");
    const QString mapped = QStringLiteral("::ffff:192.168.1.20");
    // A missing Origin passes before anything is compared: the Host "x" fits neither the address
    // nor the port.
    QTest::newRow("none") << QByteArray() << QByteArray("x") << v4 << true;
    QTest::newRow("the address") << QByteArray("http://192.168.1.20:4870") << QByteArray() << v4
                                 << true;
    QTest::newRow("the address, listening on all")
        << QByteArray("http://192.168.1.20:4870") << QByteArray() << mapped << true;
    QTest::newRow("IPv6 address") << QByteArray("http://[::1]:4870") << QByteArray()
                                  << QStringLiteral("::1") << true;
    QTest::newRow("the Host") << QByteArray("http://stage-pc:4870") << QByteArray("stage-pc:4870")
                              << v4 << true;
    // Browsers leave out port 80 for http. Both sides then mean port 80 and agree, although the
    // server itself is on 4870.
    QTest::newRow("the Host on port 80")
        << QByteArray("http://stage-pc") << QByteArray("stage-pc") << v4 << true;
    // Neither address nor port is the server's own. The agreement of Origin and Host is enough,
    // which keeps a forwarded port working.
    QTest::newRow("the Host, forwarded from another port")
        << QByteArray("http://10.0.0.1:8080") << QByteArray("10.0.0.1:8080") << v4 << true;
    // Addresses are compared by value and not as text: [0:0::1] and [::1] are the same.
    QTest::newRow("the Host's IPv6 written otherwise")
        << QByteArray("http://[::1]:4870") << QByteArray("[0:0::1]:4870") << v4 << true;
    QTest::newRow("the Host on another port")
        << QByteArray("http://stage-pc:4871") << QByteArray("stage-pc:4870") << v4 << false;
    QTest::newRow("the address, another port")
        << QByteArray("http://192.168.1.20:4871") << QByteArray() << v4 << false;
    // No port means 80, which is not 4870.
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

void TestRemoteOrigins::ownOrigins()
{
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    QFETCH(QString, local);
    QFETCH(bool, own);
    // The check is not told the machine's name, so it accepts a foreign name that stands in both
    // Origin and Host. Turning such a Host away is the work of isKnownHost, and neither check can
    // replace the other.
    QCOMPARE(BrowserGuard::isOwnOrigin(origin, host, QHostAddress(local), 4870), own);
}

void TestRemoteOrigins::pagesCannotBeFramed_data()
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
    // Error answers carry the headers too, not just the pages.
    QTest::newRow("an error") << QByteArray("/nothing") << 404;
}

void TestRemoteOrigins::pagesCannotBeFramed()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);

    // The row for /background expects 200, so the target needs an image to hand out.
    target->image = {QByteArray::fromHex("89504e470d0a1a0a"), QByteArrayLiteral("image/png")};
    const RawAnswer answer = raw(
        "GET", path, "Host: 127.0.0.1\r\nAuthorization: Bearer " + settings.key.toUtf8() + "\r\n");
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.header("Content-Security-Policy"), kPolicy);
    QCOMPARE(answer.header("X-Frame-Options"), QByteArray("DENY"));
}

void TestRemoteOrigins::pageFilesNeedNoKey_data()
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
    // 405 and not 401: for these files the method is judged without asking for a key.
    QTest::newRow("a page's file by POST")
        << QByteArray("POST") << QByteArray("/web/index.js") << 405 << json;
    // The pages themselves, and everything else, still need a key.
    QTest::newRow("a page under the files' folder")
        << QByteArray("GET") << QByteArray("/web/index.html") << 401 << json;
    // The files free of a key are known by their exact names; being under /web/ is not enough.
    QTest::newRow("another name there")
        << QByteArray("GET") << QByteArray("/web/x.js") << 401 << json;
    QTest::newRow("web view") << QByteArray("GET") << QByteArray("/") << 401 << json;
    QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/state") << 401 << json;
}

void TestRemoteOrigins::pageFilesNeedNoKey()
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
    // A leading colon makes it a Qt resource path: /web/index.js is read from :/web/index.js. The
    // address and the resource must therefore keep the same name.
    QFile resource(QStringLiteral(":") + QString::fromLatin1(path));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QVERIFY(answer.body == resource.readAll());
}

TESSARIN_CORE_TEST_MAIN(TestRemoteOrigins)
#include "tst_remoteorigins.moc"
