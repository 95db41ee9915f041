#pragma once

class QSpinBox;
class QWidget;

// The one look of every numeric field: the spin box between a "◀" and a "▶"
// button that step it down and up. Returns a new container, a child of
// `parent`, that owns the buttons and the spin box. Made under the parent it
// will stay in, its widgets are styled once: a styled tree moved under a new
// parent is styled again, widget by widget, under the application sheet.
QWidget *makeStepper(QSpinBox *spin, QWidget *parent = nullptr);
