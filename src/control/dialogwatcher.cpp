/*
 * Listens to the whole application's events for dialogs showing or hiding as windows, and answers
 * each with a fresh look at the top-level windows. The signal goes out only when the answer
 * differs from the last one, so a second dialog over the first changes nothing.
 */
#include "dialogwatcher.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

DialogWatcher::DialogWatcher(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

DialogWatcher::~DialogWatcher()
{
    qApp->removeEventFilter(this);
}

bool DialogWatcher::anyDialogOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window->isVisible() && qobject_cast<const QDialog *>(window))
            return true;
    }
    return false;
}

bool DialogWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
        qobject_cast<QDialog *>(watched) && static_cast<QWidget *>(watched)->isWindow()) {
        // Looked at once the show or hide is done.
        QTimer::singleShot(0, this, [this] {
            const bool now = anyDialogOpen();
            if (now != open) {
                open = now;
                emit dialogsOpenChanged(open);
            }
        });
    }
    // False passes the event on to its receiver.
    return false;
}
