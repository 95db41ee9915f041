#pragma once

#include <QByteArray>
#include <QString>

class QHostAddress;

// What a request says about the name it was sent to and the page that sent
// it, checked before its key. A browser can be made to send requests here
// by any web page it shows: with the address of this computer (a page from
// elsewhere posting to 127.0.0.1) or under a name of the page's own that
// its DNS later points here (rebinding). The first carries that page's
// Origin, the second a Host that is no name of this computer's. Clients
// that are no browser send no Origin and pass.
class BrowserGuard
{
public:
    // A Host header that names this computer: an IP literal, "localhost" or
    // `machineName`, case-insensitive, with or without a port. No header
    // passes: only a browser's request can be rebound, and it always has one.
    static bool isKnownHost(const QByteArray &host, const QString &machineName);

    // An Origin header of a page of this server's own: http:// and the
    // address and port the request came to, or the Host it was sent to. No
    // header passes; "null" and every other origin do not.
    static bool isOwnOrigin(const QByteArray &origin, const QByteArray &host,
                            const QHostAddress &local, quint16 localPort);

private:
    struct Authority
    {
        QString host; // lower case, IPv6 without brackets
        int port = -1;
        bool valid = false;
    };

    // "name", "name:port", "[v6]" or "[v6]:port"; port -1 when absent.
    static Authority parseAuthority(const QByteArray &text);
    static bool sameHost(const QString &a, const QString &b);
};
