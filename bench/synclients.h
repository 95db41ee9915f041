#pragma once

#include <QList>
#include <QString>

class DamageWatch;
struct RemoteSettings;

// The remote clients of P6 (d): plain sockets on a thread of their own,
// each command sent in full before the clock starts, then the first damage
// of the window it changes awaited (at most a second).
namespace SyncClients {

struct Result
{
    QString transport;
    QString command;
    QString window;
    QList<double> latencies; // ms
    int lost = 0;            // commands that changed nothing within a second
};
using Results = QList<Result>;

// `count` each of set, message, start and pause over HTTP, WebSocket and
// OSC, against the program on 127.0.0.1.
Results run(const RemoteSettings &remote, int count, DamageWatch &stage, DamageWatch &controls);

// The floor: `count` datagrams to `port` on 127.0.0.1, each awaited on
// `watch`.
QList<double> datagrams(quint16 port, int count, DamageWatch &watch);

} // namespace SyncClients
