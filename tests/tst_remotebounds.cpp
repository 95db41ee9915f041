// What one remote client may cost the program: answers it leaves unread are
// bounded per connection (closed past 4 MiB at once, or when more than
// 256 KiB stays unsent for the stall time), a client that does not read has
// its further requests held back, and a query gives each parameter once, in
// plain text. Real sockets on 127.0.0.1, the server in this thread; where
// the shipped 10 s are checked, on a clock the test moves.

#include "boundedtcpserver.h"
#include "fakeremotetarget.h"
#include "localremote.h"
#include "rawpeer.h"
#include "rawsocket.h"
#include "remotehttpserver.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "sendguard.h"
#include "testsupportcore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

// The longest cue list there can be: 1,000 cues with every text at its
// longest, about 2.5 MB of JSON.
RemoteShow largestShow()
{
    RemoteShow show;
    show.loaded = true;
    show.title = QString(200, u'T');
    show.current = 0;
    for (int i = 0; i < 1000; ++i) {
        RemoteShow::Entry entry;
        entry.title = QString(200, u't');
        entry.speaker = QString(200, u's');
        entry.notes = QString(2000, u'n');
        entry.duration = 300;
        entry.onEnd = QStringLiteral("next");
        show.cues.append(entry);
    }
    return show;
}

// One whole answer (head and Content-Length body) from `socket`.
QByteArray readAnswer(QTcpSocket &socket, int ms = 5000)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            const qsizetype at = data.indexOf("Content-Length: ");
            const qsizetype length =
                at >= 0 && at < end ? data.mid(at + 16, data.indexOf("\r\n", at) - at - 16).toInt()
                                    : 0;
            if (data.size() >= end + 4 + length)
                break;
        }
        QTest::qWait(5);
    }
    return data;
}

QByteArray bodyOf(const QByteArray &answer)
{
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestRemoteBounds : public QObject, public LocalRemote
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showAskedOverAndOverIsClosed();
    void pipelinedShowClosesAtTheBound();
    void pipelinedRequestsWaitForTheReader();
    void answersCountTowardTheStall_data();
    void answersCountTowardTheStall();
    void stallIsDueWithoutTraffic();
    void queryGivesEachParameterOnce_data();
    void queryGivesEachParameterOnce();

private:
    QByteArray getShow() const
    {
        return "GET /api/show HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + "\r\n";
    }
    BoundedTcpServer *listener() const { return service->httpServer()->listeners().constFirst(); }
    // GET /api/state on a connection of its own.
    int stateStatus() const;
};

void TestRemoteBounds::init()
{
    start(this);
}

void TestRemoteBounds::cleanup()
{
    stop();
}

int TestRemoteBounds::stateStatus() const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return 0;
    socket.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + "\r\n");
    const QByteArray answer = readAnswer(socket);
    return answer.mid(9, 3).toInt();
}

// A client asking for the largest cue list again and again without reading
// gets one copy: the next would leave more than 4 MiB unread and closes it
// at once. The program builds the list twice, not a thousand times, and
// goes on serving everyone else.
void TestRemoteBounds::showAskedOverAndOverIsClosed()
{
    target->cueList = largestShow();
    RawPeer peer;
    QVERIFY(peer.connectTo(port));
    QVERIFY(peer.upgrade(key.toUtf8()));
    QWebSocket reader;
    reader.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2").arg(port).arg(key)));
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 2);

#ifndef __SANITIZE_ADDRESS__
    // The sanitizer's own bookkeeping would swamp the figure.
    const qint64 before = residentKiB();
#endif
    QByteArray asks;
    for (int i = 0; i < 1000; ++i)
        asks += RawPeer::textFrame(R"({"action":"show"})");
    QVERIFY(peer.sendAll(asks));
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 1);
    QVERIFY2(target->showRequests <= 2, qPrintable(QString::number(target->showRequests)));
#ifndef __SANITIZE_ADDRESS__
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < 50 * 1024, qPrintable(QString::number(grown)));
#endif
    QCOMPARE(stateStatus(), 200);
    QCOMPARE(reader.state(), QAbstractSocket::ConnectedState);
    QVERIFY(peer.readUntilClosed());
}

// Pipelined requests for the largest cue list on a connection that is not
// read: the first answer goes out, the second would take what waits past
// 4 MiB, and the connection closes then.
void TestRemoteBounds::pipelinedShowClosesAtTheBound()
{
    target->cueList = largestShow();
    RawPeer peer;
    QVERIFY(peer.connectTo(port));
    QByteArray requests;
    for (int i = 0; i < 20; ++i)
        requests += getShow();
    QVERIFY(peer.sendAll(requests));
    QTRY_COMPARE(listener()->openConnections(), 0);
    QVERIFY2(target->showRequests <= 2, qPrintable(QString::number(target->showRequests)));
    QCOMPARE(stateStatus(), 200);
    QVERIFY(peer.readUntilClosed());
    QVERIFY(peer.received.startsWith("HTTP/1.1 200"));
}

// Once the kernel takes no more of a client's answers, the server reads
// nothing more from it: what it sends from then on waits on its side, and
// the answers already given stay within the bound. Once it reads, the
// rest follows, every request in turn.
void TestRemoteBounds::pipelinedRequestsWaitForTheReader()
{
    service->httpServer()->setStallTimeout(3'600'000); // the stall is not what this shows
    target->cueList = largestShow();
    RawPeer peer;
    QVERIFY(peer.connectTo(port));
    const QByteArray start =
        "POST /api/start HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader() + "\r\n";
    const int count = 5000;
    QByteArray requests = getShow();
    for (int i = 0; i < count; ++i)
        requests += start;

    // Sent as fast as the kernel takes them, never reading: the answers
    // stop once the server's sending side is full.
    qsizetype sent = 0;
    auto sendFor = [&](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            sent += peer.sendSome(requests.mid(sent));
            QTest::qWait(10);
        }
    };
    sendFor(1000);
    const qsizetype held = sent;
    const qsizetype answered = target->calls.size();
    sendFor(500);
    QCOMPARE(target->calls.size(), answered);
    QCOMPARE(sent, held); // the client's own buffers are full
    QVERIFY2(answered < count / 2, qPrintable(QString::number(answered)));
    QCOMPARE(listener()->openConnections(), 1);

    QElapsedTimer timer;
    timer.start();
    while (target->calls.size() < count && timer.elapsed() < 30000) {
        sent += peer.sendSome(requests.mid(sent));
        QVERIFY(peer.readAvailable());
        peer.received.clear();
        QTest::qWait(1);
    }
    QCOMPARE(target->calls.size(), count);
    QCOMPARE(listener()->openConnections(), 1);
}

void TestRemoteBounds::answersCountTowardTheStall_data()
{
    QTest::addColumn<bool>("webSocket");
    QTest::addColumn<bool>("reads");

    QTest::newRow("WebSocket, not read") << true << false;
    QTest::newRow("HTTP, not read") << false << false;
    QTest::newRow("HTTP, read") << false << true;
}

// An answer left unread counts toward the stall rule as the states do:
// more than 256 KiB unsent for 10 s closes the connection, at 9.999 s it
// still has its place. A client that takes the answer stays. The server's
// clock is the test's.
void TestRemoteBounds::answersCountTowardTheStall()
{
    QFETCH(bool, webSocket);
    QFETCH(bool, reads);

    qint64 now = 0;
    service->httpServer()->setClock([&now] { return now; });
    target->cueList = largestShow();
    RawPeer peer;
    QVERIFY(peer.connectTo(port, reads ? 1 << 20 : 4096));
    if (webSocket) {
        QVERIFY(peer.upgrade(key.toUtf8()));
        QTRY_COMPARE(service->httpServer()->webSocketCount(), 1);
        QVERIFY(peer.sendAll(RawPeer::textFrame(R"({"action":"show"})")));
    } else {
        QVERIFY(peer.sendAll(getShow()));
    }
    QTRY_COMPARE(target->showRequests, 1);
    if (reads) {
        const QByteArray whole =
            QJsonDocument(target->cueList.toJson()).toJson(QJsonDocument::Compact);
        QElapsedTimer timer;
        timer.start();
        while (!peer.received.endsWith(whole) && timer.elapsed() < 5000) {
            QVERIFY(peer.readAvailable());
            QTest::qWait(1);
        }
        QVERIFY(peer.received.endsWith(whole));
    }
    // A look at the client: a state for the WebSocket, the guard's own
    // check for HTTP, where nothing else is sent.
    auto look = [&] {
        if (webSocket) {
            RemoteState state = target->current;
            state.seconds = int(now);
            target->setState(state);
        }
        const QList<SendGuard *> guards = service->httpServer()->findChildren<SendGuard *>();
        for (SendGuard *guard : guards)
            guard->closeIfStalled();
    };
    auto open = [&] {
        return webSocket ? service->httpServer()->webSocketCount() : listener()->openConnections();
    };
    now = 9'999;
    look();
    QCOMPARE(open(), 1);
    now = 10'000;
    look();
    QTRY_COMPARE(open(), reads ? 1 : 0);
    if (!reads)
        QVERIFY(peer.readUntilClosed());
}

// The rule needs no traffic to be applied: with nothing more sent, the
// guard looks again when the stall is due.
void TestRemoteBounds::stallIsDueWithoutTraffic()
{
    service->httpServer()->setStallTimeout(300);
    target->cueList = largestShow();
    RawPeer peer;
    QVERIFY(peer.connectTo(port));
    QVERIFY(peer.sendAll(getShow()));
    QTRY_COMPARE(target->showRequests, 1);
    QCOMPARE(listener()->openConnections(), 1);
    QTRY_COMPARE(listener()->openConnections(), 0);
    QVERIFY(peer.readUntilClosed());
}

void TestRemoteBounds::queryGivesEachParameterOnce_data()
{
    QTest::addColumn<QByteArray>("request"); // method and path
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result"); // the call made, or the error

    QTest::newRow("seconds once") << QByteArray("POST /api/set?seconds=5") << QByteArray() << 200
                                  << "set 5";
    QTest::newRow("a message with a space inside") << QByteArray("POST /api/message?text=Wrap%20up")
                                                   << QByteArray() << 200 << "message Wrap up";
    QTest::newRow("seconds twice") << QByteArray("POST /api/set?seconds=5&seconds=7")
                                   << QByteArray() << 400 << "the parameter seconds is given twice";
    QTest::newRow("on twice") << QByteArray("POST /api/blackout?on=1&on=0") << QByteArray() << 400
                              << "the parameter on is given twice";
    QTest::newRow("the same value twice")
        << QByteArray("POST /api/set?seconds=5&seconds=5") << QByteArray() << 400
        << "the parameter seconds is given twice";
    QTest::newRow("the key twice") << QByteArray("POST /api/start?key=a&key=b") << QByteArray()
                                   << 400 << "the parameter key is given twice";
    QTest::newRow("in the query and the body")
        << QByteArray("POST /api/set?seconds=5") << QByteArray(R"({"seconds":7})") << 400
        << "the parameter seconds is given twice";
    QTest::newRow("text in the query and as the body")
        << QByteArray("POST /api/message?text=Now") << QByteArray("Later") << 400
        << "the parameter text is given twice";
    QTest::newRow("twice on a read") << QByteArray("GET /api/state?a=1&a=2") << QByteArray() << 400
                                     << "the parameter a is given twice";
    QTest::newRow("a line break after the number")
        << QByteArray("POST /api/set?seconds=5%0A") << QByteArray() << 400
        << "the value of seconds contains a control character";
    QTest::newRow("a space before the number")
        << QByteArray("POST /api/set?seconds=%205") << QByteArray() << 400
        << "the value of seconds begins or ends with a space";
    QTest::newRow("a tab after the number")
        << QByteArray("POST /api/add?seconds=60%09") << QByteArray() << 400
        << "the value of seconds contains a control character";
    QTest::newRow("a space after a message")
        << QByteArray("POST /api/message?text=Wrap%20up%20") << QByteArray() << 400
        << "the value of text begins or ends with a space";
    QTest::newRow("a bell inside a message")
        << QByteArray("POST /api/message?text=Wrap%07up") << QByteArray() << 400
        << "the value of text contains a control character";
}

// Which of two values was meant is not for the server to guess, nor what a
// number with a line break after it is: the request is refused, naming the
// parameter, and nothing changes.
void TestRemoteBounds::queryGivesEachParameterOnce()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, result);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    QByteArray message = request + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + keyHeader();
    if (!body.isEmpty())
        message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(message + "\r\n" + body);
    const QByteArray answer = readAnswer(socket);
    QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status))),
             answer.constData());
    if (status == 200) {
        QCOMPARE(target->calls, QStringList{result});
        return;
    }
    QCOMPARE(QJsonDocument::fromJson(bodyOf(answer)).object().value("error").toString(), result);
    QVERIFY2(target->calls.isEmpty(), qPrintable(target->calls.join(u',')));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

TESSARIN_CORE_TEST_MAIN(TestRemoteBounds)
#include "tst_remotebounds.moc"
