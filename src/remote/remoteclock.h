#pragma once

#include <QtGlobal>

#include <functional>

// The time the remote server's limits are measured in: milliseconds on a
// steady clock. What keeps a limit reads the clock it was given rather than
// the system's, so a test can move time on and check a limit of 30 s
// without waiting 30 s.
namespace RemoteClock {

using Source = std::function<qint64()>;

// The system's steady clock, the one the program runs on.
qint64 steadyMs();

} // namespace RemoteClock
