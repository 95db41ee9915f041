/*
 * Measures how long a command takes to show up as damage on a window, over three transports. run()
 * opens one loopback socket per transport and wraps the wording of its commands in a Transport;
 * runTransport() drives that through the four commands in turn, and timeOne() does the measuring
 * for each of them. datagrams() uses the same timeOne() on a bare socket, so its figures compare
 * directly. The calls block, so they must run off the thread that serves the commands and paints
 * the windows.
 */
#include "synclients.h"

#include "damagewatch.h"
#include "remotesettings.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace SyncClients {

namespace {

constexpr int kWaitMs = 1000; // a command that changed nothing by then is lost
constexpr int kSettleMs = 40; // between commands: the last one's paints are over
// Longest wait for the WebSocket upgrade's answer; readAnswer() waits a tenth of it, 200 ms, per
// round.
constexpr int kIoTimeoutMs = 2000;

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Returns a socket connected to the loopback port, which the caller closes, or -1. For a datagram
// socket connect() only fixes the peer, so that send() needs no address.
int connectTo(quint16 port, int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // Without this, Nagle's algorithm could hold back a small command until earlier data is
    // acknowledged, and that wait would count as latency.
    if (type == SOCK_STREAM) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// send() may take only part of the data, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a closed peer into a false return instead of a SIGPIPE that ends the process.
bool sendAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads what has come, waiting at most `ms` for the first byte.
QByteArray readSome(int fd, int ms)
{
    QByteArray data;
    pollfd p{fd, POLLIN, 0};
    // Once something has arrived the wait drops to 0, so the loop takes what is already there and
    // stops. With `ms` 0 it only drains the socket.
    while (::poll(&p, 1, data.isEmpty() ? ms : 0) > 0) {
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

// Reads until `data` holds a whole HTTP answer (headers and its body).
QByteArray readAnswer(int fd)
{
    QByteArray data;
    for (int rounds = 0; rounds < 50; ++rounds) {
        data += readSome(fd, kIoTimeoutMs / 10);
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        // The name with its colon is 15 characters long, and the number is cut at the line's end:
        // "Content-Length: 17" gives 17. An answer without the header counts as having no body.
        const qsizetype at = data.toLower().indexOf("content-length:");
        const int length =
            at >= 0 ? data.mid(at + 15, 12).trimmed().split('\r').value(0).toInt() : 0;
        // The 4 is the blank line's "\r\n\r\n", which `end` points at the start of.
        if (data.size() >= end + 4 + length)
            break;
    }
    return data;
}

// One command's latency: `send` writes it; the clock starts when it returns.
bool timeOne(const std::function<bool()> &send, DamageWatch &window, Result &result)
{
    // Paints of the previous command must be over and their events taken away before sending, or
    // they could pass for this command's damage.
    pause(kSettleMs);
    window.take();
    if (!send())
        return false;
    const double sent = DamageWatch::steadyNowMs();
    const DamageWatch::Event first = window.firstAfter(sent, kWaitMs);
    // A negative wall time marks that no damage came within kWaitMs. A failed send returned
    // earlier and counts neither as a latency nor as lost.
    if (first.wallMs < 0)
        ++result.lost;
    else
        result.latencies.append(first.steadyMs - sent);
    return true;
}

QByteArray httpRequest(const RemoteSettings &remote, const QByteArray &path,
                       const QByteArray &body = QByteArray())
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(remote.port) +
           "\r\nAuthorization: Bearer " + remote.key.toLatin1() +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// Builds one unfragmented text frame (0x81), masked as WebSocket requires of clients. An 18-byte
// text has the length byte 0x80 | 18 = 0x92; from 126 bytes on, the marker 126 and a 16-bit
// big-endian length follow, which holds up to 65535 bytes.
QByteArray maskedFrame(const QByteArray &text)
{
    QByteArray frame;
    frame.append(char(0x81));
    if (text.size() < 126) {
        frame.append(char(0x80 | text.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char((text.size() >> 8) & 0xff));
        frame.append(char(text.size() & 0xff));
    }
    const quint32 mask = QRandomGenerator::global()->generate();
    // The mask's bytes go out lowest first, and the loop below must pick them in the same order or
    // the server unmasks garbage.
    for (int i = 0; i < 4; ++i)
        frame.append(char((mask >> (8 * i)) & 0xff));
    for (qsizetype i = 0; i < text.size(); ++i)
        frame.append(char(text.at(i) ^ char((mask >> (8 * (i % 4))) & 0xff)));
    return frame;
}

// OSC strings end in at least one zero and fill up to a multiple of 4: "/tessarin/set" has 13
// bytes and becomes 16, while a 4-byte string becomes 8.
QByteArray oscPadded(QByteArray bytes)
{
    bytes.append('\0');
    while (bytes.size() % 4)
        bytes.append('\0');
    return bytes;
}

// The type tags start with a comma even when there are no arguments. `args` must already be padded
// and big-endian, as oscPadded() and oscInt() return them.
QByteArray oscMessage(const QByteArray &address, const QByteArray &types = QByteArray(),
                      const QByteArray &args = QByteArray())
{
    return oscPadded(address) + oscPadded("," + types) + args;
}

QByteArray oscInt(int value)
{
    const quint32 v = htonl(quint32(value));
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// The four commands over one transport, `count` each, as that transport
// words them.
struct Transport
{
    QString name;
    // `i` varies the value of set and message, and start and pause ignore it. False means the
    // command was not sent in full.
    std::function<bool(const QByteArray &what, int i)> send;
};

void runTransport(const Transport &t, int count, DamageWatch &stage, DamageWatch &controls,
                  Results &results)
{
    // Every set changes the time on stage, also the first one after another
    // transport's last: the numbering runs on across transports.
    static int sets = 0;
    Result set{t.name, QStringLiteral("set"), QStringLiteral("stage"), {}, 0};
    Result message{t.name, QStringLiteral("message"), QStringLiteral("stage"), {}, 0};
    Result start{t.name, QStringLiteral("start"), QStringLiteral("control"), {}, 0};
    Result stop{t.name, QStringLiteral("pause"), QStringLiteral("control"), {}, 0};
    for (int i = 0; i < count; ++i) {
        // The parity of `sets` picks 299 or 298 seconds. With a count of 3 the first transport
        // sends 299, 298, 299, and the next begins with 298.
        timeOne([&] { return t.send("set", sets++); }, stage, set);
        timeOne([&] { return t.send("message", i); }, stage, message);
        // Start and pause take turns so that each finds the show in the state the other left and
        // has something to change on the control window.
        timeOne([&] { return t.send("start", i); }, controls, start);
        timeOne([&] { return t.send("pause", i); }, controls, stop);
    }
    results << set << message << start << stop;
}

} // namespace

Results run(const RemoteSettings &remote, int count, DamageWatch &stage, DamageWatch &controls)
{
    Results results;
    // HTTP: one keep-alive connection; each answer read after its damage.
    const int http = connectTo(quint16(remote.port), SOCK_STREAM);
    if (http >= 0) {
        const Transport t{
            QStringLiteral("HTTP"), [&](const QByteArray &what, int i) {
                QByteArray request;
                if (what == "set")
                    request =
                        httpRequest(remote, "/api/set?seconds=" + QByteArray::number(299 - i % 2));
                else if (what == "message")
                    request =
                        httpRequest(remote, "/api/message", "Wrap up " + QByteArray::number(i));
                else
                    request = httpRequest(remote, "/api/" + what);
                // Read here, before the send, the answer stays outside the timed span and does not
                // pile up on the kept-alive connection.
                readAnswer(http); // the previous command's
                return sendAll(http, request);
            }};
        runTransport(t, count, stage, controls, results);
        ::close(http);
    }
    // WebSocket: the upgrade, then masked text frames; the state messages
    // the server sends back are read and dropped before each command.
    const int ws = connectTo(quint16(remote.port), SOCK_STREAM);
    if (ws >= 0) {
        const QByteArray upgrade =
            "GET /ws?key=" + remote.key.toLatin1() +
            " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(remote.port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n";
        // Frames may only follow once the server has answered with status 101, switching
        // protocols.
        if (sendAll(ws, upgrade) && readSome(ws, kIoTimeoutMs).contains(" 101 ")) {
            const Transport t{QStringLiteral("WebSocket"), [&](const QByteArray &what, int i) {
                                  readSome(ws, 0);
                                  // The closing brace is added at the send, so a set reads
                                  // {"action":"set","seconds":299}.
                                  QByteArray json = R"({"action":")" + what + '"';
                                  if (what == "set")
                                      json += R"(,"seconds":)" + QByteArray::number(299 - i % 2);
                                  else if (what == "message")
                                      json += R"(,"text":"Wrap up )" + QByteArray::number(i) + '"';
                                  return sendAll(ws, maskedFrame(json + '}'));
                              }};
            runTransport(t, count, stage, controls, results);
        }
        ::close(ws);
    }
    // OSC: one datagram each.
    const int osc = connectTo(quint16(remote.oscPort), SOCK_DGRAM);
    if (osc >= 0) {
        const Transport t{
            QStringLiteral("OSC"), [&](const QByteArray &what, int i) {
                QByteArray packet;
                if (what == "set")
                    packet = oscMessage("/tessarin/set", "i", oscInt(299 - i % 2));
                else if (what == "message")
                    packet = oscMessage("/tessarin/message", "s",
                                        oscPadded("Wrap up " + QByteArray::number(i)));
                else
                    packet = oscMessage("/tessarin/" + what);
                return ::send(osc, packet.constData(), size_t(packet.size()), 0) == packet.size();
            }};
        runTransport(t, count, stage, controls, results);
        ::close(osc);
    }
    return results;
}

QList<double> datagrams(quint16 port, int count, DamageWatch &watch)
{
    Result floor;
    const int fd = connectTo(port, SOCK_DGRAM);
    if (fd < 0)
        return {};
    for (int i = 0; i < count; ++i) {
        // The two numbers alternate so that every datagram changes the label's text; setting the
        // same text again would paint nothing.
        const QByteArray text = QByteArray::number(i % 2 ? 12345 : 67890);
        timeOne([&] { return ::send(fd, text.constData(), size_t(text.size()), 0) > 0; }, watch,
                floor);
    }
    ::close(fd);
    return floor.latencies;
}

} // namespace SyncClients
