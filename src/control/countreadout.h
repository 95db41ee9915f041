#pragma once

#include <QColor>
#include <QHash>
#include <QObject>

class AppSettings;
class LiveShow;
class OutputWindow;
class SteadyLabel;
class QPushButton;
class QTimer;

// The control window's big copy of the time: the count in the stage's
// colours, blinking at zero in step with the stage. While the stage is
// black the count goes on showing, and a "BLACKOUT" mark beside it says so;
// a click on the mark lifts the blackout.
class CountReadout final : public QObject
{
    Q_OBJECT

public:
    CountReadout(const AppSettings *settings, LiveShow *live, OutputWindow *output,
                 SteadyLabel *label, QObject *parent);

    // Draws `seconds` now: a tick, new settings, a blackout.
    void show(int seconds);
    QPushButton *blackoutMark() const { return mark; }

signals:
    // The blink began: whatever else refreshes every 500 ms takes its step.
    void blinkStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeMark();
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
    QPushButton *mark;
    bool lit = true;
    // The label's sheet per colour of its text (0: transparent).
    QHash<quint64, QString> sheets; // by colour, and whether the mark shows
};
