// The remote server's time limits as the program ships them, on a clock the
// test moves: a connection's idle time, a request's deadline and the time a
// WebSocket client may stay behind. Nothing here waits for them to pass.

#include "boundedtcpserver.h"
#include "connectionguard.h"
#include "fakeremotetarget.h"
#include "localremote.h"
#include "rawsocket.h"
#include "remotehttpserver.h"
#include "remoteservice.h"
#include "testsupportcore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

class TestRemoteTimeLimits : public QObject, public LocalRemote
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineBreaksDoNotHoldAConnection();
    void requestDeadline_data();
    void requestDeadline();
    void stalledClientIsClosedAfterTenSeconds();
    void caughtUpClientGetsFreshTime();

private:
    QTcpSocket *serverSide(const QTcpSocket &client) const;
    void changeState(int changes);
    int webSockets() const { return service->httpServer()->webSocketCount(); }

    // The time the server's limits read; only the test moves it.
    qint64 now = 0;
    int stateNumber = 0;
};

namespace {

// Writes `bytes` and returns once the server's side has read them: its
// guard runs first among the readers.
void deliver(QTcpSocket &client, QTcpSocket *server, const QByteArray &bytes)
{
    QSignalSpy read(server, &QTcpSocket::readyRead);
    client.write(bytes);
    QTRY_VERIFY(read.count() > 0);
}

// Runs the guard's time check as its timer would; a guard already gone
// with its connection has nothing to check.
void checkTime(const QPointer<ConnectionGuard> &guard)
{
    if (guard)
        guard->checkTime();
}

// Neither closed nor refused and on its way out.
bool isServed(const QPointer<QTcpSocket> &server)
{
    return server && server->state() == QAbstractSocket::ConnectedState &&
           !ConnectionGuard::isEnding(server);
}

// The text of the newest state a silent client has received.
QString newestText(const SilentClient &client)
{
    const QList<QByteArray> messages = client.messages();
    if (messages.isEmpty())
        return QString();
    return QJsonDocument::fromJson(messages.constLast())
        .object()
        .value(QStringLiteral("state"))
        .toObject()
        .value(QStringLiteral("text"))
        .toString();
}

// Reads until the client holds the newest state, so nothing waits for it.
bool catchUp(SilentClient &client, const QString &newest)
{
    QElapsedTimer timer;
    timer.start();
    while (newestText(client) != newest && timer.elapsed() < 10000) {
        if (!client.readAvailable())
            return false;
        QTest::qWait(2);
    }
    return newestText(client) == newest;
}

} // namespace

void TestRemoteTimeLimits::init()
{
    now = 0;
    stateNumber = 0;
    start(this);
    service->httpServer()->setClock([this] { return now; });
}

void TestRemoteTimeLimits::cleanup()
{
    stop();
}

// The server's end of `client`'s connection, once the server took it.
QTcpSocket *TestRemoteTimeLimits::serverSide(const QTcpSocket &client) const
{
    QTcpSocket *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (BoundedTcpServer *listener : service->httpServer()->listeners()) {
                const auto sockets = listener->findChildren<QTcpSocket *>();
                for (QTcpSocket *socket : sockets) {
                    if (socket->peerPort() == client.localPort() && ConnectionGuard::of(socket))
                        found = socket;
                }
            }
            return found != nullptr;
        },
        2000);
    return found;
}

// Each change a new state, so each is broadcast.
void TestRemoteTimeLimits::changeState(int changes)
{
    RemoteState state = target->current;
    // Each state about 2 KB: thousands of them fill any kernel buffer.
    state.message = QString(2000, QLatin1Char('m'));
    for (int i = 0; i < changes; ++i) {
        state.seconds = stateNumber;
        state.text = QString::number(stateNumber++);
        target->setState(state);
        if (i % 200 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// After an answer, a connection that sends only line breaks is closed 30 s
// after the answer: line breaks begin no request and do not count as use.
void TestRemoteTimeLimits::lineBreaksDoNotHoldAConnection()
{
    const std::unique_ptr<QTcpSocket> client = connectRaw();
    const QPointer<QTcpSocket> server = serverSide(*client);
    QVERIFY(server);
    const QPointer<ConnectionGuard> guard = ConnectionGuard::of(server);

    now = 1'000;
    client->write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + "\r\n");
    QVERIFY(readAnswers(*client, 1).startsWith("HTTP/1.1 200"));

    for (const qint64 at : {11'000, 21'000, 30'999}) {
        now = at;
        deliver(*client, server, "\r\n\r\n");
        checkTime(guard);
        QVERIFY2(isServed(server), qPrintable(QString::number(at)));
    }
    now = 31'000;
    checkTime(guard);
    QVERIFY(!isServed(server));
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
}

void TestRemoteTimeLimits::requestDeadline_data()
{
    // Sent at 0 s; "{head}" stands for the Host and key lines.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("begin"); // sent at 1 s: the request's first byte
    QTest::addColumn<int>("answered");     // complete answers before the 408

    const QByteArray line("GET /api/state HTTP/1.1\r\n");
    QTest::newRow("on a new connection") << QByteArray() << line << 0;
    QTest::newRow("after line breaks") << QByteArray("\r\n\r\n") << line << 0;
    QTest::newRow("after an answered request") << QByteArray(line + "{head}\r\n") << line << 1;
    // The request before it ends in the same read the next one begins in.
    QTest::newRow("begun as the one before ended")
        << QByteArray(line + "{head}") << QByteArray("\r\n" + line) << 1;
}

// A request must be complete 10 s after its first byte, however its bytes
// trickle in; its deadline starts at its own first byte.
void TestRemoteTimeLimits::requestDeadline()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, begin);
    QFETCH(int, answered);

    before.replace("{head}", QByteArray("Host: 127.0.0.1\r\n" + keyHeader()));

    const std::unique_ptr<QTcpSocket> client = connectRaw();
    const QPointer<QTcpSocket> server = serverSide(*client);
    QVERIFY(server);
    const QPointer<ConnectionGuard> guard = ConnectionGuard::of(server);
    if (!before.isEmpty())
        deliver(*client, server, before);
    now = 1'000;
    deliver(*client, server, begin);
    now = 6'000;
    deliver(*client, server, "Host: 127.0.0.1\r\n");

    now = 10'999;
    checkTime(guard);
    QVERIFY(isServed(server));
    now = 11'000;
    checkTime(guard);
    const QByteArray received = readUntilClosed(*client);
    QCOMPARE(received.count("HTTP/1.1 200"), answered);
    const qsizetype refused = received.indexOf("HTTP/1.1 408");
    QVERIFY2(refused >= 0, received.constData());
    QVERIFY(received.indexOf("request not complete within 10 s", refused) > refused);
    QCOMPARE(client->state(), QAbstractSocket::UnconnectedState);
}

// A client that has not read for 10 s, with more than 256 KiB waiting for
// it all along, is closed; at 9.999 s it still has its place.
void TestRemoteTimeLimits::stalledClientIsClosedAfterTenSeconds()
{
    SilentClient silent;
    QVERIFY(silent.open(port, key.toUtf8(), 128 * 1024));
    QTRY_COMPARE(webSockets(), 1);

    changeState(8000); // megabytes of states: far more than the bound waits
    now = 9'999;
    changeState(1);
    QCOMPARE(webSockets(), 1);
    now = 10'000;
    changeState(1);
    QTRY_COMPARE(webSockets(), 0);
    QTRY_VERIFY(!silent.readAvailable());
}

// A client that fell behind, caught up and fell behind again is timed from
// the second time: the first time's 10 s do not count against it.
void TestRemoteTimeLimits::caughtUpClientGetsFreshTime()
{
    SilentClient silent;
    QVERIFY(silent.open(port, key.toUtf8(), 128 * 1024));
    QTRY_COMPARE(webSockets(), 1);

    changeState(8000);
    now = 5'000;
    QVERIFY(catchUp(silent, QString::number(stateNumber - 1)));
    changeState(1); // seen with nothing waiting
    QVERIFY(catchUp(silent, QString::number(stateNumber - 1)));

    now = 8'000;
    changeState(8000);
    for (const qint64 at : {10'000, 17'999}) {
        now = at;
        changeState(1);
        QVERIFY2(webSockets() == 1, qPrintable(QString::number(at)));
    }
    now = 18'000;
    changeState(1);
    QTRY_COMPARE(webSockets(), 0);
}

TESSARIN_CORE_TEST_MAIN(TestRemoteTimeLimits)
#include "tst_remotetimelimits.moc"
