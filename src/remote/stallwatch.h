#pragma once

#include <QtGlobal>

// Tells when a WebSocket client has stopped reading: more than kBytes have
// waited for it at every look over a whole stall time. A look at or under
// the bound means the client caught up, and a later stall is timed anew.
class StallWatch
{
public:
    static constexpr qint64 kBytes = 256 * 1024;
    static constexpr int kMs = 10'000;

    // Notes that `unsentBytes` wait for the client at `nowMs` (a steady
    // clock's milliseconds); true once it has been behind for `stallMs`.
    bool isStalled(qint64 unsentBytes, qint64 nowMs, int stallMs = kMs);
    // Since when the client has been behind; -1 while it is not.
    qint64 behindSince() const { return behindSinceMs; }

private:
    qint64 behindSinceMs = -1; // -1: not behind
};
