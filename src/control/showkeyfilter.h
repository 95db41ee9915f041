#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QKeySequence;
class QShortcut;
class QWidget;

// Keeps the show keys working whatever window has the keyboard.
//
// The control window's shortcuts are application-wide, but Qt blocks them
// while a modal dialog or message box is open: a keypad press mid-show would
// be lost. While a modal window is up, this filter runs the shortcut itself,
// unless the widget that gets the key takes it (a text or number field, a
// capturing shortcut row) - the same widgets that take it from a shortcut
// outside dialogs. A focused dialog button never sees a show key.
//
// Everywhere, a focused spin box keeps Up, Down, PageUp and PageDown: they
// step the field and never reach a shortcut.
//
// It installs itself on the application and removes itself when destroyed.
class ShowKeyFilter final : public QObject
{
    Q_OBJECT

public:
    explicit ShowKeyFilter(QObject *parent = nullptr);

    // Set (true) on a modal window whose keys are all its own.
    static constexpr char kOwnKeys[] = "tessarinOwnKeys";
    ~ShowKeyFilter() override;

    // The shortcuts to run; their keys are read at each press.
    void setShortcuts(const QList<QShortcut *> &shortcuts);

    // Whether a press of `event` answers `bound` the way Qt's shortcut map
    // answers it: a binding on a main-block key also answers the same key of
    // the numeric keypad; a binding captured from the keypad answers only
    // the keypad.
    static bool matches(const QKeySequence &bound, const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool runShortcutInModal(QWidget *receiver, QKeyEvent *event) const;

    QList<QPointer<QShortcut>> shortcuts;
};
