/*
 * Keeps the current index valid and tidies the texts.
 */
#include "runningorder.h"

#include "displaytext.h"

#include <algorithm>

void RunningOrder::clampCurrent()
{
    // The empty case comes first because std::clamp needs its upper bound, here -1, not below 0.
    current = cues.isEmpty() ? -1 : std::clamp(current, 0, count() - 1);
}

void RunningOrder::tidyText()
{
    title = DisplayText::oneLine(title).trimmed();
    for (Cue &cue : cues)
        cue.tidyText();
}
