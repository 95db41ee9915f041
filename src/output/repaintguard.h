#pragma once

class QWidget;

// Holds back the repaints a widget asks for itself while the guard lives,
// for a caller that knows better which part changed and updates just that
// afterwards: QLabel repaints all of itself on a new text, sheet or picture.
// A widget whose updates were already off is left as it was.
class RepaintGuard final
{
public:
    explicit RepaintGuard(QWidget *widget);
    ~RepaintGuard();
    RepaintGuard(const RepaintGuard &) = delete;
    RepaintGuard &operator=(const RepaintGuard &) = delete;

private:
    QWidget *const widget;
    const bool holding;
};
