#pragma once

#include "runningorder.h"

// The tests' evening show: three cues from 19:00, none run yet.
inline RunningOrder galaShow()
{
    RunningOrder order;
    order.title = QStringLiteral("Gala");
    order.plannedStart = QTime(19, 0);
    const std::pair<const char *, int> cues[] = {
        {"Doors", 600}, {"Welcome", 300}, {"Keynote", 1800}};
    for (const auto &[title, seconds] : cues) {
        Cue cue;
        cue.title = QString::fromLatin1(title);
        cue.duration = seconds;
        order.cues.append(cue);
    }
    return order;
}
