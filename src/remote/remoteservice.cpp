/*
 * Turns one RemoteSettings record into running transports: an HTTP server that is created and
 * deleted as needed, and an OSC endpoint kept for the service's whole life. apply() handles HTTP,
 * then OSC, and stores the record in `current` last, because both steps compare the new record
 * with the previous one to decide whether open sockets can stay. What came of it becomes status
 * text, and statusChanged is emitted only when that text differs. The page addresses are built
 * from what the last apply left in webHost, listeningPort and `current`.
 */
#include "remoteservice.h"

#include "boundedtcpserver.h"
#include "oscendpoint.h"
#include "remotehttpserver.h"
#include "remotetarget.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrlQuery>

namespace {

// How a person types the address: IPv6 in brackets.
QString urlHost(const QHostAddress &address)
{
    // Without the brackets the colons of ::1 would run into the one before the port; [::1]:4870 is
    // unambiguous.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + address.toString() + QLatin1Char(']');
    return address.toString();
}

// Where other devices reach this computer when it listens on all networks.
QList<QHostAddress> reachableAddresses()
{
    // Loopback goes first, so the list is never empty and applyHttp can take entry 1, when there
    // is one, as the first network address.
    QList<QHostAddress> list{QHostAddress(QHostAddress::LocalHost)};
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : all) {
        // Loopback already heads the list, and link-local IPv4 addresses (169.254.x.x) are left
        // out.
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() &&
            !address.isLinkLocal())
            list.append(address);
    }
    return list;
}

// The view key in force: none when it is not one (a record from before it,
// a hand-edited store), so that no page reads with a key nobody gave out.
QString viewKeyOf(const RemoteSettings &settings)
{
    // The second test matters for a well-formed key too: a view key equal to the control key would
    // open more than reading. The empty result makes pageUrl return an empty address.
    return RemoteSettings::isValidKey(settings.viewKey) && settings.viewKey != settings.key
               ? settings.viewKey
               : QString();
}

} // namespace

RemoteService::RemoteService(RemoteTarget *target, QObject *parent)
    : QObject(parent)
    , target(target)
    , osc(new OscEndpoint(target, this))
{
    // The feedback error can change without an apply(), so the status line is rebuilt on the
    // signal as well.
    connect(osc, &OscEndpoint::feedbackErrorChanged, this, &RemoteService::updateOscLine);
}

RemoteService::~RemoteService() = default;

void RemoteService::apply(const RemoteSettings &settings)
{
    applyHttp(settings);
    applyOsc(settings);
    current = settings;
}

void RemoteService::applyHttp(const RemoteSettings &settings)
{
    if (!settings.enabled) {
        stopHttp();
        return;
    }
    // Never a server that anyone may use: without a key it stays closed.
    if (!RemoteSettings::isValidKey(settings.key)) {
        stopHttp();
        setHttpLines({QStringLiteral("No access key: press New Key, then OK")});
        return;
    }
    const bool sameSocket = http && settings.port == current.port &&
                            settings.listenAll == current.listenAll && httpComplete;
    if (sameSocket) {
        http->setKeys(settings.key, viewKeyOf(settings));
        http->broadcastState();
        return;
    }
    // The old sockets must close before the new server binds, or a restart on the same port could
    // find it taken by this program itself.
    delete http; // a restart: the status changes once, below
    http = nullptr;

    http = new RemoteHttpServer(target, this);
    // The keys are set before the first listenOn, so no request can reach the server while it has
    // none.
    http->setKeys(settings.key, viewKeyOf(settings));
    // Qt drops this connection when `http` is deleted, so a restart needs no disconnect.
    connect(target, &RemoteTarget::changed, http, &RemoteHttpServer::broadcastState);

    quint16 port = quint16(settings.port);
    // Loopback takes two sockets, one per protocol, with IPv4 first; the check for missing IPv6
    // below depends on that order.
    const QList<QHostAddress> addresses =
        settings.listenAll ? QList<QHostAddress>{QHostAddress(QHostAddress::Any)}
                           : QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost),
                                                 QHostAddress(QHostAddress::LocalHostIPv6)};
    QStringList lines;
    QStringList problems;
    webHost.clear();
    for (const QHostAddress &address : addresses) {
        QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
        QString errorText;
        if (!http->listenOn(address, port, &error, &errorText)) {
            // A busy port on ::1 is still reported; other IPv6 failures are passed over once IPv4
            // listens, and then they do not count against httpComplete.
            const bool ipv6Missing = address.protocol() == QAbstractSocket::IPv6Protocol &&
                                     error != QAbstractSocket::AddressInUseError;
            // A computer without IPv6 loopback is no news while IPv4 listens.
            if (ipv6Missing && !http->listeners().isEmpty())
                continue;
            problems.append(error == QAbstractSocket::AddressInUseError
                                ? QStringLiteral("Port %1 is in use").arg(port)
                                : QStringLiteral("Cannot listen on %1:%2: %3")
                                      .arg(urlHost(address))
                                      .arg(port)
                                      .arg(errorText));
            continue;
        }
        port = http->listeners().constLast()->serverPort(); // port 0 picks one for all
        // The any-address is not one a person can open, so the status shows this computer's own
        // addresses in its place.
        const QList<QHostAddress> shown =
            settings.listenAll ? reachableAddresses() : QList<QHostAddress>{address};
        for (const QHostAddress &host : shown)
            lines.append(QStringLiteral("Listening on http://%1:%2").arg(urlHost(host)).arg(port));
        // Other devices need a network address; this computer takes loopback.
        if (webHost.isEmpty())
            webHost = urlHost(shown.size() > 1 ? shown.at(1) : shown.at(0));
    }
    problems.removeDuplicates();
    httpComplete = problems.isEmpty();
    lines.append(problems);
    listeningPort = port;
    // A server without a listener is not kept, so a non-null `http` after an apply means that at
    // least one address listens.
    if (http->listeners().isEmpty()) {
        delete http;
        http = nullptr;
    }
    setHttpLines(lines);
}

void RemoteService::stopHttp()
{
    // Deleting a null pointer does nothing, so this also serves when the server is already
    // stopped.
    delete http; // closes the listening sockets and every connection
    http = nullptr;
    httpComplete = false;
    webHost.clear();
    setHttpLines({});
}

void RemoteService::setHttpLines(const QStringList &lines)
{
    // Applying unchanged settings gives the same lines and therefore no signal.
    if (lines == httpLines)
        return;
    httpLines = lines;
    emit statusChanged();
}

void RemoteService::applyOsc(const RemoteSettings &settings)
{
    if (!settings.oscEnabled) {
        osc->close();
        // From here on a feedbackErrorChanged signal can no longer write a status line for an
        // endpoint that is switched off.
        oscWanted = false;
        setOscLine(QString());
        return;
    }
    // A list with no usable address falls back to this computer only.
    const QList<QHostAddress> allowed = settings.oscLocalOnly
                                            ? QList<QHostAddress>{}
                                            : OscEndpoint::parseSenders(settings.oscAllowed);
    // isListening() is part of the test so that a port that could not be opened is tried again on
    // the next apply, even with the same settings.
    const bool sameSocket = osc->isListening() && settings.oscPort == current.oscPort &&
                            settings.oscLocalOnly == current.oscLocalOnly &&
                            settings.oscAllowed == current.oscAllowed;
    if (!sameSocket)
        osc->listen(quint16(settings.oscPort), allowed);
    // A host name not found is looked up again whenever settings are applied.
    const bool sameFeedback = sameSocket && settings.oscFeedbackHost == current.oscFeedbackHost &&
                              settings.oscFeedbackPort == current.oscFeedbackPort &&
                              osc->feedbackError().isEmpty();
    // sameFeedback requires sameSocket, so a new listen always sets the feedback target again,
    // even if its host and port did not change.
    if (!sameFeedback)
        osc->setFeedback(settings.oscFeedbackHost, quint16(settings.oscFeedbackPort));
    // Set only now: when OSC was off before, signals raised during the calls above find it false
    // and write nothing, and the line is set once below.
    oscWanted = true;
    updateOscLine();
}

void RemoteService::updateOscLine()
{
    if (!oscWanted)
        return;
    QString line = osc->isListening()
                       ? QStringLiteral("Receiving OSC on UDP port %1").arg(osc->port())
                       : osc->errorString();
    // A feedback problem is added only to a working receiver; when the port did not open, that
    // error stands alone.
    if (osc->isListening() && !osc->feedbackError().isEmpty())
        line += QLatin1Char('\n') + osc->feedbackError();
    setOscLine(line);
}

void RemoteService::setOscLine(const QString &line)
{
    if (line == oscLine)
        return;
    oscLine = line;
    emit statusChanged();
}

QUrl RemoteService::webViewUrl() const
{
    return pageUrl(QStringLiteral("/"), viewKeyOf(current));
}

QUrl RemoteService::operatorUrl() const
{
    // The key needs no check here: applyHttp keeps a server only with a valid control key, and
    // pageUrl returns an empty address without a server.
    return pageUrl(QStringLiteral("/operator"), current.key);
}

QUrl RemoteService::pageUrl(const QString &path, const QString &key) const
{
    if (!http || webHost.isEmpty() || key.isEmpty())
        return QUrl();
    // webHost comes from urlHost, so an IPv6 address already has its brackets.
    QUrl url(QStringLiteral("http://%1:%2%3").arg(webHost).arg(listeningPort).arg(path));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), key);
    url.setQuery(query);
    return url;
}

// One entry per listening socket, so a port can appear twice: loopback on 4870 over both protocols
// gives 4870, 4870.
QList<quint16> RemoteService::httpPorts() const
{
    QList<quint16> ports;
    if (!http)
        return ports;
    const QList<BoundedTcpServer *> listeners = http->listeners();
    for (const BoundedTcpServer *listener : listeners)
        ports.append(listener->serverPort());
    return ports;
}
