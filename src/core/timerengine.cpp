#include "timerengine.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int kTickIntervalMs = 1000;

// max(0, value + delta), computed wide so that no sum can overflow.
int clampedSum(int value, int delta)
{
    const qint64 sum = qint64(value) + delta;
    return int(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
}

// One second on from value, held at the ends of the int range: a stored
// duration can sit right at an end, and a wrapped value would show a huge
// positive time in the normal colour.
int steppedValue(int value, bool up)
{
    const qint64 next = qint64(value) + (up ? 1 : -1);
    return int(
        std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

TimerEngine::TimerEngine(QObject *parent)
    : QObject(parent)
{
    connect(&ticker, &QTimer::timeout, this, &TimerEngine::onTimeout);
}

void TimerEngine::start()
{
    if (ticker.isActive())
        return;
    ticker.start(kTickIntervalMs);
    emit stateChanged(true);
}

void TimerEngine::pause()
{
    if (!ticker.isActive())
        return;
    ticker.stop();
    emit stateChanged(false);
}

void TimerEngine::reset()
{
    ticker.stop();
    remainingSecs = durationSecs;
    emit tick(remainingSecs);
    emit stateChanged(false);
}

void TimerEngine::setDuration(int secs)
{
    const bool wasRunning = ticker.isActive();
    ticker.stop();
    remainingSecs = secs;
    durationSecs = secs;
    emit tick(secs);
    if (wasRunning)
        emit stateChanged(false);
}

void TimerEngine::addSeconds(int delta)
{
    remainingSecs = clampedSum(remainingSecs, delta);
    durationSecs = clampedSum(durationSecs, delta);
    emit tick(remainingSecs);
}

void TimerEngine::restore(int duration, int remaining)
{
    ticker.stop();
    durationSecs = duration;
    remainingSecs = remaining;
    emit tick(remainingSecs);
}

void TimerEngine::setCountUp(bool up)
{
    countUp = up;
}

void TimerEngine::setOvertimeEnabled(bool e)
{
    overtime = e;
}

void TimerEngine::onTimeout()
{
    remainingSecs = steppedValue(remainingSecs, countUp);
    emit tick(remainingSecs);
    if (!countUp && remainingSecs <= 0 && !overtime) {
        ticker.stop();
        emit stateChanged(false);
    }
}
