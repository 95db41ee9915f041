// The remote server under abuse, at the byte level: malformed framing,
// slow requests, long keep-alive connections, HTTP/1.0 clients, clients
// that never read, handshakes arriving all at once.

#include "boundedtcpserver.h"
#include "fakeremotetarget.h"
#include "localremote.h"
#include "rawsocket.h"
#include "remotehttpserver.h"
#include "remoteservice.h"
#include "testsupportcore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <vector>

class TestRemoteLimits : public QObject, public LocalRemote
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void framingDecidesTheAnswer_data();
    void framingDecidesTheAnswer();
    void authorizationSchemeIgnoresCase_data();
    void authorizationSchemeIgnoresCase();
    void answersFollowTheRequestsVersion_data();
    void answersFollowTheRequestsVersion();
    void keepAliveCountsEachRequestAnew();
    void sizeLimitIsExact_data();
    void sizeLimitIsExact();
    void tricklingClientsAreCutOff();

    void silentClientsStayBounded();
    void stalledClientIsClosed();
    void simultaneousHandshakesKeepTheLimit();

private:
    void storm(int changes);
};

void TestRemoteLimits::init()
{
    start(this);
}

void TestRemoteLimits::cleanup()
{
    stop();
}

void TestRemoteLimits::framingDecidesTheAnswer_data()
{
    QTest::addColumn<QByteArray>("headers"); // after the request line and the key
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QByteArray chunked("Transfer-Encoding: chunked\r\n");
    QTest::newRow("by length") << QByteArray("Content-Length: 11\r\n") << QByteArray("hello world")
                               << 200;
    QTest::newRow("the same length twice")
        << QByteArray("Content-Length: 11\r\nContent-Length: 11\r\n") << QByteArray("hello world")
        << 200;
    QTest::newRow("chunked") << chunked << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
                             << 200;
    QTest::newRow("two different lengths")
        << QByteArray("Content-Length: 5\r\nContent-Length: 7\r\n") << QByteArray("hello, w")
        << 400;
    QTest::newRow("negative length") << QByteArray("Content-Length: -5\r\n") << QByteArray() << 400;
    QTest::newRow("words for a length")
        << QByteArray("Content-Length: five\r\n") << QByteArray() << 400;
    QTest::newRow("length and chunked") << QByteArray("Content-Length: 5\r\n") + chunked
                                        << QByteArray("5\r\nhello\r\n0\r\n\r\n") << 400;
    QTest::newRow("chunk longer than its size")
        << chunked << QByteArray("2\r\nhello world\r\n0\r\n\r\n") << 400;
    QTest::newRow("bad chunk-size line")
        << chunked << QByteArray("x5\r\nhello\r\n0\r\n\r\n") << 400;
    QTest::newRow("gzip coding") << QByteArray("Transfer-Encoding: gzip\r\n") << QByteArray("hello")
                                 << 400;
    QTest::newRow("length of 18 digits")
        << QByteArray("Content-Length: 000000000000000011\r\n") << QByteArray("hello world") << 200;
    QTest::newRow("length of 19 digits") << QByteArray("Content-Length: 0000000000000000011\r\n")
                                         << QByteArray("hello world") << 400;
    QTest::newRow("length of 19 digits past 64 bits")
        << QByteArray("Content-Length: 9999999999999999999\r\n") << QByteArray("hello world")
        << 400;
    QTest::newRow("chunked, then gzip") << QByteArray("Transfer-Encoding: chunked, gzip\r\n")
                                        << QByteArray("5\r\nhello\r\n0\r\n\r\n") << 400;
    QTest::newRow("chunked twice") << QByteArray("Transfer-Encoding: chunked, chunked\r\n")
                                   << QByteArray("5\r\nhello\r\n0\r\n\r\n") << 400;
    QTest::newRow("smuggled after a chunked body")
        << chunked << QByteArray("5\r\nhello\r\n0\r\nPOST /api/start HTTP/1.1\r\n\r\n") << 400;
}

// A well-framed body runs and the connection stays; an ambiguous one is
// refused with 400 before anything runs, and the connection closes: what
// follows it (here a START) would otherwise be read as a request of its own.
void TestRemoteLimits::framingDecidesTheAnswer()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const std::unique_ptr<QTcpSocket> socket = connectRaw();
    const QByteArray message =
        "POST /api/message HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + headers + "\r\n" + body;
    if (status == 200) {
        socket->write(message);
        const QByteArray answer = readAnswers(*socket, 1);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        QCOMPARE(target->calls, QStringList{QStringLiteral("message hello world")});
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        return;
    }
    socket->write(message + "POST /api/start HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() +
                  "\r\n");
    const QByteArray answer = readUntilClosed(*socket);
    QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.constData());
    QVERIFY(answer.contains("Connection: close"));
    QVERIFY(answer.contains("application/json"));
    QCOMPARE(answer.count("HTTP/1.1"), 1);
    QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(target->calls.isEmpty(), qPrintable(target->calls.join(u',')));
}

void TestRemoteLimits::authorizationSchemeIgnoresCase_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<int>("status");

    QTest::newRow("Bearer") << QByteArray("Bearer") << 200;
    QTest::newRow("bearer") << QByteArray("bearer") << 200;
    QTest::newRow("BEARER") << QByteArray("BEARER") << 200;
    QTest::newRow("Basic") << QByteArray("Basic") << 401;
}

void TestRemoteLimits::authorizationSchemeIgnoresCase()
{
    QFETCH(QByteArray, scheme);
    QFETCH(int, status);

    const std::unique_ptr<QTcpSocket> socket = connectRaw();
    socket->write("POST /api/start HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + scheme + ' ' +
                  key.toUtf8() + "\r\n\r\n");
    const QByteArray answer = readAnswers(*socket, 1);
    QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status))),
             answer.constData());
    QCOMPARE(target->calls.size(), status == 200 ? 1 : 0);
}

void TestRemoteLimits::answersFollowTheRequestsVersion_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << false;
    QTest::newRow("HTTP/1.0 keep-alive")
        << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive\r\n") << true;
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << true;
    QTest::newRow("HTTP/1.1 close")
        << QByteArray("HTTP/1.1") << QByteArray("Connection: close\r\n") << false;
}

// An HTTP/1.0 client without keep-alive learns the answer is complete when
// the connection closes; one that asked to keep it is told it stays.
void TestRemoteLimits::answersFollowTheRequestsVersion()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, connection);
    QFETCH(bool, staysOpen);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray request =
        "GET /api/state " + version + "\r\n" + keyHeader() + connection + "\r\n";
    socket.write(request);
    const QByteArray answer = staysOpen ? readAnswers(socket, 1) : readUntilClosed(socket, 2000);
    const QByteArray ok = version + " 200";
    QVERIFY2(answer.startsWith(ok), answer.constData());
    QCOMPARE(answer.contains("Connection: close"), !staysOpen);
    QCOMPARE(socket.state() == QAbstractSocket::ConnectedState, staysOpen);
    if (staysOpen) {
        socket.write(request);
        QVERIFY(readAnswers(socket, 1).startsWith(ok));
    }
}

// The size limit is per request: a controller that keeps one connection for
// the whole show sends far more than 64 KiB over it.
void TestRemoteLimits::keepAliveCountsEachRequestAnew()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray body(200, 'x');
    const QByteArray request = "POST /api/message HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() +
                               "Content-Length: 200\r\n\r\n" + body;
    const int count = 500;
    QVERIFY(count * request.size() > 2 * BoundedTcpServer::kMaxRequestBytes);
    for (int i = 0; i < count; ++i) {
        socket.write(request);
        const QByteArray answer = readAnswers(socket, 1);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), qPrintable(QString::number(i)));
    }
    QCOMPARE(target->calls.size(), count);
}

void TestRemoteLimits::sizeLimitIsExact_data()
{
    QTest::addColumn<int>("size");  // of the whole request, head and body
    QTest::addColumn<int>("split"); // bytes written first, the rest after the server read them
    QTest::addColumn<int>("status");

    const int limit = 64 * 1024;
    QTest::newRow("64 KiB at once") << limit << 0 << 200;
    QTest::newRow("64 KiB in two parts") << limit << limit - 100 << 200;
    QTest::newRow("one byte more at once") << limit + 1 << 0 << 413;
    QTest::newRow("one byte more, the last byte alone") << limit + 1 << limit << 413;
    QTest::newRow("one byte more, the last 100 bytes alone") << limit + 1 << limit - 99 << 413;
}

// A request of up to 64 KiB is served however it arrives; one byte more is
// refused, even when its last bytes arrive together with the ones before.
void TestRemoteLimits::sizeLimitIsExact()
{
    QFETCH(int, size);
    QFETCH(int, split);
    QFETCH(int, status);

    QByteArray head = "POST /api/start HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() +
                      "Content-Length: 000000\r\n\r\n";
    const QByteArray length = QByteArray::number(size - head.size()).rightJustified(6, '0');
    head.replace("000000", length);
    const QByteArray request = head + QByteArray(size - head.size(), 'x');
    QCOMPARE(request.size(), size);

    const std::unique_ptr<QTcpSocket> socket = connectRaw();
    if (split > 0) {
        socket->write(request.first(split));
        QVERIFY(socket->waitForBytesWritten(2000));
        QTest::qWait(50);
    }
    socket->write(request.sliced(split));
    const QByteArray answer = status == 200 ? readAnswers(*socket, 1) : readUntilClosed(*socket);
    const QByteArray expected = "HTTP/1.1 " + QByteArray::number(status);
    QVERIFY2(answer.startsWith(expected), answer.left(200).constData());
    QCOMPARE(target->calls.size(), status == 200 ? 1 : 0);
}

// Clients that send a byte now and then hold their place only until their
// request's deadline; an honest client is served by then, and at once after.
void TestRemoteLimits::tricklingClientsAreCutOff()
{
    const int deadlineMs = 600;
    for (BoundedTcpServer *listener : service->httpServer()->listeners())
        listener->setRequestDeadline(deadlineMs);

    std::vector<std::unique_ptr<QTcpSocket>> trickling;
    for (int i = 0; i < BoundedTcpServer::kMaxConnections; ++i) {
        trickling.push_back(std::make_unique<QTcpSocket>());
        trickling.back()->connectToHost(QHostAddress::LocalHost, port);
        QTRY_COMPARE(trickling.back()->state(), QAbstractSocket::ConnectedState);
    }
    const QByteArray slowRequest = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader();
    int sent = 0;
    QTimer drip;
    drip.setInterval(50);
    connect(&drip, &QTimer::timeout, this, [&] {
        for (auto &socket : trickling) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(slowRequest.mid(sent % slowRequest.size(), 1));
        }
        ++sent;
    });
    drip.start();
    QTRY_COMPARE(service->httpServer()->listeners().constFirst()->openConnections(),
                 BoundedTcpServer::kMaxConnections);

    QElapsedTimer waited;
    waited.start();
    QByteArray answer;
    while (!answer.startsWith("HTTP/1.1 200") && waited.elapsed() < 5000) {
        QTcpSocket honest;
        honest.connectToHost(QHostAddress::LocalHost, port);
        if (!honest.waitForConnected(1000))
            continue;
        honest.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + "\r\n");
        answer = readAnswers(honest, 1, 1000);
    }
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY2(waited.elapsed() < deadlineMs + 1500, qPrintable(QString::number(waited.elapsed())));
    for (auto &socket : trickling) {
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(socket->readAll().startsWith("HTTP/1.1 408"));
    }

    // And at once from then on.
    QTcpSocket next;
    next.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(next.waitForConnected(1000));
    next.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + "\r\n");
    QVERIFY(readAnswers(next, 1, 1000).startsWith("HTTP/1.1 200"));
}

// Changes as fast as a script can send them, each a new state.
void TestRemoteLimits::storm(int changes)
{
    RemoteState state = target->current;
    state.message = QString(400, QLatin1Char('m'));
    for (int i = 0; i < changes; ++i) {
        state.seconds = i;
        state.text = QString::number(i);
        target->setState(state);
        if (i % 200 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// A state message carries the whole state, so a client that does not read
// holds at most one unsent state: memory stays flat, the newest state goes
// out once it reads again, and a client that reads hears every change.
void TestRemoteLimits::silentClientsStayBounded()
{
    std::vector<std::unique_ptr<SilentClient>> silent;
    for (int i = 0; i < 8; ++i) {
        silent.push_back(std::make_unique<SilentClient>());
        QVERIFY(silent.back()->open(port, key.toUtf8()));
    }
    // Only the newest message is kept: this process's memory is measured.
    QString heard;
    int heardCount = 0;
    QWebSocket reader;
    connect(&reader, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
        heard = text;
        ++heardCount;
    });
    reader.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2").arg(port).arg(key)));
    QTRY_COMPARE(heardCount, 1);
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 9);

    // Closing stalled clients is checked on its own below; here they stay.
    service->httpServer()->setStallTimeout(3'600'000);
#ifndef __SANITIZE_ADDRESS__
    const int changes = 30000;
#else
    const int changes = 5000; // memory is not measured there, order is
#endif
    const qint64 before = residentKiB();
    storm(changes);
    const qint64 grown = residentKiB() - before;
#ifndef __SANITIZE_ADDRESS__
    // Without the bound, the eight queues would hold about 100 MB here.
    QVERIFY2(grown < 5 * 1024, qPrintable(QString::number(grown)));
#else
    Q_UNUSED(grown);
#endif

    // The reader hears the newest state.
    const QString newest = QString::number(changes - 1);
    QTRY_VERIFY(QJsonDocument::fromJson(heard.toUtf8())
                    .object()
                    .value(QStringLiteral("state"))
                    .toObject()
                    .value(QStringLiteral("text"))
                    .toString() == newest);

    // A silent client that reads again ends with the newest state too,
    // having skipped the outdated ones in between.
    SilentClient &late = *silent.front();
    QElapsedTimer timer;
    timer.start();
    auto lastText = [&late] {
        const QList<QByteArray> messages = late.messages();
        return messages.isEmpty() ? QString()
                                  : QJsonDocument::fromJson(messages.constLast())
                                        .object()
                                        .value(QStringLiteral("state"))
                                        .toObject()
                                        .value(QStringLiteral("text"))
                                        .toString();
    };
    while (lastText() != newest && timer.elapsed() < 10000) {
        QVERIFY(late.readAvailable());
        QTest::qWait(2);
    }
    QCOMPARE(lastText(), newest);
    QVERIFY(late.messages().size() < changes);
}

// A client whose unsent data stays high beyond the stall time is closed;
// the others stay.
void TestRemoteLimits::stalledClientIsClosed()
{
    SilentClient silent;
    QVERIFY(silent.open(port, key.toUtf8()));
    QWebSocket reader;
    reader.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2").arg(port).arg(key)));
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 2);

    storm(8000); // about 8 MB: fills the silent client's buffers far beyond the bound
    // The stall time is shortened only now: during the storm the reader in
    // this same thread falls behind too, for as long as the storm lasts.
    service->httpServer()->setStallTimeout(300);
    QTest::qWait(400);
    storm(10);
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 1);
    QCOMPARE(reader.state(), QAbstractSocket::ConnectedState);
    // The closed one finds the end once it reads.
    QTRY_VERIFY(!silent.readAvailable());
}

// Handshakes arriving together on top of connected clients never take the
// count past the limit, and every place is filled.
void TestRemoteLimits::simultaneousHandshakesKeepTheLimit()
{
    const int limit = 20;
    service->httpServer()->setWebSocketLimit(limit);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2").arg(port).arg(key));
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < limit - 5; ++i) {
        clients.push_back(std::make_unique<QWebSocket>());
        clients.back()->open(url);
    }
    QTRY_COMPARE(service->httpServer()->webSocketCount(), limit - 5);

    int most = 0;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this,
            [&] { most = std::max(most, service->httpServer()->webSocketCount()); });
    watch.start();
    for (int i = 0; i < 60; ++i) {
        clients.push_back(std::make_unique<QWebSocket>());
        clients.back()->open(url);
    }
    QTRY_COMPARE(service->httpServer()->handshakesInProgress(), 0);
    QTest::qWait(200);
    QCOMPARE(service->httpServer()->webSocketCount(), limit);
    QVERIFY2(most <= limit, qPrintable(QString::number(most)));
    const auto connected = std::count_if(clients.cbegin(), clients.cend(), [](const auto &c) {
        return c->state() == QAbstractSocket::ConnectedState;
    });
    QCOMPARE(int(connected), limit);
}

TESSARIN_CORE_TEST_MAIN(TestRemoteLimits)
#include "tst_remotelimits.moc"
