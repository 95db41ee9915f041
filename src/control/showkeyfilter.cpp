#include "showkeyfilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace {

// The keys a spin box steps with, pressed alone (the keypad's arrows too).
bool stepsSpinBox(const QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool insideSpinBox(QObject *object)
{
    for (auto *widget = qobject_cast<QWidget *>(object); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(widget))
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

// The widget that a key press reaches first: the keyboard grabber, else the
// focus widget of the window, else the window itself.
bool firstReceiver(const QWidget *widget)
{
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return widget == grabber;
    if (QWidget *focus = widget->window()->focusWidget())
        return widget == focus;
    return widget->isWindow();
}

// Asks `receiver` the question Qt asks before any shortcut: do you want this
// key yourself? Line edits say yes to text, the settings dialog to every key
// while a row captures, spin boxes (through this filter) to their steps.
bool takesKey(QWidget *receiver, const QKeyEvent *event)
{
    QKeyEvent probe(QEvent::ShortcutOverride, event->key(), event->modifiers(),
                    event->nativeScanCode(), event->nativeVirtualKey(), event->nativeModifiers(),
                    event->text(), event->isAutoRepeat(), event->count());
    probe.ignore();
    QCoreApplication::sendEvent(receiver, &probe);
    return probe.isAccepted();
}

} // namespace

ShowKeyFilter::ShowKeyFilter(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

ShowKeyFilter::~ShowKeyFilter()
{
    qApp->removeEventFilter(this);
}

void ShowKeyFilter::setShortcuts(const QList<QShortcut *> &list)
{
    shortcuts.clear();
    for (QShortcut *shortcut : list)
        shortcuts.append(shortcut);
}

bool ShowKeyFilter::matches(const QKeySequence &bound, const QKeyEvent *event)
{
    if (bound.count() != 1)
        return false;
    const QKeyCombination pressed = event->keyCombination();
    if (bound[0] == pressed)
        return true;
    const Qt::KeyboardModifiers modifiers = pressed.keyboardModifiers();
    return (modifiers & Qt::KeypadModifier) &&
           bound[0] == QKeyCombination(modifiers & ~Qt::KeypadModifier, pressed.key());
}

bool ShowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (stepsSpinBox(key) && insideSpinBox(watched)) {
            key->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        // Outside modal windows Qt's own shortcut map does the work. A popup
        // (a combo box's list, a menu) keeps its keys.
        if (!QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // A question about the show itself (quit now?) keeps every key.
        if (QApplication::activeModalWidget()->property(kOwnKeys).toBool())
            return false;
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver || !firstReceiver(receiver))
            return false;
        return runShortcutInModal(receiver, static_cast<QKeyEvent *>(event));
    }
    default:
        return false;
    }
}

bool ShowKeyFilter::runShortcutInModal(QWidget *receiver, QKeyEvent *event) const
{
    QList<QShortcut *> matching;
    for (const QPointer<QShortcut> &shortcut : shortcuts) {
        if (shortcut && shortcut->isEnabled() && matches(shortcut->key(), event))
            matching.append(shortcut);
    }
    if (matching.isEmpty() || takesKey(receiver, event))
        return false;

    event->accept();
    // Two actions on one key: silent, as Qt's shortcut map leaves them. The
    // press is a show key all the same and presses no dialog button.
    if (matching.size() == 1 && (!event->isAutoRepeat() || matching.first()->autoRepeat()))
        emit matching.first()->activated();
    return true;
}
