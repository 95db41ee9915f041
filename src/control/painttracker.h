#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

class QWidget;

// Collects what a window and every widget inside it paint, in the window's
// own coordinates, so that a copy of the window (the operator's preview)
// can redraw just that. Widgets added to the window later are followed.
class PaintTracker final : public QObject
{
    Q_OBJECT

public:
    PaintTracker(QWidget *window, QObject *parent);

    // What was painted since the last call.
    QRegion take();
    // Rendering the window into a copy sends it paint events of its own:
    // those are not news about the window and are left out while this is off.
    void setRecording(bool on) { recording = on; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void watch(QWidget *widget);
    void record(QWidget *widget, const QRegion &region);

    QPointer<QWidget> window;
    QRegion painted;
    bool recording = true;
};
