#pragma once

#include <QColor>
#include <QHash>
#include <QObject>

class AppSettings;
class LiveShow;
class OutputWindow;
class SteadyLabel;
class QTimer;

// The control window's big copy of the time: the count in the stage's
// colours, blinking at zero in step with the stage, and "BLACKOUT" while
// the stage is black.
class CountReadout final : public QObject
{
    Q_OBJECT

public:
    CountReadout(const AppSettings *settings, LiveShow *live, OutputWindow *output,
                 SteadyLabel *label, QObject *parent);

    // Draws `seconds` now: a tick, new settings, a blackout.
    void show(int seconds);

signals:
    // The blink began: whatever else refreshes every 500 ms takes its step.
    void blinkStarted();

private:
    void updateBlink(int seconds);
    void draw(int seconds);
    void setColour(const QColor &colour);
    void blinkStep();
    void followStage();

    const AppSettings *settings;
    LiveShow *live;
    OutputWindow *output;
    SteadyLabel *label;
    QTimer *blinkTimer;
    bool lit = true;
    // The label's sheet per colour of its text (0: transparent).
    QHash<QRgb, QString> sheets;
};
