#pragma once

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The moments a window's pixels change on the X server, as another client
// sees them: the XDamage events of the window, read on a thread of its own
// over a connection of its own (DISPLAY), each stamped on arrival with the
// wall clock and the steady clock in milliseconds.
class DamageWatch
{
public:
    struct Event
    {
        double wallMs = 0;   // CLOCK_REALTIME
        double steadyMs = 0; // CLOCK_MONOTONIC
        int area = 0;        // damaged pixels of this report
    };

    // Watches the X window `window` until destroyed; isValid() is false
    // when the display or the extension is missing.
    explicit DamageWatch(unsigned long window);
    ~DamageWatch();
    DamageWatch(const DamageWatch &) = delete;
    DamageWatch &operator=(const DamageWatch &) = delete;

    bool isValid() const { return valid; }
    // The events so far, and forgets them.
    QList<Event> take();
    // The first event at or after `steadyMs`, waiting at most `timeoutMs`;
    // a negative wallMs when none came.
    Event firstAfter(double steadyMs, int timeoutMs);

    static double wallNowMs();
    static double steadyNowMs();

private:
    void run();

    struct Connection;
    std::unique_ptr<Connection> x;
    bool valid = false;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    QList<Event> events;
    std::thread reader;
};
