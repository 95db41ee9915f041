#pragma once

#include <QString>

namespace TimerText {

// The count as the control window and the remote show it: "05:00", "-01:30",
// minutes past 99 as they are ("125:00").
QString format(int seconds);

} // namespace TimerText
