#include "oscendpoint.h"

#include "osccommand.h"

#include "remotestate.h"
#include "remotetarget.h"

#include <QHostInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <lo/lo.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// Bad packets are dropped on purpose; liblo reports each one here, and a
// flood of them must not flood the terminal too.
void ignoreError(int, const char *, const char *) {}

// The feedback messages, by address.
struct Outgoing
{
    const char *path;
    lo_message message;
};

std::vector<Outgoing> feedbackMessages(const RemoteState &state, unsigned changedMask)
{
    std::vector<Outgoing> out;
    const auto add = [&](unsigned bit, const char *path, auto fill) {
        if (!(changedMask & bit))
            return;
        lo_message message = lo_message_new();
        fill(message);
        out.push_back(Outgoing{path, message});
    };
    add(1, "/tessarin/time",
        [&](lo_message m) { lo_message_add_string(m, state.text.toUtf8().constData()); });
    add(2, "/tessarin/seconds", [&](lo_message m) { lo_message_add_int32(m, state.seconds); });
    add(4, "/tessarin/running", [&](lo_message m) { lo_message_add_int32(m, state.running); });
    add(8, "/tessarin/phase",
        [&](lo_message m) { lo_message_add_string(m, state.phase.toUtf8().constData()); });
    add(16, "/tessarin/message",
        [&](lo_message m) { lo_message_add_string(m, state.message.toUtf8().constData()); });
    // Without a running order the cue title is empty and the offset 0.
    add(32, "/tessarin/cue",
        [&](lo_message m) { lo_message_add_string(m, state.cue.title.toUtf8().constData()); });
    add(64, "/tessarin/offset", [&](lo_message m) { lo_message_add_int32(m, state.show.offset); });
    return out;
}

constexpr unsigned kCueFeedback = 32 | 64;
constexpr unsigned kAllFeedback = 31 | kCueFeedback;

// The cue and the offset go out only while a running order is loaded, so a
// desk that knows nothing of running orders hears what it always heard.
unsigned allFeedbackFor(const RemoteState &state)
{
    return state.show.loaded ? kAllFeedback : kAllFeedback & ~kCueFeedback;
}

QByteArray serialise(const Outgoing &out)
{
    size_t length = 0;
    void *bytes = lo_message_serialise(out.message, out.path, nullptr, &length);
    const QByteArray data(static_cast<const char *>(bytes), qsizetype(bytes ? length : 0));
    std::free(bytes);
    return data;
}

} // namespace

void OscEndpoint::LoServerDeleter::operator()(void *s) const
{
    lo_server_free(static_cast<lo_server>(s));
}

OscEndpoint::OscEndpoint(RemoteTarget *target, QObject *parent)
    : QObject(parent)
    , actions(target)
    , target(target)
    , feedbackSocket(new QUdpSocket(this))
{}

// Feedback follows the show only while it has somewhere to go: with OSC off
// the remote target's changes cost nothing here.
void OscEndpoint::followTarget()
{
    const bool wanted = !feedbackHost.isNull() && isListening();
    if (wanted == bool(targetLink))
        return;
    if (wanted) {
        targetLink = connect(target, &RemoteTarget::changed, this, &OscEndpoint::sendFeedback);
    } else {
        disconnect(targetLink);
        targetLink = QMetaObject::Connection();
    }
}

OscEndpoint::~OscEndpoint()
{
    close();
}

bool OscEndpoint::listen(quint16 port, const QList<QHostAddress> &allowedSenders)
{
    // This computer only: on loopback, so the port is not even open to the
    // network. With an allow list: every interface, filtered per packet.
    return listen(allowedSenders.isEmpty() ? QHostAddress(QHostAddress::LocalHost)
                                           : QHostAddress(QHostAddress::Any),
                  port, allowedSenders);
}

bool OscEndpoint::listen(const QHostAddress &localAddress, quint16 port,
                         const QList<QHostAddress> &allowedSenders)
{
    close();
    localOnly = allowedSenders.isEmpty();
    allowed.clear();
    for (const QHostAddress &address : allowedSenders)
        allowed.push_back(OscSocket::address16(address));

    const int fd = OscSocket::open(localAddress, port);
    if (fd < 0) {
        error = errno == EADDRINUSE ? QStringLiteral("Port %1 is in use").arg(port)
                                    : QStringLiteral("Cannot receive OSC on port %1: %2")
                                          .arg(port)
                                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // liblo 0.31 binds only the wildcard address, so the server is made on
    // a free port and our own socket, bound as chosen above, takes the place
    // of liblo's. liblo then parses what that socket receives and closes it.
    server.reset(lo_server_new_with_proto(nullptr, LO_UDP, ignoreError));
    if (!server || ::dup3(fd, lo_server_get_socket_fd(server.get()), O_CLOEXEC) < 0) {
        ::close(fd);
        server.reset();
        error = QStringLiteral("Cannot receive OSC on port %1").arg(port);
        return false;
    }
    ::close(fd);

    socketFd = lo_server_get_socket_fd(server.get());
    boundPort = OscSocket::localPort(socketFd);
    error.clear();
    notifier = new QSocketNotifier(qintptr(socketFd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &OscEndpoint::readPending);
    lastFeedback.reset();
    followTarget();
    sendFeedback();
    return true;
}

void OscEndpoint::close()
{
    delete notifier;
    notifier = nullptr;
    server.reset();
    socketFd = -1;
    boundPort = 0;
    followTarget();
}

bool OscEndpoint::isListening() const
{
    return server != nullptr;
}

quint16 OscEndpoint::port() const
{
    return boundPort;
}

QString OscEndpoint::errorString() const
{
    return error;
}

void OscEndpoint::setFeedback(const QString &host, quint16 port)
{
    if (feedbackLookup >= 0)
        QHostInfo::abortHostLookup(feedbackLookup);
    feedbackLookup = -1;
    feedbackPort = port;
    setFeedbackError(QString());
    setFeedbackAddress(QHostAddress());
    const QString name = host.trimmed();
    if (name.isEmpty() || port == 0)
        return;
    const QHostAddress literal(name);
    if (!literal.isNull()) {
        setFeedbackAddress(literal);
        return;
    }
    // A name: never a blocking lookup on the thread that runs the show.
    feedbackLookup = QHostInfo::lookupHost(name, this, [this, name](const QHostInfo &info) {
        feedbackLookup = -1;
        if (info.addresses().isEmpty())
            setFeedbackError(QStringLiteral("Feedback host %1 not found").arg(name));
        else
            setFeedbackAddress(info.addresses().constFirst());
    });
}

void OscEndpoint::setFeedbackError(const QString &text)
{
    if (text == feedbackProblem)
        return;
    feedbackProblem = text;
    emit feedbackErrorChanged();
}

void OscEndpoint::setFeedbackAddress(const QHostAddress &address)
{
    feedbackHost = address;
    lastFeedback.reset();
    followTarget();
    sendFeedback();
}

std::optional<QHostAddress> OscEndpoint::parseSender(const QString &text)
{
    // QHostAddress also takes short IPv4 forms such as "10.1"; an operator
    // who typed that most likely meant something else.
    static const QRegularExpression dotted(
        QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    const QString trimmed = text.trimmed();
    QHostAddress address;
    if (!address.setAddress(trimmed))
        return std::nullopt;
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !dotted.match(trimmed).hasMatch())
        return std::nullopt;
    return address;
}

QList<QHostAddress> OscEndpoint::parseSenders(const QStringList &lines)
{
    QList<QHostAddress> list;
    for (const QString &line : lines) {
        if (const std::optional<QHostAddress> address = parseSender(line))
            list.append(*address);
    }
    return list;
}

void OscEndpoint::readPending()
{
    for (int i = 0; i < kMaxPacketsPerWake && socketFd >= 0; ++i) {
        senderLength = sizeof sender;
        // MSG_TRUNC reports a datagram's real size, so one too large for the
        // buffer is recognised and dropped rather than parsed in part.
        const ssize_t size = ::recvfrom(socketFd, buffer, sizeof buffer, MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&sender), &senderLength);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return; // drained (EAGAIN) or a socket error: wait for the next wake-up
        }
        if (size > kMaxPacketSize || !isAllowed(sender))
            continue;
        handlePacket(buffer, int(size));
    }
}

bool OscEndpoint::isAllowed(const sockaddr_storage &from) const
{
    const std::optional<Address16> address = OscSocket::address16(from);
    if (!address)
        return false;
    if (localOnly) {
        static constexpr Address16 ipv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        const bool ipv4Loopback =
            std::all_of(address->begin(), address->begin() + 10, [](quint8 b) { return b == 0; }) &&
            (*address)[10] == 0xff && (*address)[11] == 0xff && (*address)[12] == 127;
        return ipv4Loopback || *address == ipv6Loopback;
    }
    for (const Address16 &candidate : allowed) {
        if (candidate == *address)
            return true;
    }
    return false;
}

void OscEndpoint::handlePacket(char *data, int size)
{
    std::vector<OscCommand> commands;
    if (!OscCommand::parsePacket(data, size, actions, commands))
        return;
    for (const OscCommand &command : commands) {
        if (command.isStateRequest)
            replyState();
        else
            actions.run(command.action, command.params);
    }
}

void OscEndpoint::replyState()
{
    const RemoteState state = target->state();
    const std::vector<Outgoing> messages = feedbackMessages(state, allFeedbackFor(state));
    for (const Outgoing &out : messages) {
        const QByteArray bytes = serialise(out);
        ::sendto(socketFd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT,
                 reinterpret_cast<sockaddr *>(&sender), senderLength);
        lo_message_free(out.message);
    }
}

void OscEndpoint::sendFeedback()
{
    if (feedbackHost.isNull() || !isListening())
        return;
    const RemoteState state = target->state();
    const Feedback now{state.text,    state.seconds,   state.running,    state.phase,
                       state.message, state.cue.title, state.show.offset};
    unsigned changed = allFeedbackFor(state);
    if (lastFeedback) {
        changed = (now.time != lastFeedback->time ? 1u : 0u) |
                  (now.seconds != lastFeedback->seconds ? 2u : 0u) |
                  (now.running != lastFeedback->running ? 4u : 0u) |
                  (now.phase != lastFeedback->phase ? 8u : 0u) |
                  (now.message != lastFeedback->message ? 16u : 0u) |
                  (now.cue != lastFeedback->cue ? 32u : 0u) |
                  (now.offset != lastFeedback->offset ? 64u : 0u);
    }
    lastFeedback = now;
    if (changed == 0)
        return;
    const std::vector<Outgoing> messages = feedbackMessages(state, changed);
    for (const Outgoing &out : messages) {
        feedbackSocket->writeDatagram(serialise(out), feedbackHost, feedbackPort);
        lo_message_free(out.message);
    }
}
