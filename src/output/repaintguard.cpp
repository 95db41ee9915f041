#include "repaintguard.h"

#include <QWidget>

// The attribute is set directly: setUpdatesEnabled(true) would itself
// repaint the whole widget, the very repaint held back.
RepaintGuard::RepaintGuard(QWidget *widget)
    : widget(widget)
    , holding(widget->updatesEnabled())
{
    if (holding)
        widget->setAttribute(Qt::WA_UpdatesDisabled, true);
}

RepaintGuard::~RepaintGuard()
{
    if (holding)
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
}
