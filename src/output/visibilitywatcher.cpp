/*
 * Filters the events of one widget and turns its show and hide events into a signal; no event is
 * held back here.
 */
#include "visibilitywatcher.h"

#include <QEvent>
#include <QWidget>

VisibilityWatcher::VisibilityWatcher(QWidget *watched, QObject *parent)
    : QObject(parent)
    , watched(watched)
{
    watched->installEventFilter(this);
}

bool VisibilityWatcher::eventFilter(QObject *object, QEvent *event)
{
    if (object == watched && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        emit visibilityChanged(event->type() == QEvent::Show);
    return QObject::eventFilter(object, event);
}
