/*
 * Opens the UDP socket that receives OSC and brings addresses into one 16-byte form. open picks
 * the address family, fills in the matching sockaddr and leaves creating and binding to
 * bindSocket; localPort reads back the port the socket got. The two address16 functions must give
 * the same bytes for the same host, or an allowed sender would not match its entry.
 */
#include "oscsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

namespace {

int bindSocket(int family, const sockaddr *address, socklen_t length)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (family == AF_INET6) {
        // On the wildcard address, IPv4 senders arrive too (as mapped addresses).
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    if (::bind(fd, address, length) != 0) {
        // close may change errno, and the caller needs the reason the bind failed.
        const int bindError = errno;
        ::close(fd);
        errno = bindError;
        return -1;
    }
    return fd;
}

} // namespace

namespace OscSocket {

std::optional<Address16> address16(const sockaddr_storage &from)
{
    Address16 bytes{};
    if (from.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&from);
        std::memcpy(bytes.data(), &in6->sin6_addr, 16);
        return bytes;
    }
    if (from.ss_family == AF_INET) {
        const auto *in4 = reinterpret_cast<const sockaddr_in *>(&from);
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(bytes.data() + 12, &in4->sin_addr, 4);
        return bytes;
    }
    return std::nullopt;
}

Address16 address16(const QHostAddress &address)
{
    Address16 bytes{};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        // This value is in host order, hence the shifts, highest byte first, instead of a copy.
        const quint32 ip = address.toIPv4Address();
        bytes[10] = bytes[11] = 0xff;
        bytes[12] = quint8(ip >> 24);
        bytes[13] = quint8(ip >> 16);
        bytes[14] = quint8(ip >> 8);
        bytes[15] = quint8(ip);
    } else {
        const Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(bytes.data(), ip.c, 16);
    }
    return bytes;
}

int open(const QHostAddress &local, quint16 port)
{
    const bool wildcard = local == QHostAddress::Any || local == QHostAddress::AnyIPv6 ||
                          local == QHostAddress::AnyIPv4;
    if (local.protocol() == QAbstractSocket::IPv6Protocol ||
        (wildcard && local != QHostAddress::AnyIPv4)) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR ip = wildcard ? Q_IPV6ADDR{} : local.toIPv6Address();
        std::memcpy(&in6.sin6_addr, ip.c, 16);
        in6.sin6_scope_id = local.scopeId().toUInt();
        const int fd = bindSocket(AF_INET6, reinterpret_cast<sockaddr *>(&in6), sizeof in6);
        // Only a wildcard goes on to IPv4, and not when the port is taken: that error is returned
        // at once, with errno still set.
        if (fd >= 0 || !wildcard || errno == EADDRINUSE)
            return fd;
    }
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    in4.sin_addr.s_addr = htonl(wildcard ? INADDR_ANY : local.toIPv4Address());
    return bindSocket(AF_INET, reinterpret_cast<sockaddr *>(&in4), sizeof in4);
}

quint16 localPort(int fd)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // After a bind to port 0 the system has chosen the number, so it is read from the socket; 0
    // means it could not be read.
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&local)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in *>(&local)->sin_port);
}

} // namespace OscSocket
