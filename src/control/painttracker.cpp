#include "painttracker.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QWidget>

#include <utility>

PaintTracker::PaintTracker(QWidget *window, QObject *parent)
    : QObject(parent)
    , window(window)
{
    watch(window);
}

QRegion PaintTracker::take()
{
    return std::exchange(painted, QRegion());
}

void PaintTracker::watch(QWidget *widget)
{
    // Installing a filter twice keeps one: a widget seen again (added, then
    // polished) costs nothing more per event.
    widget->installEventFilter(this);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

void PaintTracker::record(QWidget *widget, const QRegion &region)
{
    if (widget == window) {
        painted += region;
    } else if (window->isAncestorOf(widget)) {
        painted += region.translated(widget->mapTo(window, QPoint()));
    } else {
        // Moved to another window since it was watched.
        widget->removeEventFilter(this);
    }
}

bool PaintTracker::eventFilter(QObject *object, QEvent *event)
{
    if (!window)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        if (recording)
            record(static_cast<QWidget *>(object), static_cast<QPaintEvent *>(event)->region());
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // A child may come with children of its own, made before it was added.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watch(child);
        break;
    default:
        break;
    }
    return false;
}
