#include "outputplacement.h"

#include "stagescreens.h"
#include "stagesettings.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>

namespace {

// Room left between the two windows' frames.
constexpr int kGap = 8;
// Smaller than this an output window is of no use beside the controls.
constexpr QSize kSmallest{320, 200};
// How long to wait for the window system to place the control window.
constexpr int kPlacedPollMs = 20;
constexpr int kPlacedPolls = 100;

int clampInto(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

struct Side
{
    QRect free;
    // Where a window of `size` goes in `free`, next to the occupied rect.
    QRect (*place)(const QRect &free, const QRect &occupied, const QSize &size);
};

QRect placeRight(const QRect &free, const QRect &occupied, const QSize &size)
{
    const int y = clampInto(occupied.top(), free.top(), free.bottom() + 1 - size.height());
    return QRect(QPoint(free.left(), y), size);
}

QRect placeLeft(const QRect &free, const QRect &occupied, const QSize &size)
{
    const int y = clampInto(occupied.top(), free.top(), free.bottom() + 1 - size.height());
    return QRect(QPoint(free.right() + 1 - size.width(), y), size);
}

QRect placeBelow(const QRect &free, const QRect &occupied, const QSize &size)
{
    const int x = clampInto(occupied.left(), free.left(), free.right() + 1 - size.width());
    return QRect(QPoint(x, free.top()), size);
}

QRect placeAbove(const QRect &free, const QRect &occupied, const QSize &size)
{
    const int x = clampInto(occupied.left(), free.left(), free.right() + 1 - size.width());
    return QRect(QPoint(x, free.bottom() + 1 - size.height()), size);
}

bool fits(const QSize &size, const QRect &free)
{
    return free.isValid() && size.width() <= free.width() && size.height() <= free.height();
}

// The corner of `area` farthest from the centre of `occupied`.
QRect farthestCorner(const QRect &area, const QRect &occupied, const QSize &size)
{
    const QPoint centre = occupied.center();
    const int x = centre.x() < area.center().x() ? area.right() + 1 - size.width() : area.left();
    const int y = centre.y() < area.center().y() ? area.bottom() + 1 - size.height() : area.top();
    return QRect(QPoint(x, y), size);
}

// The control window has been placed by the window system once it is on
// screen; before that its position is only a guess.
bool isPlaced(const QWidget *control)
{
    const QWindow *window = control->windowHandle();
    return !control->isVisible() || (window && window->isExposed());
}

// The frame the window system draws round a window, taken from the control
// window: the output gets the same decoration.
QMargins frameMargins(const QWidget *control)
{
    const QRect frame = control->frameGeometry();
    const QRect inner = control->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// Set while the output shows as a window for want of a screen: it goes full
// screen as soon as one is there. A window the operator asked for stays.
const char kBeside[] = "tessarinPlacedBeside";
const char kChosenName[] = "tessarinChosenScreen";
const char kChosenModel[] = "tessarinChosenModel";
const char kChosenSerial[] = "tessarinChosenSerial";

QScreen *screenOfOutput(const QWidget *output)
{
    QScreen *screen = StageScreens::holdingMost(output->frameGeometry());
    return screen ? screen : output->screen();
}

// The frames of the operator's windows on `screen` (those it holds most
// of), as one rectangle; empty when it holds none.
QRect operatorArea(const QWidget *output, const QScreen *screen)
{
    QRect area;
    for (const QRect &frame : OutputPlacement::operatorFrames(output)) {
        if (StageScreens::holdingMost(frame) == screen)
            area |= frame;
    }
    return area;
}

// A screen the output may fill: none of the operator's windows is on it.
bool isFree(const QScreen *screen, const QWidget *output, const QWidget *control)
{
    return screen != OutputPlacement::controlScreen(control) &&
           operatorArea(output, screen).isEmpty();
}

void showAsWindowAt(QWidget *output, const QRect &frameRect, const QMargins &frame)
{
    output->setProperty(kBeside, true);
    // Leave full screen first, or the window would cover the operator's
    // only screen.
    output->setWindowState(output->windowState() & ~Qt::WindowFullScreen);
    output->setGeometry(frameRect.marginsRemoved(frame));
    output->show();
}

// As a window on the screen the output was meant for, in the room the
// operator's windows leave there; false when they leave too little.
bool showInFreePlace(QWidget *output, const QWidget *control, const QScreen *screen)
{
    if (!screen || screen == OutputPlacement::controlScreen(control))
        return false;
    const QRect occupied = operatorArea(output, screen);
    const QMargins frame = frameMargins(control);
    const QRect framed = OutputPlacement::besideRect(screen->availableGeometry(), occupied,
                                                     OutputPlacement::kWindowSize.grownBy(frame));
    if (framed.intersects(occupied))
        return false;
    showAsWindowAt(output, framed, frame);
    return true;
}

void showAsWindow(QWidget *output, const QWidget *control)
{
    const QMargins frame = frameMargins(control);
    const QRect area = control->screen()->availableGeometry();
    const QRect framed = OutputPlacement::besideRect(area, control->frameGeometry(),
                                                     OutputPlacement::kWindowSize.grownBy(frame));
    showAsWindowAt(output, framed, frame);
}

// Set while the output waits to be placed: it is as good as shown.
const char kPending[] = "tessarinPlacementPending";

void showPlaced(QWidget *output, QWidget *control, int pollsLeft)
{
    output->setProperty(kPending, false);
    if (QScreen *screen = OutputPlacement::targetScreen(output, control)) {
        output->setProperty(kBeside, false);
        // Out of full screen first: a full-screen window keeps its screen.
        if (output->isFullScreen() && output->screen() != screen)
            output->setWindowState(output->windowState() & ~Qt::WindowFullScreen);
        output->setGeometry(screen->geometry());
        output->showFullScreen();
        return;
    }
    if (pollsLeft > 0 && !isPlaced(control)) {
        output->setProperty(kPending, true);
        QTimer::singleShot(kPlacedPollMs, control, [output, control, pollsLeft] {
            showPlaced(output, control, pollsLeft - 1);
        });
        return;
    }
    // The screen it was meant for holds one of the operator's windows: the
    // room beside them there, else beside the controls.
    QScreen *meant = OutputPlacement::chosenScreen(output);
    if (!meant)
        meant = OutputPlacement::targetScreen(control);
    if (!showInFreePlace(output, control, meant))
        showAsWindow(output, control);
}

} // namespace

QScreen *OutputPlacement::controlScreen(const QWidget *control)
{
    // A window the window system left off every screen is on Qt's.
    QScreen *screen = StageScreens::holdingMost(control->frameGeometry());
    return screen ? screen : control->screen();
}

QScreen *OutputPlacement::targetScreen(const QWidget *output, const QWidget *control)
{
    if (QScreen *chosen = chosenScreen(output))
        return isFree(chosen, output, control) ? chosen : nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (isFree(screen, output, control))
            return screen;
    }
    return nullptr;
}

QList<QRect> OutputPlacement::operatorFrames(const QWidget *output)
{
    QList<QRect> frames;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        const bool operators = window != output && window->isVisible() && !window->isMinimized() &&
                               window->windowType() == Qt::Window &&
                               !(window->windowFlags() & Qt::WindowStaysOnTopHint);
        if (operators)
            frames.append(window->frameGeometry());
    }
    return frames;
}

void OutputPlacement::setChosenScreen(QWidget *output, const StageSettings &stage)
{
    output->setProperty(kChosenName, stage.screenName);
    output->setProperty(kChosenModel, stage.screenModel);
    output->setProperty(kChosenSerial, stage.screenSerial);
}

QScreen *OutputPlacement::chosenScreen(const QWidget *output)
{
    StageSettings stage;
    stage.screenName = output->property(kChosenName).toString();
    stage.screenModel = output->property(kChosenModel).toString();
    stage.screenSerial = output->property(kChosenSerial).toString();
    return StageScreens::chosen(stage);
}

void OutputPlacement::toggleFullScreen(QWidget *output, QWidget *control)
{
    if (!output->isVisible())
        return;
    QScreen *on = screenOfOutput(output);
    if (output->isFullScreen()) {
        output->setProperty(kBeside, false);
        output->setWindowState(output->windowState() & ~Qt::WindowFullScreen);
        QRect rect(QPoint(), kWindowSize.boundedTo(on->availableGeometry().size()));
        rect.moveCenter(on->availableGeometry().center());
        output->setGeometry(rect);
        output->show();
        return;
    }
    if (on == controlScreen(control))
        return;
    output->setProperty(kBeside, false);
    output->setGeometry(on->geometry());
    output->showFullScreen();
}

void OutputPlacement::recheck(QWidget *output, QWidget *control)
{
    if (!output->isVisible() || isPending(output))
        return;
    QScreen *target = targetScreen(output, control);
    if (output->isFullScreen()) {
        QScreen *on = screenOfOutput(output);
        // Over the controls, or off the screen the operator chose now that
        // it is back.
        if (on == controlScreen(control) || (chosenScreen(output) && target && on != target))
            show(output, control);
        return;
    }
    if (target && output->property(kBeside).toBool())
        show(output, control);
}

QScreen *OutputPlacement::targetScreen(const QWidget *control)
{
    const QScreen *own = controlScreen(control);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen != own)
            return screen;
    }
    return nullptr;
}

QRect OutputPlacement::besideRect(const QRect &area, const QRect &occupied, const QSize &wanted)
{
    const QRect margin = occupied.adjusted(-kGap, -kGap, kGap, kGap);
    const std::array<Side, 4> sides = {{
        {QRect(QPoint(margin.right() + 1, area.top()), area.bottomRight()) & area, placeRight},
        {QRect(area.topLeft(), QPoint(margin.left() - 1, area.bottom())) & area, placeLeft},
        {QRect(QPoint(area.left(), margin.bottom() + 1), area.bottomRight()) & area, placeBelow},
        {QRect(area.topLeft(), QPoint(area.right(), margin.top() - 1)) & area, placeAbove},
    }};

    for (const Side &side : sides) {
        if (fits(wanted, side.free))
            return side.place(side.free, occupied, wanted);
    }

    const Side *best = nullptr;
    QSize bestSize;
    for (const Side &side : sides) {
        if (!side.free.isValid())
            continue;
        const QSize size = wanted.scaled(side.free.size(), Qt::KeepAspectRatio);
        if (!best || size.width() * size.height() > bestSize.width() * bestSize.height()) {
            best = &side;
            bestSize = size;
        }
    }
    if (best && bestSize.width() >= kSmallest.width() && bestSize.height() >= kSmallest.height())
        return best->place(best->free, occupied, bestSize);
    return farthestCorner(area, occupied, wanted.boundedTo(area.size()));
}

void OutputPlacement::show(QWidget *output, QWidget *control)
{
    showPlaced(output, control, kPlacedPolls);
}

bool OutputPlacement::isPending(const QWidget *output)
{
    return output->property(kPending).toBool();
}

namespace {

// Watches the control window's moves and the output's screen, and checks
// the output's place a moment after the last change: window systems move
// windows in several steps.
class PlacementWatch final : public QObject
{
public:
    PlacementWatch(QWidget *output, QWidget *control)
        : QObject(control)
        , output(output)
        , control(control)
    {
        settle.setSingleShot(true);
        settle.setInterval(kSettleMs);
        connect(&settle, &QTimer::timeout, this,
                [this] { OutputPlacement::recheck(this->output, this->control); });
        control->installEventFilter(this);
        output->installEventFilter(this);
    }

    void later() { settle.start(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::ScreenChangeInternal:
            later();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 250;
    QWidget *output;
    QWidget *control;
    QTimer settle;
};

} // namespace

void OutputPlacement::followScreens(QWidget *output, QWidget *control)
{
    auto *watch = new PlacementWatch(output, control);
    // Queued: Qt moves the windows off a removed screen first, and a new
    // screen's geometry is settled by then.
    QObject::connect(
        qApp, &QGuiApplication::screenRemoved, control,
        [output, control, watch] {
            if (output->isVisible())
                show(output, control);
            watch->later();
        },
        Qt::QueuedConnection);
    QObject::connect(
        qApp, &QGuiApplication::screenAdded, control,
        [output, control, watch] {
            // An output that shows as a window moves to the new screen; one
            // already full screen stays where it is, unless it covers the
            // controls or its chosen screen came back.
            if (output->isVisible() && !output->isFullScreen() && targetScreen(output, control))
                show(output, control);
            else
                recheck(output, control);
            watch->later();
        },
        Qt::QueuedConnection);
}
