#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The single source of time. It ticks once a second, each second on the grid
// of the moment START was pressed, and reads a monotonic clock at each tick:
// a tick that comes late (a busy or stalled event loop) steps every whole
// second that has passed, so the count never falls behind real time. A pause
// drops the part of the second that had run.
class TimerEngine final : public QObject
{
    Q_OBJECT

public:
    explicit TimerEngine(QObject *parent = nullptr);

    bool isRunning() const { return running; }
    int remaining() const { return remainingSecs; }
    int duration() const { return durationSecs; }
    bool isCountUp() const { return countUp; }
    // Milliseconds until the next tick is due on START's grid; -1 while
    // stopped.
    qint64 msToNextTick() const;
    bool isOvertimeEnabled() const { return overtime; }
    // The whole seconds it has stepped since it last started.
    qint64 stepsCounted() const { return secondsCounted; }

signals:
    void tick(int seconds);
    void stateChanged(bool running);

public slots:
    void start();
    void pause();
    void reset();
    void setDuration(int secs);
    void addSeconds(int delta);
    void setCountUp(bool up);
    void setOvertimeEnabled(bool e);
    // Both values at once, stopped: a show resumed after an unexpected end.
    void restore(int duration, int remaining);

private slots:
    void onTimeout();

private:
    void stop();
    void aimAtNextSecond();
    int secondsDue();

    QTimer ticker;
    QElapsedTimer sinceStart;
    qint64 secondsCounted = 0;
    int remainingSecs = 300;
    int durationSecs = 300;
    bool running = false;
    bool countUp = false;
    bool overtime = true;
};
