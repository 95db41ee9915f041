#pragma once

#include <QObject>
#include <QSize>

#include <memory>

class OutputWindow;
class PaintTracker;
class QLabel;
class QTimer;
class QWidget;

// The small always-on-top copy of the stage ("Output Preview"): it redraws
// on the stage's own changes, so the two show the same blink phase and the
// same second, and only what the stage painted since its last picture. It
// says "Output hidden" instead of a picture while the stage is hidden; a
// black stage shows black, with a "BLACKOUT" mark in its corner. It steps
// aside while one of the program's dialogs is open.
class OutputPreview final : public QObject
{
    Q_OBJECT

public:
    // `owner` is the control window: the preview lives and dies with it.
    OutputPreview(OutputWindow *output, QWidget *owner);
    ~OutputPreview() override;

    // Shows or hides the preview; nothing while the output is hidden.
    void toggle();
    void refresh();
    void close();
    // The next refresh a whole period from now: the blink takes its step.
    void restartRefresh();

private:
    void setupAside(QWidget *owner);
    QString notice() const;

    OutputWindow *output;
    PaintTracker *paints;
    // Top-level, without a parent; closed with the control window.
    std::unique_ptr<QWidget> window;
    QLabel *label = nullptr;
    QLabel *blackoutMark = nullptr;
    QTimer *refreshTimer = nullptr;
    QTimer *previewSoon = nullptr;
    // The preview stepped aside for a dialog and comes back after it.
    bool previewAside = false;
    // The output's change count, size and pixel ratio that the picture shows.
    quint64 previewedChange = 0;
    QSize previewedSize;
    qreal previewedRatio = 0;
};
