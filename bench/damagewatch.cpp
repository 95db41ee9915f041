/*
 * Turns XDamage reports for one window into timestamped records that another thread can collect.
 * The constructor opens the connection and starts the reader, run() appends to a list guarded by
 * the mutex, and take() and firstAfter() read that list. Once the reader runs, only it uses the
 * display until the destructor has joined it.
 */
#include "damagewatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <time.h>

#include <chrono>

namespace {

double clockMs(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// How often the reader looks whether it is to stop: its loop ends by
// itself within this long after the watch is destroyed.
constexpr int kPollMs = 50;

} // namespace

struct DamageWatch::Connection
{
    Display *display = nullptr;
    Damage damage = 0;
    int eventBase = 0;
};

DamageWatch::DamageWatch(unsigned long window)
    : x(std::make_unique<Connection>())
{
    x->display = XOpenDisplay(nullptr);
    if (!x->display)
        return;
    int errorBase = 0;
    if (!XDamageQueryExtension(x->display, &x->eventBase, &errorBase)) {
        XCloseDisplay(x->display);
        x->display = nullptr;
        return;
    }
    // Raw rectangles report each damaged area as it comes, so nothing has to subtract damage to
    // get further events.
    x->damage = XDamageCreate(x->display, Window(window), XDamageReportRawRectangles);
    // Makes the server process the request before the constructor returns, so later drawing is not
    // missed.
    XSync(x->display, False);
    valid = true;
    reader = std::thread([this] { run(); });
}

DamageWatch::~DamageWatch()
{
    // The reader must end before the display it uses is closed.
    stopping = true;
    if (reader.joinable())
        reader.join();
    if (x->display) {
        if (x->damage)
            XDamageDestroy(x->display, x->damage);
        XCloseDisplay(x->display);
    }
}

void DamageWatch::run()
{
    pollfd fd{ConnectionNumber(x->display), POLLIN, 0};
    while (!stopping) {
        // Xlib may already have read events into its own queue, where poll() cannot see them, so
        // the socket is waited on only when that queue is empty.
        if (XPending(x->display) == 0) {
            poll(&fd, 1, kPollMs);
            continue;
        }
        XEvent event;
        XNextEvent(x->display, &event);
        if (event.type != x->eventBase + XDamageNotify)
            continue;
        const auto *damage = reinterpret_cast<const XDamageNotifyEvent *>(&event);
        const Event stamped{wallNowMs(), steadyNowMs(), damage->area.width * damage->area.height};
        const std::lock_guard<std::mutex> hold(lock);
        events.append(stamped);
    }
}

QList<DamageWatch::Event> DamageWatch::take()
{
    const std::lock_guard<std::mutex> hold(lock);
    QList<Event> taken;
    taken.swap(events);
    return taken;
}

// Leaves the events in the list, so a repeated call can return the same one; a zero timeout still
// checks once.
DamageWatch::Event DamageWatch::firstAfter(double steadyMs, int timeoutMs)
{
    const double deadline = steadyNowMs() + timeoutMs;
    do {
        {
            const std::lock_guard<std::mutex> hold(lock);
            for (const Event &e : std::as_const(events)) {
                if (e.steadyMs >= steadyMs)
                    return e;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (steadyNowMs() < deadline);
    return Event{-1, -1, 0};
}

double DamageWatch::wallNowMs()
{
    return clockMs(CLOCK_REALTIME);
}

double DamageWatch::steadyNowMs()
{
    return clockMs(CLOCK_MONOTONIC);
}
