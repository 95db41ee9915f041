#include "timerengine.h"

#include <algorithm>
#include <limits>

namespace {
constexpr qint64 kTickIntervalMs = 1000;
// Far more than any stall a show survives, and small enough to add safely.
constexpr qint64 kMaxStepSecs = 24 * 3600;

// max(0, value + delta), computed wide so that no sum can overflow.
int clampedSum(int value, int delta)
{
    const qint64 sum = qint64(value) + delta;
    return int(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
}

// value + delta, held at the ends of the int range: a stored duration can
// sit right at an end, and a wrapped value would show a huge positive time
// in the normal colour.
int steppedValue(int value, int delta)
{
    const qint64 next = qint64(value) + delta;
    return int(
        std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

TimerEngine::TimerEngine(QObject *parent)
    : QObject(parent)
{
    ticker.setSingleShot(true);
    ticker.setTimerType(Qt::PreciseTimer);
    connect(&ticker, &QTimer::timeout, this, &TimerEngine::onTimeout);
}

void TimerEngine::start()
{
    if (running)
        return;
    running = true;
    sinceStart.start();
    secondsCounted = 0;
    aimAtNextSecond();
    emit stateChanged(true);
}

void TimerEngine::stop()
{
    running = false;
    ticker.stop();
}

void TimerEngine::pause()
{
    if (!running)
        return;
    stop();
    emit stateChanged(false);
}

void TimerEngine::reset()
{
    stop();
    remainingSecs = durationSecs;
    emit tick(remainingSecs);
    emit stateChanged(false);
}

void TimerEngine::setDuration(int secs)
{
    const bool wasRunning = running;
    stop();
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
    stop();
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

// Each expiry is aimed at the next whole second since START, so a late one
// does not move the seconds after it.
void TimerEngine::aimAtNextSecond()
{
    const qint64 due = (secondsCounted + 1) * kTickIntervalMs - sinceStart.elapsed();
    ticker.start(int(std::clamp<qint64>(due, 0, kTickIntervalMs)));
}

qint64 TimerEngine::msToNextTick() const
{
    if (!running)
        return -1;
    return std::max<qint64>(0, (secondsCounted + 1) * kTickIntervalMs - sinceStart.elapsed());
}

// Whole seconds the clock says have passed and no tick has counted yet; at
// least one, so that an expiry (or a direct call) always steps a second.
int TimerEngine::secondsDue()
{
    const qint64 passed = running ? sinceStart.elapsed() / kTickIntervalMs : 0;
    const qint64 steps = std::clamp<qint64>(passed - secondsCounted, 1, kMaxStepSecs);
    secondsCounted += steps;
    return int(steps);
}

void TimerEngine::onTimeout()
{
    const int steps = secondsDue();
    const int before = remainingSecs;
    int after = steppedValue(remainingSecs, countUp ? steps : -steps);
    const bool ends = !countUp && after <= 0 && !overtime;
    // Without overtime a late tick lands on zero, not past it.
    if (ends && steps > 1)
        after = std::min(0, before - 1);
    // A late tick that jumps over zero still arrives there first: the sound
    // cue, the blink and the next cue all start from that tick.
    if (!countUp && before > 0 && after < 0) {
        remainingSecs = 0;
        emit tick(0);
    }
    remainingSecs = after;
    emit tick(remainingSecs);
    if (ends) {
        stop();
        emit stateChanged(false);
    } else if (running) {
        aimAtNextSecond();
    }
}
