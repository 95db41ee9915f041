/*
 * Brings the current index back into the list; empty is tested first, as std::clamp needs ordered
 * bounds.
 */
#include "runningorder.h"

#include <algorithm>

void RunningOrder::clampCurrent()
{
    current = cues.isEmpty() ? -1 : std::clamp(current, 0, count() - 1);
}
