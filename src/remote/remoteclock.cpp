/*
 * Reads the steady clock as milliseconds, which wall clock changes never shift.
 */
#include "remoteclock.h"

#include <chrono>

namespace RemoteClock {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace RemoteClock
