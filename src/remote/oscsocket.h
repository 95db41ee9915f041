#pragma once

#include <QHostAddress>

#include <array>
#include <optional>

#include <sys/socket.h>

// The OSC endpoint's UDP socket, bound where the endpoint should receive,
// and the sender addresses it compares.
namespace OscSocket {

// An address as 16 bytes, IPv4 in its IPv6-mapped form, so a sender on a
// dual-stack socket and a line of the allow list compare byte for byte.
using Address16 = std::array<quint8, 16>;
std::optional<Address16> address16(const sockaddr_storage &from);
Address16 address16(const QHostAddress &address);

// A non-blocking UDP socket bound to `local` and `port`; the wildcard means
// IPv6 and IPv4 on one socket, or IPv4 alone on a system without IPv6. -1,
// with errno set, on failure.
int open(const QHostAddress &local, quint16 port);
quint16 localPort(int fd);

} // namespace OscSocket
