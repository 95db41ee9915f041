#pragma once

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace OutputPlacement {

// The output's size when it shows as an ordinary window.
inline constexpr QSize kWindowSize{800, 500};

// The first screen in Qt's list that is not the control window's, or null
// when there is only one.
QScreen *targetScreen(const QWidget *control);

// Where a window of `wanted` size goes in `area` beside `occupied` without
// covering it: right, left, below or above, the first side with room for the
// whole size; otherwise the side with the most room, the window shrunk there
// with its aspect ratio kept. Only when no side has room for even a small
// window does it sit in the corner farthest from `occupied`, at `wanted`
// size bounded by the area.
QRect besideRect(const QRect &area, const QRect &occupied, const QSize &wanted);

// Shows the output window full screen on the target screen, or, with one
// screen, as an ordinary window beside the control window. On one screen it
// waits (briefly) until the window system has placed the control window, so
// that "beside" means where the operator will see it.
void show(QWidget *output, QWidget *control);
// True while show() waits for the control window to be placed: the output
// is about to appear.
bool isPending(const QWidget *output);

// Places the output again whenever screens come and go: off a lost screen
// and beside the control window, back to full screen when a screen for it
// appears. A hidden output stays hidden.
void followScreens(QWidget *output, QWidget *control);

} // namespace OutputPlacement
