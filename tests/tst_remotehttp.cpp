/*
 * Drives the remote server over real loopback sockets and checks both what the client gets back
 * and what reaches the program behind it. That program is a fake target that writes down each call
 * as a string, so a test sends a request and then compares the reply with the status, JSON or
 * bytes it expects and the recorded calls with a list. Before each test function and each data row
 * a new target, service and client are built, in that order, because the client needs the port the
 * service has opened. Client and server share one thread, so the server only makes progress while
 * the event loop runs; this is why the tests wait with QTRY macros or pump events by hand. Tests
 * of limits and broken requests write raw bytes to a socket instead of using the client.
 */
#include "accessguard.h"
#include "boundedtcpserver.h"
#include "fakeremotetarget.h"
#include "rawsocket.h"
#include "remoteclient.h"
#include "remotehttpserver.h"
#include "remoteservice.h"
#include "testsupportcore.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QWebSocket>

#include <memory>

// The HTTP API, the WebSocket stream and the server's limits, over a fake
// target, with real clients on 127.0.0.1.
class TestRemoteHttp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two around every test function and, where a _data function exists,
    // around every row. A row therefore starts with an empty call record and a newly started
    // service, and nothing carries over from the row before.
    void init();
    void cleanup();

    void actionReachesTarget_data();
    void actionReachesTarget();
    void stateAnswersAsJson();
    void showAnswersCueList();
    void messagesAnswerTheList_data();
    void messagesAnswerTheList();
    void cueActionsOverHttp();
    void reportAnswersJsonOrCsv_data();
    void reportAnswersJsonOrCsv();
    void badRequestChangesNothing_data();
    void badRequestChangesNothing();
    void wrongKeysAreBraked();
    void guardCountsWithinItsWindow();

    void servesPageAndBackground();

    void oversizedRequestIsRefused();
    void connectionsAreLimited();
    void idleAndSlowClientsAreClosed();

    void webSocketFollowsState();
    void webSocketCarriesEveryLength_data();
    void webSocketCarriesEveryLength();
    void webSocketRunsActions();
    void webSocketRefusesBadInput();
    void webSocketNeedsKey();
    void brokenHandshakeIsClosed();
    void webSocketsAreLimited();

    void serviceReportsStatus();
    void busyPortIsReported();

private:
    // Returns at once, before the connection stands; the caller waits for the first message or a
    // signal. The list is written through a plain pointer, so it must outlive the socket: declare
    // it before the socket, and it is destroyed after it.
    std::unique_ptr<QWebSocket> openWebSocket(QStringList *received, const QString &key);

    // Made anew by init() and deleted by cleanup(). The first two also have the test object as
    // parent; deleting a QObject takes it off its parent's list, so they are not freed twice. The
    // client gets no parent, so the delete in cleanup() is what frees it.
    FakeRemoteTarget *target = nullptr;
    RemoteService *service = nullptr;
    RemoteClient *client = nullptr;
    // The settings the service was started with, including both keys. Tests that apply other
    // settings change a copy, so this one still shows what init() used.
    RemoteSettings settings;
};

// Starts the service on a system-chosen port and points the client at it. The 300 seconds and
// "05:00" are the state that later tests read back.
void TestRemoteHttp::init()
{
    target = new FakeRemoteTarget(this);
    target->current.seconds = 300;
    target->current.text = QStringLiteral("05:00");
    service = new RemoteService(target, this);
    settings = RemoteSettings();
    settings.enabled = true;
    settings.port = 0; // a free port, the same on both loopback addresses
    // The two keys have different uses: the client signs its requests with this one, which
    // controls, while the view key is the one put into the web view's link. They must exist before
    // apply(), since the service stays closed when the access key is empty.
    settings.ensureKey();
    settings.ensureViewKey();
    service->apply(settings);
    // QVERIFY leaves the function when it fails, so constFirst() below is not reached with an
    // empty list, which would assert.
    QVERIFY(!service->httpPorts().isEmpty());
    client = new RemoteClient;
    client->port = service->httpPorts().constFirst();
    client->key = settings.key;
}

// The service was given a pointer to the target, so it goes first and the target last. The other
// way round the service would, for a moment, hold a pointer to a deleted object.
void TestRemoteHttp::cleanup()
{
    delete client;
    delete service;
    delete target;
}

// Each row is one POST and the call it must cause. The last column holds what the fake records,
// with "|" between calls when one request causes several; the auth column holds the client's enum
// as an int, which the test casts back.
void TestRemoteHttp::actionReachesTarget_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("call");

    const int bearer = int(RemoteClient::Auth::Bearer);
    const int query = int(RemoteClient::Auth::Query);
    QTest::newRow("start") << "/api/start"
                           << "" << QByteArray() << bearer << "start";
    QTest::newRow("start, key in query") << "/api/start"
                                         << "" << QByteArray() << query << "start";
    QTest::newRow("pause") << "/api/pause"
                           << "" << QByteArray() << bearer << "pause";
    QTest::newRow("toggle") << "/api/toggle"
                            << "" << QByteArray() << bearer << "toggle";
    QTest::newRow("reset") << "/api/reset"
                           << "" << QByteArray() << bearer << "reset";
    QTest::newRow("set") << "/api/set"
                         << "seconds=90" << QByteArray() << query << "set 90";
    // The same action and number as the row before, given as a JSON body instead of a query; both
    // forms must end in the same call.
    QTest::newRow("set from a JSON body")
        << "/api/set"
        << "" << QByteArray(R"({"seconds":90})") << bearer << "set 90";
    QTest::newRow("add negative") << "/api/add"
                                  << "seconds=-60" << QByteArray() << bearer << "add -60";
    QTest::newRow("preset") << "/api/preset"
                            << "index=2" << QByteArray() << bearer << "preset 2";
    // The two leading spaces, the trailing space and the newline must go, while the spaces inside
    // and the three-byte UTF-8 dash must stay.
    QTest::newRow("message body trimmed")
        << "/api/message"
        << "" << QByteArray("  Wrap up \xe2\x80\x94 now \n") << bearer
        << QString::fromUtf8("message Wrap up \xe2\x80\x94 now");
    QTest::newRow("message in query")
        << "/api/message"
        << "text=Five%20minutes" << QByteArray() << bearer << "message Five minutes";
    QTest::newRow("message clear") << "/api/message/clear"
                                   << "" << QByteArray() << bearer << "message/clear";
    // With an index in place of a text, the request picks an entry from the list of ready-made
    // messages and is recorded as a different call. The next row uses index 0, so counting starts
    // at zero.
    QTest::newRow("ready-made message") << "/api/message"
                                        << "index=2" << QByteArray() << bearer << "message/ready 2";
    // One request, two calls: the message must be set before it is flashed, and the comparison
    // checks that order too.
    QTest::newRow("ready-made message flashed")
        << "/api/message"
        << "index=0&flash=1" << QByteArray() << bearer << "message/ready 0|message/flash";
    QTest::newRow("message body flashed")
        << "/api/message"
        << "flash=1" << QByteArray("Now") << bearer << "message Now|message/flash";
    QTest::newRow("message flash") << "/api/message/flash"
                                   << "" << QByteArray() << bearer << "message/flash";
    // The mode travels as a word but reaches the target as a number, recorded here as 1.
    QTest::newRow("view clock") << "/api/view"
                                << "mode=clock" << QByteArray() << bearer << "view 1";
    QTest::newRow("output show") << "/api/output/show"
                                 << "" << QByteArray() << bearer << "output/show";
    QTest::newRow("output hide") << "/api/output/hide"
                                 << "" << QByteArray() << bearer << "output/hide";
    QTest::newRow("count up") << "/api/count"
                              << "direction=up" << QByteArray() << bearer << "count up";
    // The fake's clock stands at 19:00:00.
    QTest::newRow("set until a time of day")
        << "/api/set"
        << "until=19:30" << QByteArray() << query << "count down from 1800";
    // %3A is an escaped colon, so this is 19:30:15. From 19:00:00 that is 30 * 60 + 15 = 1815
    // seconds.
    QTest::newRow("set until, escaped colons")
        << "/api/set"
        << "until=19%3A30%3A15" << QByteArray() << bearer << "count down from 1815";
    // 18:00 has already passed at 19:00, so the next one is tomorrow's: 23 hours, or 82800
    // seconds. A plain subtraction would give -3600.
    QTest::newRow("set until from a JSON body")
        << "/api/set"
        << "" << QByteArray(R"({"until":"18:00"})") << bearer << "count down from 82800";
    // The separate path gives the same kind of call as set with until: from 19:00 to 20:00 is 3600
    // seconds.
    QTest::newRow("until") << "/api/until"
                           << "until=20:00" << QByteArray() << bearer << "count down from 3600";
}

// Sends the row's request and checks the status first, then the recorded calls, then the answer.
void TestRemoteHttp::actionReachesTarget()
{
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, auth);
    QFETCH(QString, call);

    const HttpReply reply = client->send("POST", path, query, body, RemoteClient::Auth(auth));
    QCOMPARE(reply.status, 200);
    // Calls in order, "|" between them.
    QCOMPARE(target->calls, call.split(QLatin1Char('|')));
    // The answer is the state after the action.
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    // The text is the one init() gave the fake, and it is expected in every row, even after "set
    // 90". So this shows that the answer carries the target's state, not that a new time was
    // worked out.
    QCOMPARE(reply.json().value("text").toString(), QStringLiteral("05:00"));
}

// Puts a state that differs from init()'s in several fields into the target and expects its own
// toJson() back, so the test does not repeat the field names. The accented message shows that text
// outside ASCII survives the trip.
void TestRemoteHttp::stateAnswersAsJson()
{
    RemoteState state;
    state.seconds = 42;
    state.text = QStringLiteral("00:42");
    state.running = true;
    state.phase = QStringLiteral("warning");
    state.view = QStringLiteral("clock");
    state.message = QString::fromUtf8("Caf\xc3\xa9");
    target->setState(state);

    const HttpReply reply = client->send("GET", "/api/state");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    QCOMPARE(reply.json(), state.toJson());
    // Reading must not act on the target; the other tests of reading requests end with the same
    // check.
    QVERIFY(target->calls.isEmpty());
}

// GET /api/show carries the cue list, which the state never does; the state
// carries the current cue and the offset, small enough for every tick.
void TestRemoteHttp::reportAnswersJsonOrCsv_data()
{
    // The columns give the request, whether the target has a report at all, and the expected
    // answer. Errors are expected as JSON whatever format was asked for.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("hasReport");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body"); // empty: the report's JSON

    const QByteArray json("application/json");
    // The title contains a comma, so its field is quoted, and the lines end in CR LF. The server
    // must pass these bytes on unchanged, and the test puts the same text into the fake.
    const QByteArray csv("Cue,Title\r\n1,\"Q&A, open\"\r\n");
    QTest::newRow("JSON") << QByteArray("GET") << "" << true << 200 << json << QByteArray();
    QTest::newRow("JSON by name") << QByteArray("GET") << "format=json" << true << 200 << json
                                  << QByteArray();
    QTest::newRow("CSV") << QByteArray("GET") << "format=csv" << true << 200
                         << QByteArray("text/csv; charset=utf-8") << csv;
    QTest::newRow("another format") << QByteArray("GET") << "format=xml" << true << 400 << json
                                    << QByteArray(R"({"error":"format is json or csv"})");
    // A report is there in this row, so the 405 can only come from the method and not from a
    // missing report.
    QTest::newRow("POST") << QByteArray("POST") << "" << true << 405 << json
                          << QByteArray(R"({"error":"/api/report takes GET"})");
    QTest::newRow("no report") << QByteArray("GET") << "" << false << 404 << json
                               << QByteArray(R"({"error":"no show report"})");
}

// Gives the fake a report only when the row asks for one; otherwise the fake keeps what it started
// with, for which 404 is expected.
void TestRemoteHttp::reportAnswersJsonOrCsv()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, query);
    QFETCH(bool, hasReport);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);

    const QJsonObject json{{QStringLiteral("title"), QStringLiteral("Gala")},
                           {QStringLiteral("overUnder"), -105}};
    if (hasReport)
        target->showReport = {json, QByteArrayLiteral("Cue,Title\r\n1,\"Q&A, open\"\r\n")};
    const HttpReply reply = client->send(method, "/api/report", query);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.contentType, type);
    // An empty expected body stands for the report's JSON. That is compared as a parsed object, so
    // spacing and key order do not matter, while CSV and error answers are compared byte for byte.
    if (body.isEmpty())
        QCOMPARE(reply.json(), json);
    else
        QCOMPARE(reply.body, body);
    QVERIFY(target->calls.isEmpty());
}

// Checks the split between the two reads: the whole list comes from /api/show, however long, and
// the state stays small even with the longest texts.
void TestRemoteHttp::showAnswersCueList()
{
    RemoteShow show;
    show.loaded = true;
    show.title = QStringLiteral("Gala");
    show.plannedStart = QStringLiteral("19:00:00");
    show.current = 1;
    // A thousand cues with titles of 186 to 188 characters make more than 180,000 bytes, far above
    // the 64 KiB allowed for a request. The answer must still arrive whole.
    for (int i = 0; i < 1000; ++i) {
        RemoteShow::Entry entry;
        entry.title = QStringLiteral("Cue %1 ").arg(i) + QString(180, u'x');
        entry.duration = 300;
        entry.notes = QStringLiteral("crew only");
        entry.onEnd = QStringLiteral("stop");
        show.cues.append(entry);
    }
    target->cueList = show;
    // Starts from a copy of the current state, so the time and text from init() stay and only the
    // fields below change.
    RemoteState state = target->current;
    state.show.loaded = true;
    // The three titles and the message add up to 200 + 200 + 200 + 500 = 1100 characters of one
    // byte each. That leaves 2996 of the 4096 bytes checked below for all other fields and names.
    state.show.title = QString(200, u'T');
    state.show.hasOffset = true;
    state.show.offset = 80;
    state.cue.index = 1;
    state.cue.count = 1000;
    state.cue.title = QString(200, u'N');
    state.cue.next = QString(200, u'X');
    state.message = QString(500, u'm');
    target->setState(state);

    const HttpReply list = client->send("GET", "/api/show");
    QCOMPARE(list.status, 200);
    QCOMPARE(list.json(), show.toJson());
    QCOMPARE(list.json().value("cues").toArray().size(), 1000);
    // Reading the list is GET only, and a POST must be told so rather than answered with the list.
    QCOMPARE(client->send("POST", "/api/show").status, 405);

    const HttpReply reply = client->send("GET", "/api/state");
    QCOMPARE(reply.json().value("cue").toObject().value("index").toInt(), 1);
    QCOMPARE(reply.json().value("show").toObject().value("offset").toInt(), 80);
    QVERIFY(!reply.json().contains("cues"));
    // The longest titles and message still make a small state message.
    QVERIFY2(reply.body.size() < 4096, qPrintable(QString::number(reply.body.size())));
    QVERIFY(target->calls.isEmpty());
}

// GET /api/messages lists the ready-made messages for the operator page,
// which the state does not carry.
void TestRemoteHttp::messagesAnswerTheList_data()
{
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("three") << QStringList{"Five minutes", "Wrap up", "Break"};
    // An empty list must still give an object with "messages" holding an empty array, so that a
    // page can loop over it without a special case.
    QTest::newRow("none") << QStringList();
    // The server must not escape or strip markup: the JSON carries the characters as they are, and
    // showing them as text is left to the reader. The second text is 500 characters, the longest a
    // message may be.
    QTest::newRow("markup and accents stay text")
        << QStringList{QStringLiteral("<b>Caf\u00e9</b> & \"more\""), QString(500, u'x')};
}

// Reads the list with the key in the header and again with the key in the query, and expects equal
// answers.
void TestRemoteHttp::messagesAnswerTheList()
{
    QFETCH(QStringList, texts);
    target->readyTexts = texts;

    const HttpReply reply = client->send("GET", "/api/messages");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would otherwise split the macro's arguments.
    QCOMPARE(reply.json(),
             (QJsonObject{{QStringLiteral("messages"), QJsonArray::fromStringList(texts)}}));
    const HttpReply byQuery =
        client->send("GET", "/api/messages", QString(), QByteArray(), RemoteClient::Auth::Query);
    QCOMPARE(byQuery.status, 200);
    QCOMPARE(byQuery.json(), reply.json());
    QVERIFY(!client->send("GET", "/api/state").json().contains("messages"));
    QVERIFY(target->calls.isEmpty());
}

// Checks the two kinds of refusal. A well-formed step that the present position does not allow
// gets 409, while an index that does not exist gets 400; neither may be recorded as a call.
void TestRemoteHttp::cueActionsOverHttp()
{
    // Three cues, counted from zero, with the last one current. The refusal of "next" below relies
    // on the fake staying at cue 2 while it records the go and the previous before it.
    target->cues = 3;
    target->cue = 2;
    QCOMPARE(client->send("POST", "/api/cue/go", "index=1").status, 200);
    QCOMPARE(client->send("POST", "/api/cue/previous").status, 200);
    const HttpReply last = client->send("POST", "/api/cue/next");
    QCOMPARE(last.status, 409);
    QCOMPARE(last.json().value("error").toString(), QStringLiteral("already at the last cue"));
    // With three cues the valid indexes are 0 to 2, so 3 is the first one beyond the end.
    QCOMPARE(client->send("POST", "/api/cue/go", "index=3").status, 400);
    QCOMPARE(target->calls, (QStringList{"cue/go 1", "cue/previous"}));
    // Undo and redo of the running order's last step.
    target->calls.clear();
    // One step can be undone and none redone, so undo is granted and redo must be refused with its
    // own reason.
    target->undoSteps = 1;
    QCOMPARE(client->send("POST", "/api/cue/undo").status, 200);
    const HttpReply noRedo = client->send("POST", "/api/cue/redo");
    QCOMPARE(noRedo.status, 409);
    QCOMPARE(noRedo.json().value("error").toString(), QStringLiteral("nothing to redo"));
    QCOMPARE(target->calls, QStringList{"cue/undo"});
    target->calls.clear();
    // Without a running order both reads still answer: null and an empty list.
    target->current.show = RemoteState::Show();
    QVERIFY(client->send("GET", "/api/state").json().value("cue").isNull());
    QCOMPARE(client->send("GET", "/api/show").json().value("loaded").toBool(), false);
}

// Each row is a request that must be refused, with the expected status and a piece of the error
// text. Checking only a piece leaves the wording free to change, as long as it still names the
// field, path or method concerned.
void TestRemoteHttp::badRequestChangesNothing_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("auth");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorPart");

    const int bearer = int(RemoteClient::Auth::Bearer);
    const int none = int(RemoteClient::Auth::None);
    const int wrong = int(RemoteClient::Auth::Wrong);
    const QByteArray noBody;
    // The rows with status 401 cover reading and acting alike: the pages and the plain state need
    // the key as much as the actions do.
    QTest::newRow("no key") << QByteArray("POST") << "/api/start"
                            << "" << noBody << none << 401 << "key";
    QTest::newRow("wrong key") << QByteArray("POST") << "/api/start"
                               << "" << noBody << wrong << 401 << "key";
    QTest::newRow("wrong key in query")
        << QByteArray("POST") << "/api/start"
        << "key=00000000000000000000000000000000" << noBody << none << 401 << "key";
    QTest::newRow("no key for the state") << QByteArray("GET") << "/api/state"
                                          << "" << noBody << none << 401 << "key";
    QTest::newRow("no key for the page") << QByteArray("GET") << "/"
                                         << "" << noBody << none << 401 << "key";
    // With a valid key an unknown path gives 404, and the error repeats the path that was asked
    // for.
    QTest::newRow("unknown path") << QByteArray("GET") << "/nothing"
                                  << "" << noBody << bearer << 404 << "/nothing";
    QTest::newRow("unknown action") << QByteArray("POST") << "/api/explode"
                                    << "" << noBody << bearer << 404 << "explode";
    QTest::newRow("no key for the ready-made messages") << QByteArray("GET") << "/api/messages"
                                                        << "" << noBody << none << 401 << "key";
    QTest::newRow("wrong key for the ready-made messages") << QByteArray("GET") << "/api/messages"
                                                           << "" << noBody << wrong << 401 << "key";
    QTest::newRow("ready-made messages by POST") << QByteArray("POST") << "/api/messages"
                                                 << "" << noBody << bearer << 405 << "GET";
    // For a known path with the wrong method, the error must name the method that does work. An
    // action must not run on GET, which browsers may send by themselves, for example to preload a
    // link.
    QTest::newRow("action by GET") << QByteArray("GET") << "/api/start"
                                   << "" << noBody << bearer << 405 << "POST";
    QTest::newRow("state by POST") << QByteArray("POST") << "/api/state"
                                   << "" << noBody << bearer << 405 << "GET";
    QTest::newRow("page by POST") << QByteArray("POST") << "/"
                                  << "" << noBody << bearer << 405 << "GET";
    QTest::newRow("set without seconds") << QByteArray("POST") << "/api/set"
                                         << "" << noBody << bearer << 400 << "seconds";
    QTest::newRow("set with text") << QByteArray("POST") << "/api/set"
                                   << "seconds=ten" << noBody << bearer << 400 << "seconds";
    // A fraction must be refused as a whole, not cut down to 1.
    QTest::newRow("set with a fraction") << QByteArray("POST") << "/api/set"
                                         << "seconds=1.5" << noBody << bearer << 400 << "seconds";
    QTest::newRow("set negative") << QByteArray("POST") << "/api/set"
                                  << "seconds=-1" << noBody << bearer << 400 << "seconds";
    // 2147483648 is one more than 2147483647, the largest signed 32-bit number. Without a range
    // check it could wrap to a negative time.
    QTest::newRow("set beyond the engine")
        << QByteArray("POST") << "/api/set"
        << "seconds=2147483648" << noBody << bearer << 400 << "seconds";
    // Index 2 is accepted in the action rows, while 4 must be refused as beyond the presets.
    QTest::newRow("preset out of range") << QByteArray("POST") << "/api/preset"
                                         << "index=4" << noBody << bearer << 400 << "index";
    // 501 characters, one more than the longest message allowed.
    QTest::newRow("message over 500") << QByteArray("POST") << "/api/message"
                                      << "" << QByteArray(501, 'x') << bearer << 400 << "500";
    QTest::newRow("message empty") << QByteArray("POST") << "/api/message"
                                   << "" << noBody << bearer << 400 << "text";
    QTest::newRow("view unknown") << QByteArray("POST") << "/api/view"
                                  << "mode=side" << noBody << bearer << 400 << "mode";
    QTest::newRow("count sideways") << QByteArray("POST") << "/api/count"
                                    << "direction=left" << noBody << bearer << 400 << "direction";
    // The hour needs two digits: 07:30 would fit the form, 7:30 does not.
    QTest::newRow("set until a time without its zero")
        << QByteArray("POST") << "/api/set"
        << "until=7:30" << noBody << bearer << 400 << "HH:MM";
    // The last minute of a day is 23:59; 24:00 must not be taken for midnight.
    QTest::newRow("set until the end of the day")
        << QByteArray("POST") << "/api/set"
        << "until=24:00" << noBody << bearer << 400 << "HH:MM";
    // The time must be a JSON string. The number 1930 must not be read as 19:30.
    QTest::newRow("set until a number in JSON")
        << QByteArray("POST") << "/api/set"
        << "" << QByteArray(R"({"until":1930})") << bearer << 400 << "until";
    // Each value would be valid alone. Together they contradict each other, so the request is
    // refused instead of one quietly winning.
    QTest::newRow("set with seconds and until")
        << QByteArray("POST") << "/api/set"
        << "seconds=60&until=19:30" << noBody << bearer << 400 << "not both";
    QTest::newRow("until by GET") << QByteArray("GET") << "/api/until"
                                  << "until=19:30" << noBody << bearer << 405 << "POST";
    QTest::newRow("no key for the operator page") << QByteArray("GET") << "/operator"
                                                  << "" << noBody << none << 401 << "key";
    QTest::newRow("wrong key for the operator page") << QByteArray("GET") << "/operator"
                                                     << "" << noBody << wrong << 401 << "key";
    QTest::newRow("operator page by POST") << QByteArray("POST") << "/operator"
                                           << "" << noBody << bearer << 405 << "GET";
    // The page's path must match exactly; a longer path that begins with it is unknown.
    QTest::newRow("a path below the operator page")
        << QByteArray("GET") << "/operator/x"
        << "" << noBody << bearer << 404 << "/operator/x";
    // The fake has no image unless a test gives it one, so the path is known but has nothing to
    // send.
    QTest::newRow("no background image") << QByteArray("GET") << "/background"
                                         << "" << noBody << bearer << 404 << "background";
    // Path, method and key are right, but the request does not ask for an upgrade to a WebSocket,
    // so it is a bad request and not a 404.
    QTest::newRow("plain GET on the socket path") << QByteArray("GET") << "/ws"
                                                  << "" << noBody << bearer << 400 << "WebSocket";
}

// Sends the row's request and ends with the check that matters most: the target has seen no call,
// so a refusal comes before any effect.
void TestRemoteHttp::badRequestChangesNothing()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, auth);
    QFETCH(int, status);
    QFETCH(QString, errorPart);

    const HttpReply reply = client->send(method, path, query, body, RemoteClient::Auth(auth));
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    const QString error = reply.json().value("error").toString();
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    QVERIFY(target->calls.isEmpty());
}

// Uses up the allowed number of wrong keys, each answered with 401, and then expects 429 for the
// next ones. The last step makes sure that a blocked address does not shut out someone with the
// right key.
void TestRemoteHttp::wrongKeysAreBraked()
{
    for (int i = 0; i < AccessGuard::kMaxFailures; ++i)
        QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    // Now a wrong key waits without being looked at: guessing gets no
    // further answers.
    const HttpReply braked = client->send("POST", "/api/start", {}, {}, RemoteClient::Auth::Wrong);
    QCOMPARE(braked.status, 429);
    QVERIFY(!braked.json().value("error").toString().isEmpty());
    // A request with no key at all is held back too, so leaving the key out is no way around the
    // brake.
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::None).status, 429);
    QVERIFY(target->calls.isEmpty());
    // The right key from the same address is served all the same.
    QCOMPARE(client->post("/api/start").status, 200);
    QCOMPARE(target->calls, QStringList{QStringLiteral("start")});
}

// Tests the guard alone, without a server. Times are passed in as milliseconds, so windows and
// block times can be crossed without waiting.
void TestRemoteHttp::guardCountsWithinItsWindow()
{
    AccessGuard guard;
    guard.setKey("0123456789abcdef0123456789abcdef");
    QVERIFY(guard.matches("0123456789abcdef0123456789abcdef"));
    // The near misses: the last character changed, one character too many, only the first half,
    // and nothing. A comparison that stops at the shorter length would wrongly accept some of
    // these.
    QVERIFY(!guard.matches("0123456789abcdef0123456789abcdee"));
    QVERIFY(!guard.matches("0123456789abcdef0123456789abcdef0"));
    QVERIFY(!guard.matches("0123456789abcdef"));
    QVERIFY(!guard.matches(""));
    QVERIFY(!AccessGuard().matches("")); // no key: nothing matches

    // Nothing connects to these addresses; they only tell the guard's counts apart.
    const QHostAddress peer(QStringLiteral("192.0.2.7"));
    const QHostAddress other(QStringLiteral("192.0.2.8"));
    // Nine failures, then a pause longer than the window: the count starts again.
    for (int i = 0; i < 9; ++i)
        guard.noteFailure(peer, 1000 + i);
    // The nine failures lie at 1000 to 1008. This one comes 2 ms more than a full window after the
    // last of them, so none of the nine may count any more and the address stays open.
    guard.noteFailure(peer, 1000 + AccessGuard::kWindowMs + 10);
    QVERIFY(!guard.isBlocked(peer, 1000 + AccessGuard::kWindowMs + 11));

    // Ten within the window block that address, and only it, for the block time.
    const qint64 t = 100'000;
    // The failures come 100 ms apart, so ten of them end at 100'000 + 900 = 100'900. The block
    // time is counted from that last failure, not from the first.
    for (int i = 0; i < AccessGuard::kMaxFailures; ++i)
        guard.noteFailure(peer, t + i * 100);
    const qint64 last = t + (AccessGuard::kMaxFailures - 1) * 100;
    QVERIFY(guard.isBlocked(peer, last));
    // The two ends of the block: one millisecond before it is over the address is still held, and
    // at exactly kBlockMs it is free again.
    QVERIFY(guard.isBlocked(peer, last + AccessGuard::kBlockMs - 1));
    QVERIFY(!guard.isBlocked(other, last));
    QVERIFY(!guard.isBlocked(peer, last + AccessGuard::kBlockMs));
}

// Checks that the background and the two pages arrive byte for byte with the right content type.
// The background comes from the target, the pages from the resources built into the program.
void TestRemoteHttp::servesPageAndBackground()
{
    // The bytes the target encoded, as they are: the server reads no file.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(100, 'p');
    target->image = {png, QByteArrayLiteral("image/png")};
    const HttpReply background =
        client->send("GET", "/background", {}, {}, RemoteClient::Auth::Query);
    QCOMPARE(background.status, 200);
    QCOMPARE(background.contentType, QByteArray("image/png"));
    QVERIFY(background.body == png);

    // QSKIP leaves the function here, so a build without the pages has still checked the
    // background above.
    if (!QFile::exists(QStringLiteral(":/web/index.html")))
        QSKIP("this build has no web view page");
    // Each page under its address, the key in the query or as a header.
    const QList<std::pair<QString, QString>> pages{
        {QStringLiteral("/"), QStringLiteral(":/web/index.html")},
        {QStringLiteral("/operator"), QStringLiteral(":/web/operator.html")}};
    for (const auto &[path, file] : pages) {
        for (const auto auth : {RemoteClient::Auth::Query, RemoteClient::Auth::Bearer}) {
            const HttpReply page = client->send("GET", path, {}, {}, auth);
            QCOMPARE(page.status, 200);
            QCOMPARE(page.contentType, QByteArray("text/html; charset=utf-8"));
            // The ":/" path opens the same built-in resource that the page is served from, so the
            // test needs no copy of its text and goes on working when the page is edited.
            QFile resource(file);
            QVERIFY(resource.open(QIODevice::ReadOnly));
            QVERIFY2(page.body == resource.readAll(), qPrintable(path));
        }
    }
}

// Announces a body of 200 MiB and starts sending it. The server must refuse because of the
// announced length, close the connection, and not gather the data in memory.
void TestRemoteHttp::oversizedRequestIsRefused()
{
    const qint64 before = residentKiB();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, client->port);
    QVERIFY(socket.waitForConnected(2000));
    const qint64 claimed = 200LL * 1024 * 1024;
    socket.write("POST /api/message HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                 client->key.toUtf8() + "\r\nContent-Length: " + QByteArray::number(claimed) +
                 "\r\n\r\n");
    // Send as much as the server takes, up to 20 MB, while it answers.
    const QByteArray chunk(256 * 1024, 'x');
    QByteArray answer;
    // At most 80 pieces of 256 KiB are sent, 20 MiB in all. The loop stops early once the server
    // has closed the connection.
    for (int i = 0; i < 80 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.write(chunk);
        socket.waitForBytesWritten(50);
        // The server runs in this same thread. Without handling events here it would never read
        // the request or answer, and the loop would only fill buffers. The answer is collected on
        // each turn because it may arrive while sending is still going on.
        QCoreApplication::processEvents();
        answer += socket.readAll();
    }
    answer += readUntilClosed(socket);
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(40).constData());
    QVERIFY(answer.contains("64 KiB"));
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(target->calls.isEmpty());
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back on purpose; its leak check
    // covers that build instead.
    QVERIFY2(residentKiB() - before < 5 * 1024,
             qPrintable(QString::number(residentKiB() - before)));
#else
    // The starting value is only read in the other branch; this keeps the compiler from warning
    // about it here.
    Q_UNUSED(before);
#endif

    // A request of exactly the limit is still read and judged.
    const QByteArray atLimit(BoundedTcpServer::kMaxRequestBytes - 400, 'y');
    // The 400 bytes held back leave room for the request line and headers, so the whole request
    // fits. It is then refused as a message longer than 500 characters: 400 shows that the body
    // was read, where 413 would mean it was turned away for its size.
    QCOMPARE(client->post("/api/message", {}, atLimit).status, 400);
}

// Fills every place, expects the next client to be refused with 503, and then checks that a place
// given up can be used again.
void TestRemoteHttp::connectionsAreLimited()
{
    // A QTcpSocket can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < BoundedTcpServer::kMaxConnections; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        open.back()->connectToHost(QHostAddress::LocalHost, client->port);
        // The server accepts in the event loop, so let it run.
        QTRY_COMPARE(open.back()->state(), QAbstractSocket::ConnectedState);
    }
    // A client may count as connected before the server has accepted it, because the system
    // completes the connection first. So the server's own count is awaited too; otherwise the
    // extra client below might still find a place. The first listener is the one that the clients
    // on this address reach.
    QTRY_COMPARE(service->httpServer()->listeners().constFirst()->openConnections(),
                 BoundedTcpServer::kMaxConnections);

    QTcpSocket extra;
    // The connection itself still succeeds; the refusal comes as an HTTP answer, after which the
    // server closes.
    extra.connectToHost(QHostAddress::LocalHost, client->port);
    QVERIFY(extra.waitForConnected(2000));
    const QByteArray refused = readUntilClosed(extra);
    QVERIFY2(refused.startsWith("HTTP/1.1 503"), refused.constData());

    // The held connections still work, and a freed place is taken again.
    QTcpSocket &first = *open.front();
    first.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                client->key.toUtf8() + "\r\n\r\n");
    // The comma expression first gives the socket up to 10 ms to receive and then looks at the
    // answer. peek() leaves the bytes in place, so each new try sees the answer from its start.
    QTRY_VERIFY((first.waitForReadyRead(10), first.peek(20).startsWith("HTTP/1.1 200")));
    // Destroying the socket closes the connection. The server only notices while events run, hence
    // the wait for its count to fall before the next request.
    open.pop_back();
    QTRY_VERIFY(service->httpServer()->listeners().constFirst()->openConnections() <
                BoundedTcpServer::kMaxConnections);
    QCOMPARE(client->send("GET", "/api/state").status, 200);

    // Closed connections are gone, not kept as dead sockets.
    open.clear();
    BoundedTcpServer *listener = service->httpServer()->listeners().constFirst();
    // findChildren() searches the listener's whole object tree, so sockets that were closed but
    // never deleted would add up here to about the number of connections opened.
    QTRY_VERIFY(listener->findChildren<QTcpSocket *>().size() <= 2);
}

// Shortens the timeout to 300 ms and compares three quiet clients: one that sends nothing, one
// that stops inside a header, and a WebSocket. The first two must be closed and the third kept.
void TestRemoteHttp::idleAndSlowClientsAreClosed()
{
    for (BoundedTcpServer *listener : service->httpServer()->listeners())
        listener->setIdleTimeout(300);

    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, client->port);
    QVERIFY(idle.waitForConnected(2000));

    // A client that stops halfway through its request.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, client->port);
    QVERIFY(slow.waitForConnected(2000));
    // The request breaks off in the middle of a header name, so the empty line that ends the
    // headers never comes. The server must not wait for it without end.
    slow.write("POST /api/start HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
               client->key.toUtf8() + "\r\nContent-Len");

    // A WebSocket is quiet by nature and stays.
    QStringList received;
    auto webSocket = openWebSocket(&received, client->key);
    QTRY_COMPARE(received.size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 5000);
    // 400 ms is longer than the 300 ms timeout, so by the end the WebSocket has been quiet for
    // more than one full period.
    QTest::qWait(400);
    QCOMPARE(webSocket->state(), QAbstractSocket::ConnectedState);
    // The unfinished request named a valid action and carried the right key, yet it must not have
    // run.
    QVERIFY(target->calls.isEmpty());
}

// Connects the list to the socket before opening it, so the state message that the server sends
// first cannot be missed.
std::unique_ptr<QWebSocket> TestRemoteHttp::openWebSocket(QStringList *received, const QString &key)
{
    auto socket = std::make_unique<QWebSocket>();
    connect(socket.get(), &QWebSocket::textMessageReceived, this,
            [received](const QString &text) { received->append(text); });
    QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(client->port));
    url.setQuery(QStringLiteral("key=") + key);
    socket->open(url);
    return socket;
}

namespace {
// Text that is not a JSON object gives an empty object. A bad message then fails the caller's
// comparison instead of crashing the test.
QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}
} // namespace

// Checks the stream of states: one on connecting, one for each real change, none without a change.
void TestRemoteHttp::webSocketFollowsState()
{
    QStringList received;
    auto socket = openWebSocket(&received, client->key);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(parse(received.at(0)).value("type").toString(), QStringLiteral("state"));
    QCOMPARE(parse(received.at(0)).value("state").toObject(), target->current.toJson());

    // One message per change, each the whole state as GET /api/state has it.
    for (int seconds : {299, 298, 297}) {
        // The three changes are made without returning to the event loop, and still each must be
        // sent on its own. With the first state that makes 1 + 3 = 4 messages, and the one at
        // index 1 holds the first change, 299.
        RemoteState state = target->current;
        state.seconds = seconds;
        target->setState(state);
    }
    QTRY_COMPARE(received.size(), 4);
    QCOMPARE(parse(received.at(3)).value("state").toObject(), target->current.toJson());
    QCOMPARE(parse(received.at(1)).value("state").toObject().value("seconds").toInt(), 299);

    // A change signal without a change sends nothing.
    emit target->changed();
    // That nothing is sent cannot be waited for as a condition, so the event loop gets 50 ms in
    // which a wrong message would turn up.
    QTest::qWait(50);
    QCOMPARE(received.size(), 4);
    QCOMPARE(service->httpServer()->webSocketCount(), 1);
    socket->close();
    // Closing is an exchange with the server, so its count falls only some time after close()
    // returns.
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 0);
}

void TestRemoteHttp::webSocketCarriesEveryLength_data()
{
    // The payload's size in bytes, reached by the message's length; a frame
    // gives it in 16 bits up to 65535 and in 64 bits beyond.
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<QString>("fill");
    QTest::newRow("16-bit length") << 1000 << QStringLiteral("a");
    // The two characters take 2 and 3 bytes in UTF-8, so this row fails if the length is counted
    // in characters instead of bytes.
    QTest::newRow("16-bit length, UTF-8") << 1000 << QStringLiteral("\u00e4\u2713");
    QTest::newRow("largest 16-bit length") << 65535 << QStringLiteral("a");
    QTest::newRow("smallest 64-bit length") << 65536 << QStringLiteral("a");
    // Well above the 64 KiB allowed for a message from a client; that limit does not apply to what
    // the server sends.
    QTest::newRow("64-bit length") << 200'000 << QStringLiteral("a");
}

// Builds a state whose message comes to exactly the wanted number of bytes and sends it to two
// clients at once.
void TestRemoteHttp::webSocketCarriesEveryLength()
{
    QFETCH(int, payloadSize);
    QFETCH(QString, fill);
    QStringList first, second;
    auto one = openWebSocket(&first, client->key);
    auto two = openWebSocket(&second, client->key);
    QTRY_COMPARE(first.size(), 1);
    QTRY_COMPARE(second.size(), 1);

    RemoteState state = target->current;
    // Builds the same envelope as the server, in compact form, to measure its size in UTF-8 bytes.
    // If the envelope gets another field, this must follow, or the sizes checked below no longer
    // match.
    const auto payloadOf = [](const RemoteState &s) {
        const QJsonObject message{{QStringLiteral("type"), QStringLiteral("state")},
                                  {QStringLiteral("state"), s.toJson()}};
        return QJsonDocument(message).toJson(QJsonDocument::Compact).size();
    };
    const qsizetype bare = payloadOf(state);
    const qsizetype fillBytes = fill.toUtf8().size();
    // The division rounds down, and the next line makes up the rest with one-byte letters. If the
    // bare message took 251 bytes, a payload of 1000 with a fill of 5 bytes would need 749: 149
    // repeats give 745, and four times "b" the last 4.
    state.message = fill.repeated((payloadSize - bare) / fillBytes);
    state.message += QString(int(payloadSize - payloadOf(state)), u'b');
    // Checks the arithmetic before sending, so a wrong size here is not taken for an error in the
    // server.
    QCOMPARE(payloadOf(state), qsizetype(payloadSize));
    target->setState(state);

    // Both clients get the same whole message, as one text message each.
    QTRY_COMPARE(first.size(), 2);
    QTRY_COMPARE(second.size(), 2);
    QCOMPARE(first.at(1).toUtf8().size(), qsizetype(payloadSize));
    QCOMPARE(second.at(1), first.at(1));
    QCOMPARE(parse(first.at(1)).value("state").toObject(), state.toJson());
}

// Sends actions as JSON text and expects the same calls as over HTTP, in the order sent.
void TestRemoteHttp::webSocketRunsActions()
{
    QStringList received;
    auto socket = openWebSocket(&received, client->key);
    QTRY_COMPARE(received.size(), 1);
    socket->sendTextMessage(QStringLiteral(R"({"action":"toggle"})"));
    socket->sendTextMessage(QStringLiteral(R"({"action":"set","seconds":90})"));
    socket->sendTextMessage(QStringLiteral(R"({"action":"view","mode":"clock"})"));
    socket->sendTextMessage(QStringLiteral(R"({"action":"message","text":" Hi "})"));
    socket->sendTextMessage(QStringLiteral(R"({"action":"message","index":1,"flash":true})"));
    socket->sendTextMessage(QStringLiteral(R"({"action":"set","until":"19:30"})"));
    // Six messages give seven calls, because the fifth one both picks a ready-made message and
    // flashes it. The 1800 is again the half hour from the fake's 19:00 to 19:30.
    QTRY_COMPARE(target->calls,
                 (QStringList{"toggle", "set 90", "view 1", "message Hi", "message/ready 1",
                              "message/flash", "count down from 1800"}));
    QCOMPARE(received.size(), 1); // no error came back

    // The cue list comes to the client that asks, as GET /api/show has it.
    target->cues = 2;
    // Two cues with the first one current, so index 1 in the request below is valid.
    target->cue = 0;
    target->cueList.loaded = true;
    target->cueList.title = QStringLiteral("Service");
    // Asking for the list is answered with a message of its own type and leaves no recorded call;
    // the cue step after it is recorded as usual.
    socket->sendTextMessage(QStringLiteral(R"({"action":"show"})"));
    socket->sendTextMessage(QStringLiteral(R"({"action":"cue/go","index":1})"));
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(parse(received.at(1)).value("type").toString(), QStringLiteral("show"));
    QCOMPARE(parse(received.at(1)).value("show").toObject(), target->cueList.toJson());
    QTRY_COMPARE(target->calls.last(), QStringLiteral("cue/go 1"));
}

// Bad text must cost the client an error message but not its connection, whereas a message over
// the size limit ends the connection.
void TestRemoteHttp::webSocketRefusesBadInput()
{
    QStringList received;
    auto socket = openWebSocket(&received, client->key);
    QTRY_COMPARE(received.size(), 1);
    // Six ways to be wrong: no JSON, JSON that is not an object, no action, an unknown action, a
    // value of the wrong type, and a time outside the day.
    const QStringList bad{QStringLiteral("not json"),
                          QStringLiteral("[1,2]"),
                          QStringLiteral(R"({"seconds":90})"),
                          QStringLiteral(R"({"action":"explode"})"),
                          QStringLiteral(R"({"action":"set","seconds":"ten"})"),
                          QStringLiteral(R"({"action":"set","until":"25:00"})")};
    for (const QString &message : bad)
        socket->sendTextMessage(message);
    // One state on connecting and one error for each bad message, so 1 + 6 = 7. The loop below
    // starts at 1 to pass over the state.
    QTRY_COMPARE(received.size(), 1 + int(bad.size()));
    for (int i = 1; i < received.size(); ++i) {
        QCOMPARE(parse(received.at(i)).value("type").toString(), QStringLiteral("error"));
        QVERIFY(!parse(received.at(i)).value("error").toString().isEmpty());
    }
    QVERIFY(target->calls.isEmpty());
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

    // A frame over 64 KiB ends the connection.
    socket->sendTextMessage(QString(RemoteHttpServer::kMaxWebSocketMessage + 1, 'x'));
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(target->calls.isEmpty());
}

// Connects with a newly made key that the service does not know. The refusal must come during the
// handshake, so the client never counts as connected and gets no state.
void TestRemoteHttp::webSocketNeedsKey()
{
    QStringList received;
    auto socket = openWebSocket(&received, RemoteSettings::newKey());
    // The spies may be attached after open(), because the connection only moves on once the event
    // loop runs, which happens in the wait below.
    QSignalSpy connected(socket.get(), &QWebSocket::connected);
    QSignalSpy closed(socket.get(), &QWebSocket::disconnected);
    QTRY_VERIFY(!closed.isEmpty());
    QVERIFY(connected.isEmpty());
    QVERIFY(received.isEmpty());
    QCOMPARE(service->httpServer()->webSocketCount(), 0);
}

// The request asks for an upgrade but lacks the Sec-WebSocket fields that a handshake needs. The
// server must close it, not count it as a WebSocket, and go on serving others.
void TestRemoteHttp::brokenHandshakeIsClosed()
{
    // The right key but no WebSocket handshake fields.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, client->port);
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                 "Connection: Upgrade\r\n"
                 "Authorization: Bearer " +
                 client->key.toUtf8() + "\r\n\r\n");
    readUntilClosed(socket);
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(service->httpServer()->webSocketCount(), 0);
    QCOMPARE(client->send("GET", "/api/state").status, 200);
}

// With a limit of two, the third socket must be closed without a state message and without
// disturbing the first two.
void TestRemoteHttp::webSocketsAreLimited()
{
    service->httpServer()->setWebSocketLimit(2);
    QStringList first, second, third;
    auto a = openWebSocket(&first, client->key);
    auto b = openWebSocket(&second, client->key);
    // Waits until both places are taken, so that it is certainly the third socket that goes over
    // the limit.
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 2);
    auto c = openWebSocket(&third, client->key);
    QSignalSpy closed(c.get(), &QWebSocket::disconnected);
    QTRY_VERIFY(!closed.isEmpty());
    QVERIFY(third.isEmpty());
    QCOMPARE(service->httpServer()->webSocketCount(), 2);
    QCOMPARE(a->state(), QAbstractSocket::ConnectedState);

    // A place freed is taken again.
    b->close();
    QTRY_COMPARE(service->httpServer()->webSocketCount(), 1);
    // The list of the refused socket is used again. It was still empty, so the one message
    // expected now must come from this new connection.
    auto d = openWebSocket(&third, client->key);
    QTRY_COMPARE(third.size(), 1);
}

// Takes one service through a run of settings: a new key, no key, a key again, switched off. After
// each step it checks what the service reports and whether clients still get in.
void TestRemoteHttp::serviceReportsStatus()
{
    const quint16 port = client->port;
    const QStringList status = service->httpStatus();
    QVERIFY(status.contains(QStringLiteral("Listening on http://127.0.0.1:%1").arg(port)));
    const QUrl link = service->webViewUrl();
    QCOMPARE(link.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(link.port(), int(port));
    QCOMPARE(link.path(), QStringLiteral("/"));
    // The web view's link carries the key that only reads; the operator
    // page's the one that controls.
    QVERIFY(QUrlQuery(link).queryItemValue("key") == settings.viewKey);
    const QUrl operatorLink = service->operatorUrl();
    QCOMPARE(operatorLink.path(), QStringLiteral("/operator"));
    QCOMPARE(operatorLink.port(), int(port));
    QVERIFY(QUrlQuery(operatorLink).queryItemValue("key") == settings.key);

    // A new key alone keeps the socket and its port; the old key stops working.
    QSignalSpy changed(service, &RemoteService::statusChanged);
    RemoteSettings rekeyed = settings;
    rekeyed.key = RemoteSettings::newKey();
    service->apply(rekeyed);
    QCOMPARE(service->httpPorts().constFirst(), port);
    QCOMPARE(client->send("GET", "/api/state").status, 401);
    client->key = rekeyed.key;
    QCOMPARE(client->send("GET", "/api/state").status, 200);
    QVERIFY(changed.isEmpty());

    // Switched on without a key (a hand-edited store): closed, and it says so.
    RemoteSettings keyless = rekeyed;
    keyless.key.clear();
    service->apply(keyless);
    QVERIFY(service->httpPorts().isEmpty());
    // value(0) gives an empty string when the list is empty, so the check fails cleanly where
    // at(0) would assert.
    QVERIFY(service->httpStatus().value(0).startsWith(QStringLiteral("No access key")));
    service->apply(rekeyed);
    client->port = service->httpPorts().value(0); // port 0 picked a new one
    QCOMPARE(client->send("GET", "/api/state").status, 200);
    // Forgets the signals from closing and opening again, so that the count below covers switching
    // off alone, which must signal exactly once.
    changed.clear();

    // Switched off: no status, no link, nothing listening.
    rekeyed.enabled = false;
    service->apply(rekeyed);
    QVERIFY(service->httpStatus().isEmpty());
    QVERIFY(service->webViewUrl().isEmpty());
    QVERIFY(service->operatorUrl().isEmpty());
    QVERIFY(service->httpPorts().isEmpty());
    QCOMPARE(changed.size(), 1);
    QTcpSocket probe;
    // The reported lists could be empty while a socket stays open, so this tries the last port for
    // real and expects no connection.
    probe.connectToHost(QHostAddress::LocalHost, client->port);
    QVERIFY(!probe.waitForConnected(1000));
}

// Takes a port with another server first and then tells the service to use it. The service must
// name the port in its status instead of failing silently.
void TestRemoteHttp::busyPortIsReported()
{
    QTcpServer squatter;
    // Listening without a port number lets the system choose a free one, which then becomes the
    // fixed port in the settings below.
    QVERIFY(squatter.listen(QHostAddress::LocalHost));
    RemoteSettings busy = settings;
    busy.port = squatter.serverPort();
    service->apply(busy);
    const QString inUse = QStringLiteral("Port %1 is in use").arg(busy.port);
    QVERIFY2(service->httpStatus().contains(inUse), qPrintable(service->httpStatus().join('|')));
    // Only one of the two loopback addresses is taken, so the service may still listen on the same
    // number at the other. In that case the status must have a second line beside the one about
    // the port in use.
    QVERIFY(!service->httpPorts().contains(squatter.serverPort()) ||
            service->httpStatus().size() > 1);

    // Once the port is free, applying again listens.
    squatter.close();
    // The settings are the same as before, so apply() must try again to listen and not skip the
    // work because nothing has changed.
    service->apply(busy);
    QVERIFY(service->httpStatus().contains(
        QStringLiteral("Listening on http://127.0.0.1:%1").arg(busy.port)));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the code that
// moc generates for it has to be included below, after the class.
TESSARIN_CORE_TEST_MAIN(TestRemoteHttp)
#include "tst_remotehttp.moc"
