#pragma once

#include <QObject>
#include <QTimer>

// The single source of time. It counts expiries of a 1000 ms timer and never
// reads the wall clock: a late second is not made up, and a pause drops the
// part of the second that had run. Running means "ticker is active".
class TimerEngine final : public QObject
{
    Q_OBJECT

public:
    explicit TimerEngine(QObject *parent = nullptr);

    bool isRunning() const { return ticker.isActive(); }
    int remaining() const { return remainingSecs; }
    int duration() const { return durationSecs; }
    bool isCountUp() const { return countUp; }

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
    QTimer ticker;
    int remainingSecs = 300;
    int durationSecs = 300;
    bool countUp = false;
    bool overtime = true;
};
