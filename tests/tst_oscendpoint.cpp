/*
 * Drives an OscEndpoint over real loopback UDP sockets and judges it by the calls a fake target
 * records, the replies a peer receives and the text on standard error. A fresh target and endpoint
 * are built for each data row, the endpoint binds to a free port, and peers send to that port.
 * Dropped packets leave no sign, so the negative tests send a valid marker afterwards and require
 * it to be the sole recorded call. The byte helpers at the top build bundles and broken packets by
 * hand, and the flood test runs a second thread against the endpoint's own event loop.
 */
#include "fakeremotetarget.h"
#include "osccommand.h"
#include "oscendpoint.h"
#include "oscpeer.h"
#include "testsupportcore.h"

#include <QHostInfo>
#include <QTemporaryFile>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// "#bundle", an immediate time tag, then each element with its size.
QByteArray bundle(const QList<QByteArray> &elements)
{
    // The length is given because the literal holds a zero byte: seven characters and their
    // terminator make the 8-byte header, and a constructor without a length would stop at the
    // zero.
    QByteArray data("#bundle\0", 8);
    data.append(QByteArray("\0\0\0\0\0\0\0\1", 8));
    for (const QByteArray &element : elements) {
        // OSC sizes are big-endian 32-bit numbers. A "/tessarin/start" message is 20 bytes (16 for
        // the padded address, 4 for the empty tag string), so its size goes out as 00 00 00 14.
        const quint32 size = htonl(quint32(element.size()));
        data.append(reinterpret_cast<const char *>(&size), 4);
        data.append(element);
    }
    return data;
}

// Depth 0 gives the message back unwrapped. Each level adds 20 bytes (8 header, 8 time tag, 4
// size), so a 20-byte message nested 100 deep is 2020 bytes: still under the packet limit, which
// leaves the depth as the reason to refuse it.
QByteArray nested(const QByteArray &message, int depth)
{
    QByteArray data = message;
    for (int i = 0; i < depth; ++i)
        data = bundle({data});
    return data;
}

// Keeps zero bytes inside the literal, which a plain C string conversion would cut at. The size is
// counted by hand at each call and must not exceed the literal with its closing zero.
QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

// The second field of statm is the resident size in pages, hence the multiplication by the page
// size. If the file cannot be opened or parsed the result is 0, so only the difference of two
// successful readings means something.
qint64 residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// Sends `count` datagrams to 127.0.0.1:port from a plain socket, as fast as
// the system takes them.
void flood(quint16 port, const QList<QByteArray> &packets, int count)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        // The packets take turns: with five of them, number 7 sends the one at index 2. The list
        // must not be empty, or the remainder would divide by zero. What sendto returns is
        // ignored, since a flood may lose datagrams.
        const QByteArray &packet = packets.at(i % packets.size());
        ::sendto(fd, packet.constData(), size_t(packet.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ::close(fd);
}

// Whatever the code under test writes to standard error while it lives.
class StderrCapture
{
public:
    // Swaps file descriptor 2 itself, so text written by C libraries and by other threads is
    // caught as well as Qt's. The file must be open before it has a handle, and the flush sends
    // text buffered earlier to the old destination instead of into the capture.
    StderrCapture()
    {
        file.open();
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    ~StderrCapture() { restore(); }

    // Ends the capture before reading, so later output goes to the real standard error again. The
    // duplicated descriptor shares its offset with the file, and writing has moved it to the end,
    // hence the seek back to the start.
    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        // Makes a second call harmless: text() restores, and the destructor then finds nothing
        // left to do.
        if (saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file, or text left in the buffer would
        // miss the capture and come out on the real standard error.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    // The duplicate of the original standard error, or -1 once it has been put back.
    int saved = -1;
};

// Asks for the state until the endpoint answers: a request sent while the
// socket's buffer is still full of a flood is lost like the flood.
bool answersState(quint16 port)
{
    // One peer serves all attempts and is not cleared between them, so late replies add up; that
    // is why five or more messages count as an answer. Fifty attempts of 200 ms give up after
    // about ten seconds.
    OscPeer peer;
    for (int attempt = 0; attempt < 50; ++attempt) {
        peer.send(port, "/tessarin/state");
        if (QTest::qWaitFor([&] { return peer.received().size() >= 5; }, 200))
            return true;
    }
    return false;
}

} // namespace

// The OSC endpoint against a recording target: what each address runs,
// what it answers, and what it drops without a trace.
class TestOscEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messageRunsAction_data();
    void messageRunsAction();
    void bundleRunsItsMessages_data();
    void bundleRunsItsMessages();
    void badMessageChangesNothing_data();
    void badMessageChangesNothing();
    void badMessageDropsItsBundle_data();
    void badMessageDropsItsBundle();
    void packetLimitIsExact();
    void badPacketIsDropped_data();
    void badPacketIsDropped();
    void elementPastThePacketDropsItsBundle_data();
    void elementPastThePacketDropsItsBundle();
    void floodLeavesEndpointAnswering();

    void stateRepliesToSender();
    void feedbackSendsWhatChanged();
    void feedbackStopsWhenCleared();
    void cueFeedbackFollowsRunningOrder();
    void feedbackReachesIpv6();
    void feedbackHostByName();

    void senderFilter_data();
    void senderFilter();
    void portInUseIsReported();
    void closeStopsReceiving();

private:
    // The helpers stay outside the slots section because Qt Test takes private slots for test
    // functions and would try to run them.
    quint16 listenLocal(const QList<QHostAddress> &allowed = {});
    // Sends the marker and waits for it: everything sent before has been
    // read by then, since one socket delivers in order.
    void expectOnlyMarkerAfter(OscPeer &peer);
    static void addBadMessageRows(bool othersAddresses);

    // Both pointers are valid from init() to cleanup(), so a test may use them freely but must not
    // keep them for the next row.
    FakeRemoteTarget *target = nullptr;
    OscEndpoint *endpoint = nullptr;
};

// Qt Test calls this before each data row, not once per function, so recorded calls, the fake's
// state and the bound port do not carry over from one row to the next.
void TestOscEndpoint::init()
{
    target = new FakeRemoteTarget(this);
    endpoint = new OscEndpoint(target, this);
}

void TestOscEndpoint::cleanup()
{
    // The endpoint goes first, because it was built on a pointer to the target and must not
    // outlive it.
    delete endpoint;
    delete target;
}

// Port 0 lets the system choose a free port, so runs side by side do not collide; the number
// returned is the one really bound. With the default empty list the loopback peers are admitted,
// which the tests outside the sender filter rely on.
quint16 TestOscEndpoint::listenLocal(const QList<QHostAddress> &allowed)
{
    if (!endpoint->listen(QHostAddress(QHostAddress::LocalHost), 0, allowed))
        qWarning("listen failed: %s", qPrintable(endpoint->errorString()));
    return endpoint->port();
}

// Compares the whole list, so a call made by anything sent earlier fails the test. The endpoint
// must be listening and target->calls must be empty on entry; a test that has already run
// something clears it first.
void TestOscEndpoint::expectOnlyMarkerAfter(OscPeer &peer)
{
    peer.send(endpoint->port(), "/tessarin/start");
    QTRY_COMPARE(target->calls, QStringList{QStringLiteral("start")});
}

// Each row pairs an address and its arguments with the text the fake records. The C++ type of an
// argument picks its OSC type: 90 travels as an int and 90.0 as a float, and both must end as "set
// 90".
void TestOscEndpoint::messageRunsAction_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("call");

    const QVariantList none;
    QTest::newRow("start") << "/tessarin/start" << none << "start";
    QTest::newRow("pause") << "/tessarin/pause" << none << "pause";
    QTest::newRow("toggle") << "/tessarin/toggle" << none << "toggle";
    QTest::newRow("reset") << "/tessarin/reset" << none << "reset";
    QTest::newRow("set int") << "/tessarin/set" << QVariantList{90} << "set 90";
    QTest::newRow("set whole float") << "/tessarin/set" << QVariantList{90.0} << "set 90";
    QTest::newRow("set zero") << "/tessarin/set" << QVariantList{0} << "set 0";
    QTest::newRow("set the largest int")
        << "/tessarin/set" << QVariantList{2147483647} << "set 2147483647";
    QTest::newRow("add negative int") << "/tessarin/add" << QVariantList{-60} << "add -60";
    QTest::newRow("add whole float") << "/tessarin/add" << QVariantList{30.0} << "add 30";
    QTest::newRow("preset first") << "/tessarin/preset" << QVariantList{0} << "preset 0";
    QTest::newRow("preset last as float") << "/tessarin/preset" << QVariantList{3.0} << "preset 3";
    QTest::newRow("message trimmed")
        << "/tessarin/message" << QVariantList{"  Wrap up  "} << "message Wrap up";
    QTest::newRow("message in UTF-8")
        << "/tessarin/message" << QVariantList{"Fin — 5 min ✓"} << "message Fin — 5 min ✓";
    // The longest text accepted; the row with 501 characters among the bad messages holds the
    // other side of the limit.
    QTest::newRow("message of 500")
        << "/tessarin/message" << QVariantList{QString(500, 'x')} << "message " + QString(500, 'x');
    QTest::newRow("message clear") << "/tessarin/message/clear" << none << "message/clear";
    // The same address takes text or a number: text is shown as it is, while a number picks a
    // ready-made message.
    QTest::newRow("ready-made by number")
        << "/tessarin/message" << QVariantList{1} << "message/ready 1";
    QTest::newRow("message flash") << "/tessarin/message/flash" << none << "message/flash";
    QTest::newRow("view timer") << "/tessarin/view" << QVariantList{"timer"} << "view 0";
    QTest::newRow("view clock") << "/tessarin/view" << QVariantList{"clock"} << "view 1";
    QTest::newRow("view both") << "/tessarin/view" << QVariantList{"both"} << "view 2";
    QTest::newRow("view by int") << "/tessarin/view" << QVariantList{1} << "view 1";
    QTest::newRow("view by float") << "/tessarin/view" << QVariantList{2.0} << "view 2";
    QTest::newRow("output show") << "/tessarin/output/show" << none << "output/show";
    QTest::newRow("output hide") << "/tessarin/output/hide" << none << "output/hide";
    QTest::newRow("count up") << "/tessarin/count" << QVariantList{"up"} << "count up";
    QTest::newRow("count down") << "/tessarin/count" << QVariantList{"down"} << "count down";
    QTest::newRow("blackout on") << "/tessarin/blackout" << QVariantList{1} << "blackout 1";
    QTest::newRow("blackout off") << "/tessarin/blackout" << QVariantList{0} << "blackout 0";
    // The toggle gives 1 because the row starts from a new fake with its blackout off.
    QTest::newRow("blackout toggle")
        << "/tessarin/blackout" << QVariantList{"toggle"} << "blackout 1";
    // The fake's clock stands at 19:00:00.
    QTest::newRow("until") << "/tessarin/until" << QVariantList{"19:30"} << "count down from 1800";
    // 07:00:30 has already passed at 19:00:00, so the next day's is meant: 18000 seconds to
    // midnight plus 25230 after it make 43230.
    QTest::newRow("until with seconds")
        << "/tessarin/until" << QVariantList{"07:00:30"} << "count down from 43230";
}

void TestOscEndpoint::messageRunsAction()
{
    QFETCH(QString, path);
    QFETCH(QVariantList, args);
    QFETCH(QString, call);

    const quint16 port = listenLocal();
    QVERIFY(port != 0);
    // Through liblo's own client, as a desk running liblo would send it.
    lo_address address = lo_address_new("127.0.0.1", QByteArray::number(port).constData());
    const QByteArray datagram = OscPeer::encode(path.toUtf8().constData(), args);
    int result = 0;
    // Reading the encoded bytes back gives liblo a message with the same arguments and types,
    // which it then encodes itself when sending. The cast is there because liblo's parameter is
    // not const.
    lo_message message = lo_message_deserialise(const_cast<char *>(datagram.constData()),
                                                size_t(datagram.size()), &result);
    QVERIFY(message);
    // liblo returns the number of bytes sent, or -1 on failure, so equality also shows that its
    // encoding is as long as the peer's. The path is passed again because the send call takes it
    // apart from the message.
    QCOMPARE(lo_send_message(address, path.toUtf8().constData(), message), datagram.size());
    lo_message_free(message);
    lo_address_free(address);

    QTRY_COMPARE(target->calls, QStringList{call});
}

void TestOscEndpoint::bundleRunsItsMessages_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("calls");

    // A bundle's messages must run in the order they stand in, nested ones included, which is why
    // the expected calls are lists.
    const QByteArray start = OscPeer::encode("/tessarin/start", {});
    const QByteArray set = OscPeer::encode("/tessarin/set", {90});
    QTest::newRow("two in one bundle") << bundle({set, start}) << QStringList{"set 90", "start"};
    QTest::newRow("a bundle within a bundle")
        << bundle({set, bundle({start})}) << QStringList{"set 90", "start"};
    // The deepest nesting accepted; one level more is among the bad packets.
    QTest::newRow("nested four deep")
        << nested(start, OscEndpoint::kMaxBundleDepth) << QStringList{"start"};
    // A foreign address does not spoil the bundle, unlike an unknown address under /tessarin/,
    // which drops all of it.
    QTest::newRow("others' messages skipped")
        << bundle({OscPeer::encode("/lights/go", {}), start}) << QStringList{"start"};
}

void TestOscEndpoint::bundleRunsItsMessages()
{
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, calls);

    OscPeer peer;
    peer.send(listenLocal(), packet);
    QTRY_COMPARE(target->calls, calls);
}

void TestOscEndpoint::badMessageChangesNothing_data()
{
    addBadMessageRows(true);
}

// Every message one of ours should not run; another program's address only
// where it stands alone (in a bundle it is passed over).
void TestOscEndpoint::addBadMessageRows(bool othersAddresses)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantList>("args");

    QTest::newRow("unknown address") << "/tessarin/explode" << QVariantList{};
    if (othersAddresses)
        QTest::newRow("another program's address") << "/cue/start" << QVariantList{};
    QTest::newRow("the prefix alone") << "/tessarin/" << QVariantList{};
    // OSC lets a sender use wildcards in an address; the endpoint does not expand them, so this
    // counts as an unknown address.
    QTest::newRow("a pattern") << "/tessarin/*" << QVariantList{};
    // This address goes out with state and feedback but is not accepted as a command.
    QTest::newRow("feedback address") << "/tessarin/time" << QVariantList{"01:00"};
    QTest::newRow("start with an argument") << "/tessarin/start" << QVariantList{1};
    QTest::newRow("set without seconds") << "/tessarin/set" << QVariantList{};
    QTest::newRow("set with text") << "/tessarin/set" << QVariantList{"90"};
    QTest::newRow("set with a fraction") << "/tessarin/set" << QVariantList{1.5};
    QTest::newRow("set negative") << "/tessarin/set" << QVariantList{-1};
    QTest::newRow("set with two numbers") << "/tessarin/set" << QVariantList{90, 10};
    // A whole number, so the fraction rule lets it by, but far beyond the 2147483647 a 32-bit int
    // can hold.
    QTest::newRow("add with a huge float") << "/tessarin/add" << QVariantList{1.0e12};
    // Presets count from 0 and the fake accepts 3 as its last, so 4 is the first one past the end.
    QTest::newRow("preset past the list") << "/tessarin/preset" << QVariantList{4};
    QTest::newRow("ready-made past the list") << "/tessarin/message" << QVariantList{5};
    QTest::newRow("ready-made by fraction") << "/tessarin/message" << QVariantList{1.5};
    QTest::newRow("flash with an argument") << "/tessarin/message/flash" << QVariantList{1};
    QTest::newRow("message blank") << "/tessarin/message" << QVariantList{"   "};
    QTest::newRow("message of 501") << "/tessarin/message" << QVariantList{QString(501, 'x')};
    QTest::newRow("view unknown") << "/tessarin/view" << QVariantList{"wall"};
    QTest::newRow("view out of range") << "/tessarin/view" << QVariantList{3};
    QTest::newRow("count with a number") << "/tessarin/count" << QVariantList{1};
    QTest::newRow("count sideways") << "/tessarin/count" << QVariantList{"sideways"};
    QTest::newRow("until with a number") << "/tessarin/until" << QVariantList{1930};
    QTest::newRow("until without a time") << "/tessarin/until" << QVariantList{};
    QTest::newRow("until past the day") << "/tessarin/until" << QVariantList{"24:00"};
    QTest::newRow("set with a time of day") << "/tessarin/set" << QVariantList{"19:30"};
    QTest::newRow("state with an argument") << "/tessarin/state" << QVariantList{1};
}

void TestOscEndpoint::badMessageChangesNothing()
{
    QFETCH(QString, path);
    QFETCH(QVariantList, args);

    OscPeer peer;
    peer.send(listenLocal(), path.toUtf8().constData(), args);
    expectOnlyMarkerAfter(peer);
    // A refused message gets no error reply either. It matters most for the row that sends the
    // state request with an argument, where an answer would otherwise be expected.
    QVERIFY(peer.received().isEmpty());
}

void TestOscEndpoint::badMessageDropsItsBundle_data()
{
    addBadMessageRows(false);
}

// One bad message anywhere in a bundle, first, last or nested, and none of
// the bundle runs.
void TestOscEndpoint::badMessageDropsItsBundle()
{
    QFETCH(QString, path);
    QFETCH(QVariantList, args);

    const QByteArray bad = OscPeer::encode(path.toUtf8().constData(), args);
    const QByteArray set = OscPeer::encode("/tessarin/set", {150});
    const QByteArray message = OscPeer::encode("/tessarin/message", {"W1"});
    OscPeer peer;
    const quint16 port = listenLocal();
    peer.send(port, bundle({set, bad}));
    peer.send(port, bundle({bad, message}));
    // The bad message sits three bundles deep, within the depth allowed, so the message itself is
    // what condemns the good ones at the two outer levels.
    peer.send(port, bundle({set, bundle({message, bundle({bad})})}));
    expectOnlyMarkerAfter(peer);
}

// Packets up to 4096 bytes are read, larger ones dropped unread.
void TestOscEndpoint::packetLimitIsExact()
{
    const QByteArray start = OscPeer::encode("/tessarin/start", {});
    // A bundle of `size` bytes: the start, and another program's message
    // padded to fill it.
    auto bundleOfSize = [&start](int size) {
        // With an empty pad string the bundle is 60 bytes. For 4096 the string gets 4036
        // characters, and as OSC pads strings to multiples of four it grows the bundle by exactly
        // that much. The size asked for must therefore be a multiple of four and at least 60.
        const QByteArray empty = bundle({start, OscPeer::encode("/pad", {QString()})});
        const QByteArray padded =
            bundle({start, OscPeer::encode("/pad", {QString(size - int(empty.size()), 'x')})});
        return padded;
    };
    const QByteArray atLimit = bundleOfSize(OscEndpoint::kMaxPacketSize);
    const QByteArray over = bundleOfSize(OscEndpoint::kMaxPacketSize + 8);
    // Checks the padding sum first: with a wrong size the packets would no longer stand on either
    // side of the limit and the test would prove nothing.
    QCOMPARE(atLimit.size(), 4096);
    QCOMPARE(over.size(), 4104);

    OscPeer peer;
    const quint16 port = listenLocal();
    peer.send(port, over);
    peer.send(port, atLimit);
    QTRY_COMPARE(target->calls, QStringList{QStringLiteral("start")});
    // Both packets hold a start, so one recorded start could also mean that only the first had
    // been read so far. The pause is sent last, and the exact list start, pause shows that just
    // one of the two ran.
    peer.send(port, "/tessarin/pause");
    QTRY_COMPARE(target->calls, (QStringList{QStringLiteral("start"), QStringLiteral("pause")}));
}

void TestOscEndpoint::badPacketIsDropped_data()
{
    QTest::addColumn<QByteArray>("packet");

    const QByteArray start = OscPeer::encode("/tessarin/start", {});
    // UDP can carry a datagram with no bytes at all; it must be taken off the socket without
    // blocking those behind it.
    QTest::newRow("empty datagram") << QByteArray();
    QTest::newRow("address without terminator") << QByteArray("/tessarin/start");
    QTest::newRow("address without type tags") << bytes("/tessarin/start\0", 16);
    QTest::newRow("type tags without comma") << bytes("/tessarin/start\0i\0\0\0\0\0\0\1", 24);
    QTest::newRow("int tag without its data") << bytes("/tessarin/set\0\0\0,i\0\0", 20);
    QTest::newRow("int cut short") << bytes("/tessarin/set\0\0\0,i\0\0\0\0", 22);
    QTest::newRow("more tags than data") << bytes("/tessarin/set\0\0\0,ii\0\0\0\0\x5a", 24);
    QTest::newRow("type tags without terminator") << bytes("/tessarin/set\0\0\0,iii\0\0\0\x5a", 24);
    QTest::newRow("string without terminator") << bytes("/tessarin/message\0\0\0,s\0\0Wrap", 28);
    QTest::newRow("unknown type tag") << bytes("/tessarin/set\0\0\0,X\0\0\0\0\0\x5a", 24);
    // The blob claims 2147483647 bytes while four follow, a length that would overflow a signed
    // 32-bit sum as soon as padding or an offset is added.
    QTest::newRow("blob longer than the packet")
        << bytes("/tessarin/message\0\0\0,b\0\0\x7f\xff\xff\xffxxxx", 32);
    QTest::newRow("bundle header alone") << bytes("#bundle\0", 8);
    // The size field 03 e8 claims 1000 bytes, but only 20 are left in the packet.
    QTest::newRow("bundle element past the end")
        << bytes("#bundle\0\0\0\0\0\0\0\0\1\0\0\x03\xe8/tessarin/start\0,\0\0\0", 40);
    QTest::newRow("bundle element of size zero") << bytes("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\0", 20);
    // The size 0x13 is 19, one less than the message really takes; OSC element sizes are multiples
    // of four.
    QTest::newRow("bundle element of odd size")
        << bytes("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x13/tessarin/start\0,\0\0\0", 40);
    QTest::newRow("bundle with a broken message")
        << bundle({start, bytes("/tessarin/set\0\0\0,i\0\0", 20)});
    QTest::newRow("bundle nested five deep") << nested(start, OscEndpoint::kMaxBundleDepth + 1);
    QTest::newRow("bundle nested 100 deep") << nested(start, 100);
    // About 65000 bytes still fit one IPv4 datagram, so the packet really is sent and it is the
    // endpoint that has to refuse it.
    QTest::newRow("64 KiB packet") << OscPeer::encode("/tessarin/message", {QString(65000, 'x')});
}

void TestOscEndpoint::badPacketIsDropped()
{
    QFETCH(QByteArray, packet);

    OscPeer peer;
    const quint16 port = listenLocal();
    // Starts after listenLocal(), so a warning about a failed listen still reaches the console.
    // Dropping a packet must not write a line, neither from the endpoint nor from a library below
    // it.
    StderrCapture stderrText;
    peer.send(port, packet);
    expectOnlyMarkerAfter(peer);
    QCOMPARE(stderrText.text(), QByteArray());
}

void TestOscEndpoint::elementPastThePacketDropsItsBundle_data()
{
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<QByteArray>("cut"); // the whole packet's last 4 bytes missing
    QTest::addColumn<QStringList>("calls");

    const QByteArray start = OscPeer::encode("/tessarin/start", {});
    const QByteArray set = OscPeer::encode("/tessarin/set", {77});
    const QStringList calls{QStringLiteral("start"), QStringLiteral("set 77")};
    // The bundle takes 68 bytes, and its last element claims 24. With 4 bytes chopped off only 20
    // of them are left, and the missing ones are the number 77.
    const QByteArray inner = bundle({start, set});
    QTest::newRow("the bundle's last element") << inner << inner.chopped(4) << calls;
    // The outer bundle's size for it is right; the inner one's last is not.
    QTest::newRow("a nested bundle's last element")
        << bundle({inner}) << bundle({inner.chopped(4)}) << calls;
}

// A bundle whose last element claims 4 bytes more than the packet holds is
// dropped whole, its good first message included. The whole packet goes
// first, so reading past the cut one's end would find its last 4 bytes (the
// 77) and run it; and on a buffer of the packet's own size, the sanitizer
// reports any read past it.
void TestOscEndpoint::elementPastThePacketDropsItsBundle()
{
    QFETCH(QByteArray, whole);
    QFETCH(QByteArray, cut);
    QFETCH(QStringList, calls);

    OscPeer peer;
    const quint16 port = listenLocal();
    peer.send(port, whole);
    QTRY_COMPARE(target->calls, calls);
    // The whole packet has just run both its calls; without clearing them the marker check could
    // not match.
    target->calls.clear();
    peer.send(port, cut);
    expectOnlyMarkerAfter(peer);

    // A QByteArray keeps a zero byte after its data, so a short overread there would stay inside
    // its own memory. The block made here ends exactly with the packet.
    const auto exact = std::make_unique<char[]>(std::size_t(cut.size()));
    std::memcpy(exact.get(), cut.constData(), std::size_t(cut.size()));
    const RemoteActions actions(target);
    std::vector<OscCommand> commands;
    // The first element is valid and comes before the cut one, so the empty list shows that a
    // failed parse hands over no commands, not even those read before the fault.
    QVERIFY(!OscCommand::parsePacket(exact.get(), int(cut.size()), actions, commands));
    QVERIFY(commands.empty());
}

void TestOscEndpoint::floodLeavesEndpointAnswering()
{
    const quint16 port = listenLocal();
    // None of these may run anything. The nested one does hold a valid start, which only its depth
    // keeps from running, so the check for no calls covers that limit under load too.
    const QList<QByteArray> packets{
        OscPeer::encode("/tessarin/set", {"ninety"}),
        bytes("/tessarin/set\0\0\0,i\0\0", 20),
        nested(OscPeer::encode("/tessarin/start", {}), 100),
        OscPeer::encode("/tessarin/unknown", {1, 2.5, "x"}),
        bytes("garbage", 7),
    };
    // Warm up allocations, then flood from another thread while this one
    // runs its loop, as a desk on the network would.
    flood(port, packets, 2000);
    QVERIFY(answersState(port));
    // Read after the warm-up, so buffers that grow once at the first load do not count as growth.
    const qint64 before = residentBytes();

    // Written by the sending thread and polled by this one, hence atomic. The wait below runs the
    // event loop meanwhile, which is what lets the endpoint read while the flood comes in.
    std::atomic<bool> done{false};
    StderrCapture stderrText;
    std::thread sender([&] {
        flood(port, packets, 100000);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    sender.join();

    QVERIFY(answersState(port));
    QVERIFY(target->calls.isEmpty());
    QCOMPARE(stderrText.text(), QByteArray());
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back on purpose, and its leak
    // check at exit covers this build; elsewhere the resident size tells.
    const qint64 growth = residentBytes() - before;
    // 4 MiB over 100000 packets is about 42 bytes each, so even a small leak per packet shows if
    // most of them are read, while ordinary allocator noise stays below it.
    QVERIFY2(growth < 4 * 1024 * 1024, qPrintable(QString::number(growth)));
#else
    Q_UNUSED(before);
#endif
}

void TestOscEndpoint::stateRepliesToSender()
{
    RemoteState state;
    state.seconds = 754;
    state.text = QStringLiteral("12:34");
    state.running = true;
    state.phase = QStringLiteral("warning");
    state.message = QStringLiteral("Wrap up");
    target->setState(state);

    OscPeer peer;
    peer.send(listenLocal(), "/tessarin/state");
    // A received message is written as its address, its type tag and its value. The running flag
    // travels as an int, 1 or 0.
    const QStringList expected{
        "/tessarin/time s 12:34",    "/tessarin/seconds i 754",     "/tessarin/running i 1",
        "/tessarin/phase s warning", "/tessarin/message s Wrap up",
    };
    QTRY_COMPARE(peer.received(), expected);
    // Asking for the state is answered by the endpoint and must not reach the target as an action.
    QVERIFY(target->calls.isEmpty());
}

void TestOscEndpoint::feedbackSendsWhatChanged()
{
    RemoteState state;
    state.seconds = 90;
    state.text = QStringLiteral("01:30");
    state.phase = QStringLiteral("normal");
    target->setState(state);
    listenLocal();

    OscPeer desk;
    // Setting a destination sends the full state at once, so a desk need not wait for the next
    // change to be up to date.
    endpoint->setFeedback(QStringLiteral("127.0.0.1"), desk.port());
    const QStringList all{
        "/tessarin/time s 01:30",   "/tessarin/seconds i 90", "/tessarin/running i 0",
        "/tessarin/phase s normal", "/tessarin/message s ",
    };
    QTRY_COMPARE(desk.received(), all);

    // One tick: only the time moves. A change of nothing sends nothing.
    desk.clear();
    // The same state again. Its silence is proved by the exact list below, where a repeated
    // message would show up as an extra entry.
    target->setState(state);
    state.seconds = 89;
    state.text = QStringLiteral("01:29");
    state.running = true;
    target->setState(state);
    const QStringList tick{"/tessarin/time s 01:29", "/tessarin/seconds i 89",
                           "/tessarin/running i 1"};
    QTRY_COMPARE(desk.received(), tick);

    state.phase = QStringLiteral("critical");
    state.message = QStringLiteral("Stop");
    target->setState(state);
    // The desk was not cleared after the tick, so the list goes on from there; the unchanged time,
    // seconds and running flag must not come again.
    const QStringList cue =
        tick + QStringList{"/tessarin/phase s critical", "/tessarin/message s Stop"};
    QTRY_COMPARE(desk.received(), cue);
}

void TestOscEndpoint::feedbackStopsWhenCleared()
{
    listenLocal();
    OscPeer desk;
    endpoint->setFeedback(QStringLiteral("127.0.0.1"), desk.port());
    QTRY_COMPARE(desk.received().size(), 5);
    // An empty host with port 0 turns the feedback off.
    endpoint->setFeedback(QString(), 0);

    RemoteState state;
    state.seconds = 5;
    target->setState(state);
    // The state reply goes out after any feedback would have.
    OscPeer peer;
    peer.send(endpoint->port(), "/tessarin/state");
    QTRY_COMPARE(peer.received().size(), 5);
    QCOMPARE(desk.received().size(), 5);
}

// The cue and the offset are heard only while a running order is loaded; its
// unloading sends them empty once.
void TestOscEndpoint::cueFeedbackFollowsRunningOrder()
{
    RemoteState state;
    state.text = QStringLiteral("05:00");
    state.phase = QStringLiteral("normal");
    state.show.loaded = true;
    state.show.offset = -80;
    state.cue.title = QStringLiteral("Keynote");
    target->setState(state);
    listenLocal();

    OscPeer desk;
    endpoint->setFeedback(QStringLiteral("127.0.0.1"), desk.port());
    // The usual five messages, then the cue and the offset that a loaded running order adds.
    QTRY_COMPARE(desk.received().size(), 7);
    QCOMPARE(desk.received().mid(5),
             (QStringList{"/tessarin/cue s Keynote", "/tessarin/offset i -80"}));

    desk.clear();
    state.cue.title = QStringLiteral("Panel");
    target->setState(state);
    QTRY_COMPARE(desk.received(), QStringList{"/tessarin/cue s Panel"});

    desk.clear();
    // Only the show and the cue go back to their defaults; time and phase stay as they were, so
    // they must not be sent again.
    state.show = RemoteState::Show();
    state.cue = RemoteState::Cue();
    target->setState(state);
    QTRY_COMPARE(desk.received(), (QStringList{"/tessarin/cue s ", "/tessarin/offset i 0"}));

    OscPeer peer;
    // The fake has no cues yet, so both commands are refused and only the marker gets through.
    peer.send(endpoint->port(), "/tessarin/cue/next");
    peer.send(endpoint->port(), "/tessarin/cue/go", {1});
    expectOnlyMarkerAfter(peer);
    target->calls.clear();
    target->cues = 3;
    target->cue = 0;
    peer.send(endpoint->port(), "/tessarin/cue/go", {2});
    peer.send(endpoint->port(), "/tessarin/cue/next");
    peer.send(endpoint->port(), "/tessarin/cue/go", {"two"});
    // The "two" was sent last and may still be unread when this matches. A call from it would then
    // land in the next list, which is also compared exactly, because the socket delivers it before
    // the undo.
    QTRY_COMPARE(target->calls, (QStringList{"cue/go 2", "cue/next"}));
    // Undo and redo take no argument; with nothing to redo, redo is dropped.
    target->calls.clear();
    // One step to undo and none to redo: the plain undo runs, the one with an argument and the
    // redo are dropped, and the start closes the list as a marker.
    target->undoSteps = 1;
    peer.send(endpoint->port(), "/tessarin/cue/undo");
    peer.send(endpoint->port(), "/tessarin/cue/undo", {1});
    peer.send(endpoint->port(), "/tessarin/cue/redo");
    peer.send(endpoint->port(), "/tessarin/start");
    QTRY_COMPARE(target->calls, (QStringList{"cue/undo", "start"}));
}

void TestOscEndpoint::feedbackReachesIpv6()
{
    OscPeer desk{QHostAddress(QHostAddress::LocalHostIPv6)};
    // Port 0 means that the peer could not bind to the IPv6 loopback.
    if (desk.port() == 0)
        QSKIP("no IPv6 loopback here");
    // The endpoint receives on IPv4 loopback; its feedback goes out apart.
    listenLocal();
    endpoint->setFeedback(QStringLiteral("::1"), desk.port());
    QTRY_COMPARE(desk.received().size(), 5);
}

void TestOscEndpoint::feedbackHostByName()
{
    // A bare root file system (debootstrap) has no /etc/hosts.
    if (QHostInfo::fromName(QStringLiteral("localhost")).addresses().isEmpty())
        QSKIP("\"localhost\" does not resolve on this machine (is there an /etc/hosts?)");
    // "localhost" may name either loopback first: listen on both.
    OscPeer deskIpv4;
    // Takes the same port number as the IPv4 peer, because feedback goes to one port whichever
    // address the name resolves to.
    OscPeer deskIpv6{QHostAddress(QHostAddress::LocalHostIPv6), deskIpv4.port()};
    listenLocal();
    endpoint->setFeedback(QStringLiteral("localhost"), deskIpv4.port());
    QTRY_COMPARE(deskIpv4.received().size() + deskIpv6.received().size(), 5);
}

void TestOscEndpoint::senderFilter_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("another IPv4 host") << QStringList{"192.0.2.1"} << false;
    QTest::newRow("IPv6 loopback only") << QStringList{"::1"} << false;
    QTest::newRow("another host, mapped") << QStringList{"::ffff:192.0.2.1"} << false;
    // An address in the same loopback range is not enough: the sender's whole address must match
    // an entry.
    QTest::newRow("a neighbour on loopback") << QStringList{"127.0.0.3"} << false;
    QTest::newRow("listed") << QStringList{"192.0.2.1", "127.0.0.1"} << true;
    // An IPv4 address written in its IPv6-mapped form must still match a sender that arrives over
    // plain IPv4.
    QTest::newRow("listed, mapped") << QStringList{"::ffff:127.0.0.1"} << true;
}

void TestOscEndpoint::senderFilter()
{
    QFETCH(QStringList, allowed);
    QFETCH(bool, admitted);

    // The marker comes from 127.0.0.2, which is always on the list, so it
    // shows that the packet before it was read.
    QList<QHostAddress> list = OscEndpoint::parseSenders(allowed);
    list.append(QHostAddress(QStringLiteral("127.0.0.2")));
    const quint16 port = listenLocal(list);

    OscPeer stranger;
    stranger.send(port, "/tessarin/set", {60});
    stranger.send(port, "/tessarin/state");
    OscPeer marker(QHostAddress(QStringLiteral("127.0.0.2")));
    marker.send(port, "/tessarin/reset");
    // Looks for the reset instead of comparing the list, since an admitted sender's "set 60"
    // stands before it. The exact lists follow once both packets are known to be read.
    QTRY_VERIFY(target->calls.contains(QStringLiteral("reset")));
    if (admitted) {
        QCOMPARE(target->calls, (QStringList{"set 60", "reset"}));
        QTRY_COMPARE(stranger.received().size(), 5);
    } else {
        QCOMPARE(target->calls, QStringList{"reset"});
        // The filter covers questions as well as commands: a sender off the list does not get the
        // state either.
        QVERIFY(stranger.received().isEmpty());
    }
}

void TestOscEndpoint::portInUseIsReported()
{
    QUdpSocket holder;
    // The socket holds its port until the end of the test, so the second try needs port 0 to find
    // another one.
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    QVERIFY(!endpoint->listen(holder.localPort(), {}));
    QVERIFY(!endpoint->isListening());
    // The text names the port that was asked for, so the user can tell which one to change.
    QCOMPARE(endpoint->errorString(), QStringLiteral("Port %1 is in use").arg(holder.localPort()));

    // A second try on a free port works, and clears the error.
    QVERIFY(endpoint->listen(0, {}));
    QVERIFY(endpoint->isListening());
    QVERIFY(endpoint->errorString().isEmpty());
}

void TestOscEndpoint::closeStopsReceiving()
{
    const quint16 port = listenLocal();
    endpoint->close();
    QVERIFY(!endpoint->isListening());
    // The port is free again at once.
    QUdpSocket taker;
    // No event loop runs between close() and this bind, so the endpoint must release its socket
    // within the call and not leave it to a deferred deletion.
    QVERIFY(taker.bind(QHostAddress::LocalHost, port));
}

TESSARIN_CORE_TEST_MAIN(TestOscEndpoint)
#include "tst_oscendpoint.moc"
