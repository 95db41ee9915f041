/*
 * Strikes each window off a waiting list at its first paint and quits the application once none is
 * left.
 */
#include "firstpaintwatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

FirstPaintWatch::FirstPaintWatch(const QList<QWidget *> &windows)
    : waiting(windows)
{
    for (QWidget *w : windows)
        w->installEventFilter(this);
}

bool FirstPaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && waiting.contains(watched)) {
        waiting.removeAll(watched);
        watched->removeEventFilter(this);
        // Queued, so that it runs once the paint has been done.
        QMetaObject::invokeMethod(this, &FirstPaintWatch::check, Qt::QueuedConnection);
    }
    // False lets the paint event reach the window.
    return false;
}

void FirstPaintWatch::check()
{
    // Two windows may paint before the first queued call runs; told lets one call report.
    if (!waiting.isEmpty() || told)
        return;
    told = true;
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
}
