#pragma once

#include "oscsocket.h"
#include "remoteactions.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QUdpSocket;
class RemoteTarget;
struct RemoteState;

// OSC over UDP for show controllers and lighting desks: /tessarin/<action>
// runs the shared action table, /tessarin/state answers the sender, and an
// optional feedback destination hears the time, phase and message whenever
// they change. It lives on the GUI thread: liblo parses and dispatches, a
// socket notifier wakes it, and each wake-up reads a bounded number of
// packets so a flood cannot starve the countdown or the windows.
class OscEndpoint final : public QObject
{
    Q_OBJECT

public:
    // Packets read per wake-up before the event loop runs again.
    static constexpr int kMaxPacketsPerWake = 256;
    // Larger datagrams are dropped unparsed; a full 500-character message
    // in UTF-8 fits with room to spare.
    static constexpr int kMaxPacketSize = 4096;
    // Bundles nested deeper than this are dropped whole.
    static constexpr int kMaxBundleDepth = 4;

    explicit OscEndpoint(RemoteTarget *target, QObject *parent = nullptr);
    ~OscEndpoint() override;

    // Receives on `port` (0: any free port). An empty list means this
    // computer only: the socket is bound to loopback. Otherwise it receives
    // on every interface and drops, before parsing, each packet whose sender
    // is not in the list.
    bool listen(quint16 port, const QList<QHostAddress> &allowedSenders);
    // The same on one local address only (a show network's interface; tests
    // bind loopback). An empty allow list still admits loopback senders only.
    bool listen(const QHostAddress &localAddress, quint16 port,
                const QList<QHostAddress> &allowedSenders);
    void close();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;

    // Where to send feedback; port 0 or an empty host: nowhere. A host name
    // is looked up in the background; feedback starts once it is found.
    void setFeedback(const QString &host, quint16 port);
    // Why feedback goes nowhere although a destination is set ("Feedback
    // host stage-desk not found"); empty when it goes out or none is set.
    QString feedbackError() const { return feedbackProblem; }

    // A sender for the allow list: a complete IPv4 address in dotted form
    // or an IPv6 address; nothing for anything else (names, ranges, "127.1").
    static std::optional<QHostAddress> parseSender(const QString &text);
    // The stored allow list as addresses, skipping lines that do not parse.
    static QList<QHostAddress> parseSenders(const QStringList &lines);

signals:
    void feedbackErrorChanged();

private:
    void followTarget();
    struct LoServerDeleter
    {
        void operator()(void *server) const;
    };
    using Address16 = OscSocket::Address16;

    // The values feedback reports; sent again only when they change.
    struct Feedback
    {
        QString time;
        int seconds = 0;
        bool running = false;
        QString phase;
        QString message;
        QString cue;
        int offset = 0;
    };

    void readPending();
    bool isAllowed(const sockaddr_storage &from) const;
    void handlePacket(char *data, int size);
    void replyState();
    void sendFeedback();
    void setFeedbackAddress(const QHostAddress &address);
    void setFeedbackError(const QString &text);

    RemoteActions actions;
    RemoteTarget *target;
    std::unique_ptr<void, LoServerDeleter> server;
    // Feedback leaves from a socket of its own: the receiving one may be
    // bound to loopback while the desk is elsewhere.
    QUdpSocket *feedbackSocket;
    QHostAddress feedbackHost; // null: no feedback, or its name not found yet
    QMetaObject::Connection targetLink;
    quint16 feedbackPort = 0;
    int feedbackLookup = -1;
    QString feedbackProblem;
    QSocketNotifier *notifier = nullptr;
    int socketFd = -1;
    quint16 boundPort = 0;
    QString error;
    bool localOnly = true;
    std::vector<Address16> allowed;
    std::optional<Feedback> lastFeedback;

    // The sender of the packet being dispatched, for the state reply.
    sockaddr_storage sender{};
    socklen_t senderLength = 0;

    alignas(8) char buffer[kMaxPacketSize + 1];
};
