/*
 * Times how long unsent bytes stay above kBytes without a break; -1 means not behind.
 */
#include "stallwatch.h"

bool StallWatch::isStalled(qint64 unsentBytes, qint64 nowMs, int stallMs)
{
    if (unsentBytes <= kBytes) {
        behindSinceMs = -1;
        return false;
    }
    if (behindSinceMs < 0)
        behindSinceMs = nowMs;
    return nowMs - behindSinceMs >= stallMs;
}
