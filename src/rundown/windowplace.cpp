/*
 * Restores a window's geometry once at construction, then filters the window's events to write it
 * back. Moves and resizes restart a one-shot timer, hiding writes at once, and both end in save(),
 * which uses the same store and key the constructor read.
 */
#include "windowplace.h"

#include "storefile.h"

#include <QEvent>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kSettleMs = 1000;

// The store's own groups, apart from the settings record.
QSettings store()
{
    return QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
}

} // namespace

WindowPlace::WindowPlace(QWidget *window, const QString &key)
    : QObject(window)
    , window(window)
    , key(key)
    , later(new QTimer(this))
{
    later->setSingleShot(true);
    later->setInterval(kSettleMs);
    connect(later, &QTimer::timeout, this, &WindowPlace::save);
    // A store that is no regular file (a pipe, say) is never opened.
    if (StoreFile::isOpenable()) {
        const QByteArray place = store().value(key).toByteArray();
        if (!place.isEmpty())
            window->restoreGeometry(place);
    }
    window->installEventFilter(this);
}

void WindowPlace::save()
{
    // This write covers whatever a pending timer was waiting to save.
    later->stop();
    if (StoreFile::isOpenable())
        store().setValue(key, window->saveGeometry());
}

bool WindowPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Each event restarts the full 1000 ms, so a steady three-second drag is written once,
            // a second after it ends.
            if (window->isVisible())
                later->start();
            break;
        case QEvent::Hide:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
