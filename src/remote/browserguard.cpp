/*
 * Splits a Host header into host and port, and judges Host and Origin by their parts. Each public
 * check passes when its own header is empty and fails when that header cannot be parsed, so a
 * malformed value is never taken for a missing one. Neither keeps any state.
 */
#include "browserguard.h"

#include <QHostAddress>
#include <QUrl>

namespace {

constexpr int kHttpPort = 80;

bool isPort(const QByteArray &digits)
{
    // Five digits at most keep toInt from overflowing; below, 65535 passes and 65536 fails.
    if (digits.isEmpty() || digits.size() > 5)
        return false;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
    }
    return digits.toInt() <= 65535;
}

} // namespace

BrowserGuard::Authority BrowserGuard::parseAuthority(const QByteArray &text)
{
    Authority authority;
    QByteArray name;
    QByteArray port;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return authority;
        // For "[::1]:8080" close is 4, which gives the name "::1", the rest ":8080" and the port
        // "8080".
        name = text.mid(1, close - 1);
        const QByteArray rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':'))
            return authority;
        port = rest.mid(1);
        QHostAddress address;
        if (!address.setAddress(QString::fromLatin1(name)) ||
            address.protocol() != QAbstractSocket::IPv6Protocol)
            return authority;
        // A colon with no digits after it is refused, while no colon at all leaves the port empty,
        // which becomes -1.
        if (!rest.isEmpty() && !isPort(port))
            return authority;
    } else {
        const qsizetype colon = text.indexOf(':');
        if (text.count(':') > 1)
            return authority; // IPv6 comes in brackets
        name = colon < 0 ? text : text.left(colon);
        port = colon < 0 ? QByteArray() : text.mid(colon + 1);
        if (name.isEmpty() || (colon >= 0 && !isPort(port)))
            return authority;
    }
    authority.host = QString::fromLatin1(name).toLower();
    authority.port = port.isEmpty() ? -1 : port.toInt();
    authority.valid = true;
    return authority;
}

bool BrowserGuard::sameHost(const QString &a, const QString &b)
{
    QHostAddress left;
    QHostAddress right;
    // Addresses are compared by value, so "::1" equals "0:0:0:0:0:0:0:1"; if either side is a
    // name, the two are compared as text.
    if (left.setAddress(a) && right.setAddress(b))
        return left.isEqual(right, QHostAddress::ConvertV4MappedToIPv4);
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool BrowserGuard::isKnownHost(const QByteArray &host, const QString &machineName)
{
    const QByteArray text = host.trimmed();
    if (text.isEmpty())
        return true;
    const Authority authority = parseAuthority(text);
    if (!authority.valid)
        return false;
    // Only a name is looked up, and so only a name can be rebound.
    if (QHostAddress().setAddress(authority.host))
        return true;
    return authority.host == QLatin1String("localhost") ||
           (!machineName.isEmpty() &&
            authority.host.compare(machineName, Qt::CaseInsensitive) == 0);
}

bool BrowserGuard::isOwnOrigin(const QByteArray &origin, const QByteArray &host,
                               const QHostAddress &local, quint16 localPort)
{
    const QByteArray text = origin.trimmed();
    if (text.isEmpty())
        return true;
    const QUrl url(QString::fromLatin1(text), QUrl::StrictMode);
    // Only scheme, host and port may be present, so even a trailing slash fails, and so does
    // "null", which has no scheme.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString originHost = url.host();
    const int originPort = url.port(kHttpPort);

    QHostAddress address;
    if (address.setAddress(originHost) && originPort == localPort &&
        address.isEqual(local, QHostAddress::ConvertV4MappedToIPv4))
        return true;
    const Authority addressed = parseAuthority(host.trimmed());
    return addressed.valid && sameHost(addressed.host, originHost) &&
           (addressed.port < 0 ? kHttpPort : addressed.port) == originPort;
}
