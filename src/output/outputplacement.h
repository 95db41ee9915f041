#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;
class StageSettings;

namespace OutputPlacement {

// The output's size when it shows as an ordinary window.
inline constexpr QSize kWindowSize{800, 500};

// The first screen in Qt's list that is not the control window's, or null
// when there is only one. The control window's screen is the one that holds
// most of its frame.
QScreen *targetScreen(const QWidget *control);
// The screen the output goes full screen on: the operator's choice while it
// is connected and free, else with Automatic the first free screen; null
// when there is none and the output shows as a window. A free screen is
// neither the control window's nor one that holds most of another of the
// operator's windows (the Running Order window, say).
QScreen *targetScreen(const QWidget *output, const QWidget *control);
// The frames of the operator's windows on screen: every visible window of
// the program but the output and those that stay on top of all (the
// preview). Dialogs and menus, which come and go, are left out.
QList<QRect> operatorFrames(const QWidget *output);
// The screen that holds most of the control window.
QScreen *controlScreen(const QWidget *control);

// Remembers the operator's choice of screen on the output (Automatic when
// the settings name none).
void setChosenScreen(QWidget *output, const StageSettings &stage);
// The chosen screen, when it is connected; null for Automatic or absent.
QScreen *chosenScreen(const QWidget *output);

// F11, a double-click, the menu: full screen on the screen the output is
// on, or back to a window there. Never full screen over the controls.
void toggleFullScreen(QWidget *output, QWidget *control);

// Where a window of `wanted` size goes in `area` beside `occupied` without
// covering it: right, left, below or above, the first side with room for the
// whole size; otherwise the side with the most room, the window shrunk there
// with its aspect ratio kept. Only when no side has room for even a small
// window does it sit in the corner farthest from `occupied`, at `wanted`
// size bounded by the area.
QRect besideRect(const QRect &area, const QRect &occupied, const QSize &wanted);

// Shows the output window full screen on the target screen. Without one it
// shows as an ordinary window: on the screen it was meant for (the chosen
// one, or with Automatic the first that is not the control window's) beside
// the operator's windows there when they leave room, else beside the
// control window. On one screen it waits (briefly) until the window system
// has placed the control window, so that "beside" means where the operator
// will see it.
void show(QWidget *output, QWidget *control);
// True while show() waits for the control window to be placed: the output
// is about to appear.
bool isPending(const QWidget *output);

// Places the output again whenever screens come and go: off a lost screen
// and beside the control window, back to full screen when a screen for it
// appears. A hidden output stays hidden. Whenever the output is full screen
// on the control window's screen (the control window was dragged there, the
// window system moved something), it moves beside it.
void followScreens(QWidget *output, QWidget *control);
// Checks the output's place now (followScreens does it on every change).
void recheck(QWidget *output, QWidget *control);

} // namespace OutputPlacement
