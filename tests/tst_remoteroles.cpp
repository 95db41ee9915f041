/*
 * Checks what the control key, the view key and wrong keys can reach over HTTP and WebSocket, then
 * how the two keys are told apart, stored and put into links. The list of actions comes from
 * RemoteActions::names(), so a new action is tested against the view key without a change here.
 * Requests go through the fixture's client, which sends whatever client->key holds at that moment;
 * tests switch roles by setting it. What got through is read from target->calls, which adds up
 * during a test, so later checks include the earlier actions.
 */
#include "accessguard.h"
#include "remoteactions.h"
#include "remotekeysfixture.h"

#include <QUrlQuery>

namespace {

// Text that is not a JSON object gives an empty object. A bad message therefore fails the
// comparison that follows instead of needing a check of its own.
QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// Who may do what over HTTP and WebSocket: the control key acts, the view key
// only reads, and wrong keys are braked without braking the right ones.
class TestRemoteRoles : public QObject, private RemoteKeysFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void viewKeyCannotAct_data();
    void viewKeyCannotAct();
    void viewKeyReads_data();
    void viewKeyReads();
    void viewKeyCannotActOverWebSocket_data();
    void viewKeyCannotActOverWebSocket();
    void guardTellsThePowers();
    void rightKeysAreServedDuringLockOut();
    void storeWithOnlyTheOldKey();
    void viewKeyNeverEqualsTheControlKey();
};

// Every action the table has, whatever its parameters, and the operator
// page that is made of them.
void TestRemoteRoles::viewKeyCannotAct_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("auth");

    // The enum travels through the table as an int, since a test column needs a type that Qt's
    // meta-type system knows. The test casts it back.
    const int bearer = int(RemoteClient::Auth::Bearer);
    const int query = int(RemoteClient::Auth::Query);
    const QStringList names = RemoteActions::names();
    // With an empty action table there would be no action rows and the test would pass without
    // testing them.
    QVERIFY(names.size() > 10);
    for (const QString &name : names) {
        QTest::newRow(qPrintable(name))
            << QByteArray("POST") << QStringLiteral("/api/") + name << bearer;
        QTest::newRow(qPrintable(name + QStringLiteral(", key in query")))
            << QByteArray("POST") << QStringLiteral("/api/") + name << query;
    }
    // The refusal has to be about the key, 403, and not about the wrong method.
    QTest::newRow("an action by GET") << QByteArray("GET") << "/api/start" << bearer;
    // The page is refused as a whole, although loading it does not act by itself.
    QTest::newRow("the operator page") << QByteArray("GET") << "/operator" << query;
}

void TestRemoteRoles::viewKeyCannotAct()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, auth);

    // Gives index=0 something to point at among the cues and the messages, so a refusal cannot be
    // blamed on the parameters.
    target->cues = 3;
    target->readyTexts = {QStringLiteral("Break")};
    client->key = settings.viewKey;
    const HttpReply reply = client->send(method, path, QStringLiteral("seconds=60&index=0"),
                                         QByteArray(), RemoteClient::Auth(auth));
    // 403 and not 401: the key is known but has too little power.
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    QCOMPARE(reply.json().value("error").toString(), QStringLiteral("this key may only view"));
    QVERIFY(target->calls.isEmpty());

    // The control key may.
    if (method == "POST") {
        // The same request with the other key. Just 403 is ruled out, because one fixed set of
        // parameters need not suit all actions; a different error still shows that the key was let
        // through.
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
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("state") << "/api/state"
                           << "" << QByteArray("application/json");
    QTest::newRow("cue list") << "/api/show"
                              << "" << QByteArray("application/json");
    QTest::newRow("ready-made messages") << "/api/messages"
                                         << "" << QByteArray("application/json");
    QTest::newRow("report") << "/api/report"
                            << "" << QByteArray("application/json");
    QTest::newRow("report as CSV") << "/api/report"
                                   << "format=csv" << QByteArray("text/csv; charset=utf-8");
    // The view key opens this page, while /operator is refused to it in viewKeyCannotAct.
    QTest::newRow("web view") << "/"
                              << "" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("background") << "/background"
                                << "" << QByteArray("image/png");
}

void TestRemoteRoles::viewKeyReads()
{
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, type);

    // The rows for the background and the report expect 200, so the target is given both before
    // asking.
    target->image = {QByteArray::fromHex("89504e470d0a1a0a"), QByteArrayLiteral("image/png")};
    target->showReport = {QJsonObject{{QStringLiteral("title"), QStringLiteral("Gala")}},
                          QByteArrayLiteral("Cue,Title\r\n")};
    client->key = settings.viewKey;
    // The key counts the same in the header and in the address; a link opened in a browser can
    // only use the second.
    for (const auto auth : {RemoteClient::Auth::Bearer, RemoteClient::Auth::Query}) {
        const HttpReply reply = client->send("GET", path, query, QByteArray(), auth);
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
        // One message for all actions, with the parameters seconds and index already in it, so
        // that the key is the reason for the refusal.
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
    // The state comes unasked after connecting. The list keeps growing, so each later wait names
    // the total: 2 after the refusal, 3 after the cue list, 4 after the new state.
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(parse(received.at(0)).value("type").toString(), QStringLiteral("state"));

    socket->sendTextMessage(message);
    QTRY_COMPARE(received.size(), 2);
    // Whole objects are compared: the order of the fields does not matter, but an extra or missing
    // one fails.
    QCOMPARE(parse(received.at(1)),
             (QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                          {QStringLiteral("error"), QStringLiteral("this key may only view")}}));
    QVERIFY(target->calls.isEmpty());

    // The cue list is asked for through the same "action" field, yet it only reads. A refusal of
    // every message with that field would break viewers.
    socket->sendTextMessage(QStringLiteral(R"({"action":"show"})"));
    QTRY_COMPARE(received.size(), 3);
    QCOMPARE(parse(received.at(2)).value("type").toString(), QStringLiteral("show"));
    // Copies the current state and changes one field, so the fourth message can only come from the
    // 299 seconds set here.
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
    // The list has to be exactly one start, which also shows that nothing from the view client
    // slipped in late.
    QTRY_COMPARE(target->calls, QStringList{QStringLiteral("start")});
}

void TestRemoteRoles::guardTellsThePowers()
{
    using Power = AccessGuard::Power;
    const QByteArray control = "0123456789abcdef0123456789abcdef";
    const QByteArray view = "fedcba9876543210fedcba9876543210";
    AccessGuard guard;
    // An unset key and an empty text must not count as equal, or a guard without keys would let
    // everybody in.
    QCOMPARE(guard.powerOf(""), Power::None); // no keys: nothing matches
    guard.setKey(control);
    QCOMPARE(guard.powerOf(view), Power::None); // no view key yet
    guard.setViewKey(view);
    QCOMPARE(guard.powerOf(control), Power::Control);
    QCOMPARE(guard.powerOf(view), Power::View);
    // The keys have 32 characters. 31 of them are too few and 33, in the next line, too many:
    // neither a beginning nor a longer text may match.
    QCOMPARE(guard.powerOf(view.left(31)), Power::None);
    QCOMPARE(guard.powerOf(view + '0'), Power::None);
    QCOMPARE(guard.powerOf(""), Power::None);
    QVERIFY(guard.matches(control));
    // matches() means control alone. Code that wants to let viewers in has to ask powerOf().
    QVERIFY(!guard.matches(view)); // the view key is not the key that controls
}

void TestRemoteRoles::rightKeysAreServedDuringLockOut()
{
    for (int i = 0; i < AccessGuard::kMaxFailures; ++i)
        QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 401);
    // The limit itself is still answered with 401; the first wrong key after kMaxFailures of them
    // gets 429.
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 429);

    // Sent by the same client as the wrong keys. If the brake came before the look at the key,
    // anyone sharing the address could shut the operator out.
    QCOMPARE(client->post("/api/start").status, 200);
    client->key = settings.viewKey;
    QCOMPARE(client->send("GET", "/api/state").status, 200);
    // The lock-out does not change the powers: the view key gets its usual 403 and not 429.
    QCOMPARE(client->post("/api/pause").status, 403);
    QStringList viewer, controller;
    auto viewSocket = openWebSocket(&viewer, settings.viewKey);
    auto controlSocket = openWebSocket(&controller, settings.key);
    QTRY_COMPARE(viewer.size(), 1);
    QTRY_COMPARE(controller.size(), 1);
    QCOMPARE(target->calls, QStringList{QStringLiteral("start")});

    // Wrong keys are still braked, over the WebSocket too.
    QCOMPARE(client->send("GET", "/api/state", {}, {}, RemoteClient::Auth::Wrong).status, 429);
    // Written by hand to read the HTTP status of the refused handshake. The upgrade headers are
    // complete, so 429 is due to the key.
    const RawAnswer handshake = raw("GET", "/ws?key=" + QByteArray(32, '0'),
                                    "Host: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
    QCOMPARE(handshake.status, 429);
}

// A store written before there were view keys holds one key. It stays the
// key that controls; the web view has no link until a view key is made.
void TestRemoteRoles::storeWithOnlyTheOldKey()
{
    const QString oldKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    QSettings &store = TestSupport::store();
    store.setValue(QStringLiteral("remote/enabled"), true);
    // Port 0 lets the system pick a free one, so the real number has to be read from the service
    // once it listens.
    store.setValue(QStringLiteral("remote/port"), 0);
    store.setValue(QStringLiteral("remote/key"), oldKey);
    // Written out before RemoteSettings reads the store.
    store.sync();

    RemoteSettings loaded;
    loaded.load();
    QCOMPARE(loaded.key, oldKey);
    QVERIFY(loaded.viewKey.isEmpty());
    service->apply(loaded);
    // The client still has the port from the fixture's set-up; value(0) gives 0 and no crash if
    // nothing listens.
    client->port = service->httpPorts().value(0);
    client->key = oldKey;
    QCOMPARE(client->post("/api/start").status, 200);
    QCOMPARE(target->calls, QStringList{QStringLiteral("start")});
    // No link at all, rather than one with the control key in it.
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
    // False means that nothing was missing. A second call must not replace the key, or links
    // already handed out would stop working.
    QVERIFY(!upgraded.ensureViewKey());
    // The client's port is not read again here: the service has to go on answering where it was,
    // with both keys now in force.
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
    // Loading drops the equal view key and leaves the control key as it was.
    QVERIFY(loaded.viewKey.isEmpty());

    RemoteSettings same = settings;
    same.viewKey = same.key;
    // These settings never went through load(), so the service has to refuse the equal key by
    // itself.
    service->apply(same);
    QVERIFY(service->webViewUrl().isEmpty());
    // True means that a key was made: an equal key counts as a missing one.
    QVERIFY(same.ensureViewKey());
    QVERIFY(same.viewKey != same.key);
}

TESSARIN_CORE_TEST_MAIN(TestRemoteRoles)
#include "tst_remoteroles.moc"
