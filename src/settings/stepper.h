#pragma once

class QSpinBox;
class QWidget;

// The one look of every numeric field: the spin box between a "◀" and a "▶"
// button that step it down and up. Returns a new parentless container that
// owns the buttons and, once added to a layout, the spin box too.
QWidget *makeStepper(QSpinBox *spin);
