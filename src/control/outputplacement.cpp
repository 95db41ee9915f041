#include "outputplacement.h"

#include <QGuiApplication>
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

void showAsWindow(QWidget *output, const QWidget *control)
{
    const QMargins frame = frameMargins(control);
    const QRect area = control->screen()->availableGeometry();
    const QRect framed = OutputPlacement::besideRect(area, control->frameGeometry(),
                                                     OutputPlacement::kWindowSize.grownBy(frame));
    // Leave full screen first, or the window would cover the operator's
    // only screen.
    output->setWindowState(output->windowState() & ~Qt::WindowFullScreen);
    output->setGeometry(framed.marginsRemoved(frame));
    output->show();
}

// Set while the output waits to be placed: it is as good as shown.
const char kPending[] = "tessarinPlacementPending";

void showPlaced(QWidget *output, QWidget *control, int pollsLeft)
{
    output->setProperty(kPending, false);
    if (QScreen *screen = OutputPlacement::targetScreen(control)) {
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
    showAsWindow(output, control);
}

} // namespace

QScreen *OutputPlacement::targetScreen(const QWidget *control)
{
    const QScreen *own = control->screen();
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

void OutputPlacement::followScreens(QWidget *output, QWidget *control)
{
    // Queued: Qt moves the windows off a removed screen first, and a new
    // screen's geometry is settled by then.
    QObject::connect(
        qApp, &QGuiApplication::screenRemoved, control,
        [output, control] {
            if (output->isVisible())
                show(output, control);
        },
        Qt::QueuedConnection);
    QObject::connect(
        qApp, &QGuiApplication::screenAdded, control,
        [output, control] {
            // Only an output that shows as a window for want of a screen
            // moves; one already full screen stays where it is.
            if (output->isVisible() && !output->isFullScreen() && targetScreen(control))
                show(output, control);
        },
        Qt::QueuedConnection);
}
