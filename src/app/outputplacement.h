#pragma once

class QScreen;
class QWidget;

namespace OutputPlacement {

// The first screen in Qt's list that is not the control window's, or null
// when there is only one.
QScreen *targetScreen(const QWidget *control);

// Shows the output window full screen on the target screen, or as an
// ordinary 800 x 500 window when there is no other screen.
void show(QWidget *output, const QWidget *control);

} // namespace OutputPlacement
