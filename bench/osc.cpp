// OSC: command latency, a flood's effect on the countdown, and the CPU cost
// of feedback.
//
//   tessarin-bench-osc [--commands N] [--seconds S] [--rounds R]
//
// Latency: the program's two windows and its OSC endpoint on loopback; a
// socket in the same loop sends "/tessarin/set" with alternating values and
// the time runs from the send to the engine's tick. Floor: the same datagram
// to a bare QUdpSocket whose readyRead ends the clock. Both idle and while a
// thread floods the endpoint's port with bad packets.
// Flood: a countdown runs while 100,000 bad packets arrive in one burst; the
// ticks' spacing and the largest gap of a 10 ms timer, against a quiet run.
// CPU: R rounds of two processes side by side for S seconds, both with the
// windows and a countdown running: one with OSC off, one with OSC on and
// feedback to a socket of this process.

#include "appsettings.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "liveremote.h"
#include "liveshow.h"
#include "oscendpoint.h"
#include "outputwindow.h"
#include "timerengine.h"
#include "windowstartup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace BenchSupport;

namespace {

constexpr int kFloodPackets = 100000;

// Builds one well-formed command. For any int it is 24 bytes: the address of 13 characters padded
// to 16, the type tag ",i" padded to 4, and the 4-byte integer.
QByteArray encodeSet(int seconds)
{
    lo_message message = lo_message_new();
    lo_message_add_int32(message, seconds);
    size_t size = 0;
    // Given a null buffer, liblo allocates one with malloc and stores its length in size. The
    // caller owns that buffer apart from the message, hence the two separate frees below, after
    // QByteArray has taken its copy.
    void *bytes = lo_message_serialise(message, "/tessarin/set", nullptr, &size);
    QByteArray data(static_cast<const char *>(bytes), qsizetype(size));
    std::free(bytes);
    lo_message_free(message);
    return data;
}

// Nearest-rank percentile: the smallest value with at least the share p of the list at or below
// it. The list is taken by value, so sorting leaves the caller's order alone. An empty list gives
// 0.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 10 values and p = 0.99, ceil(9.9) - 1 = 9 picks the largest; with p = 0.5, ceil(5) - 1
    // = 4 picks the fifth. The two bounds keep the index inside the list, for instance when p = 0
    // gives -1.
    const qsizetype index =
        std::min(values.size() - 1, qsizetype(std::ceil(p * values.size())) - 1);
    return values.at(std::max<qsizetype>(0, index));
}

// Sends bad packets to 127.0.0.1:port from its own thread: `count` of them,
// or until stopped.
class Flood
{
public:
    Flood(quint16 port, int count)
        : worker([this, port, count] { run(port, count); })
    {}
    // Ends an unfinished flood early and waits for the thread. The join is required: destroying a
    // std::thread that is still joinable terminates the program, and run() uses the two flags
    // until it returns.
    ~Flood()
    {
        stop = true;
        worker.join();
    }
    // True once the sending loop has ended. Only the destructor sets stop, so a caller that sees
    // true here knows all `count` sends were gone through.
    bool finished() const { return done; }

private:
    void run(quint16 port, int count)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // 20 bytes go out: the padded address and the type tag that promises an int, without the 4
        // bytes of the int itself. The literal's own closing NUL is left off by the - 1 below.
        static const char bad[] = "/tessarin/set\0\0\0,i\0\0"; // its int is missing
        for (int i = 0; i < count && !stop; ++i)
            ::sendto(fd, bad, sizeof bad - 1, 0, reinterpret_cast<const sockaddr *>(&to),
                     sizeof to);
        ::close(fd);
        done = true;
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // Must stay the last member. Members are initialised in the order they are declared, and the
    // thread starts running at once, so both flags have to exist before it.
    std::thread worker;
};

// The program's parts wired together within one process. Each part is handed pointers to parts
// declared above it, and members are destroyed in reverse order, so the endpoint goes before the
// remote and the windows before the show and the settings. Keep the declaration order.
struct Show
{
    AppSettings settings;
    LiveShow live;
    TimerEngine &engine = *live.engine();
    std::unique_ptr<OutputWindow> output;
    std::unique_ptr<ControlWindow> control;
    std::unique_ptr<LiveRemote> remote;
    std::unique_ptr<OscEndpoint> osc;

    Show()
    {
        settings.load();
        engine.setDuration(settings.defaultDuration);
        output = std::make_unique<OutputWindow>(&settings);
        control = std::make_unique<ControlWindow>(&settings, &live, output.get());
        WindowStartup::run(settings, live, *output, *control);
        remote = std::make_unique<LiveRemote>(&live, &settings, control->stageFeed());
        osc = std::make_unique<OscEndpoint>(remote.get());
        // No fixed port is asked for; callers read the one in use from osc->port().
        osc->listen(0, {});
    }
};

// Only answered commands have an entry in ms. Lost ones are counted apart, so they do not raise
// the median or the percentiles.
struct Latency
{
    QList<double> ms;
    int lost = 0;
};

// Sends `count` commands one after another to `port` and takes the time
// until `answered` is called; a command not answered in 200 ms is lost.
using Wiring = std::function<QMetaObject::Connection(const std::function<void()> &)>;

// One command is in flight at a time. The pacer sends, the answer callback takes the time, and the
// next beat of the pacer sends again or ends the loop. Everything runs in this thread's event
// loop, so the shared locals need no lock.
Latency measureLatency(quint16 port, int count, QObject *context, const Wiring &onAnswer)
{
    Latency result;
    QUdpSocket sender;
    sender.bind(QHostAddress::LocalHost, 0);
    QElapsedTimer clock;
    clock.start();
    // The moment the open command was sent, or -1 when none is open.
    qint64 sentAt = -1;
    int value = 0;
    QEventLoop loop;
    const QMetaObject::Connection answer = onAnswer([&] {
        // Only the first answer after a send is timed; further ones find no open command and are
        // ignored.
        if (sentAt < 0)
            return;
        result.ms.append((clock.nsecsElapsed() - sentAt) / 1.0e6);
        sentAt = -1;
    });
    QTimer pacer;
    QObject::connect(&pacer, &QTimer::timeout, context, [&] {
        // Still waiting: this beat sends nothing. An unanswered command therefore holds up the run
        // for about 200 ms, against 5 ms for an answered one.
        if (sentAt >= 0 && clock.nsecsElapsed() - sentAt < 200'000'000)
            return;
        if (sentAt >= 0)
            ++result.lost;
        // Lost commands count towards the total, so the run ends even if nothing is ever answered.
        if (result.ms.size() + result.lost >= count) {
            loop.quit();
            return;
        }
        // Alternates 601, 600, 601 and so on, so no command asks for the same duration as the one
        // before it.
        value = 1 - value;
        const QByteArray datagram = encodeSet(600 + value);
        // Read after encoding and before writing: the time includes the send call but not the
        // building of the packet.
        sentAt = clock.nsecsElapsed();
        sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
    });
    pacer.start(5);
    loop.exec();
    // The callback refers to locals of this function, while the object that emits the signal lives
    // on, so the connection must be cut before returning.
    QObject::disconnect(answer);
    return result;
}

void runLatency(int count)
{
    printTitle(
        QStringLiteral("OSC command to the engine's tick (%1 commands, 5 ms apart)").arg(count));
    Table table({QStringLiteral("what"), QStringLiteral("median ms"), QStringLiteral("p99 ms"),
                 QStringLiteral("max ms"), QStringLiteral("lost")});
    // Adds a row to the table and hands back the p99 in milliseconds for the summary lines.
    const auto add = [&](const QString &name, const Latency &l) {
        const Stats s = stats(l.ms);
        table.addRow({name, ms(s.median, 3), ms(percentile(l.ms, 0.99), 3), ms(s.max, 3),
                      QString::number(l.lost)});
        return percentile(l.ms, 0.99);
    };

    double floorP99 = 0;
    {
        QUdpSocket bare;
        bare.bind(QHostAddress::LocalHost, 0);
        const auto wire = [&](const std::function<void()> &answered) {
            // `answered` is captured by copy because the reference passed in is to a temporary
            // that is gone once the wiring call returns.
            return QObject::connect(&bare, &QUdpSocket::readyRead, &bare, [&bare, answered] {
                // All waiting datagrams must be read: QUdpSocket does not emit readyRead again
                // while an earlier one is left unread.
                while (bare.hasPendingDatagrams())
                    bare.receiveDatagram();
                answered();
            });
        };
        floorP99 = add(QStringLiteral("floor: bare QUdpSocket, idle"),
                       measureLatency(bare.localPort(), count, &bare, wire));
    }

    Show show;
    const auto wire = [&](const std::function<void()> &answered) {
        return QObject::connect(&show.engine, &TimerEngine::tick, &show.engine, answered);
    };
    const double idleP99 = add(QStringLiteral("program: OSC set -> tick, idle"),
                               measureLatency(show.osc->port(), count, &show.engine, wire));
    double floodP99 = 0;
    {
        // The count is only an upper bound; leaving this block stops the flood and joins its
        // thread.
        Flood flood(show.osc->port(), 50'000'000);
        floodP99 = add(QStringLiteral("program: OSC set -> tick, while flooded"),
                       measureLatency(show.osc->port(), count, &show.engine, wire));
    }
    table.print();
    // The floor is raised to at least 1e-6 because its p99 is 0 when no command was answered, and
    // the ratio would divide by zero.
    printLine(QStringLiteral("idle p99 %1 ms, ratio to floor %2; goal p99 <= 5 ms: %3")
                  .arg(ms(idleP99, 3), ratio(idleP99 / std::max(floorP99, 1e-6)),
                       verdict(idleP99 <= 5.0)));
    printLine(QStringLiteral("flooded p99 %1 ms (commands lost in a full socket buffer are "
                             "counted, not timed)")
                  .arg(ms(floodP99, 3)));
}

struct TickRun
{
    double worstTickError = 0; // ms, largest |interval - 1000|
    double worstGap = 0;       // ms, largest gap of a 10 ms timer
    bool floodDone = true;
};

// Ticks of a countdown, timed once the engine's coarse timer has settled on
// its grid (five ticks at most); with `flood`, 100,000 bad packets are sent
// in one burst right after the first tick timed.
constexpr int kSettleTicks = 6;
// Eight intervals are judged. Ticks 6 to 14 bound them, so the loop ends at tick 14.
constexpr int kTimedTicks = 8;

// Runs one countdown on a Show that may be used again: it sets the duration anew, pauses at the
// end and removes its tick connection.
TickRun runTicks(Show &show, bool withFlood)
{
    TickRun run;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> ticks;
    qint64 lastBeat = -1;
    std::unique_ptr<Flood> flood;
    QEventLoop loop;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, &show.engine, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Gaps during settling are skipped, but lastBeat is still kept up to date, so the first
        // gap judged is a real one. A gap includes the timer's own 10 ms: beats at 10 and 35 ms
        // give 25.
        if (lastBeat >= 0 && ticks.size() >= kSettleTicks)
            run.worstGap = std::max(run.worstGap, (now - lastBeat) / 1.0e6);
        lastBeat = now;
    });
    const QMetaObject::Connection tickConnection =
        QObject::connect(&show.engine, &TimerEngine::tick, &show.engine, [&] {
            ticks.append(clock.nsecsElapsed());
            // Starts at tick 6, so the first interval judged, from tick 6 to tick 7, already has
            // the flood in it.
            if (ticks.size() == kSettleTicks && withFlood)
                flood = std::make_unique<Flood>(show.osc->port(), kFloodPackets);
            if (ticks.size() == kSettleTicks + kTimedTicks)
                loop.quit();
        });
    beat.start(10);
    show.engine.setDuration(600);
    // Drops any tick recorded while the duration was being set, which would shift the count of
    // settling ticks.
    ticks.clear();
    show.engine.start();
    loop.exec();
    show.engine.pause();
    QObject::disconnect(tickConnection);
    // Index 6 is the seventh tick, so its interval starts at the sixth. Early and late both count:
    // intervals of 1003 and 996 ms give errors of 3 and 4, and 4 is kept.
    for (qsizetype i = kSettleTicks; i < ticks.size(); ++i)
        run.worstTickError =
            std::max(run.worstTickError, std::fabs((ticks[i] - ticks[i - 1]) / 1.0e6 - 1000.0));
    // Has to be read before `flood` is destroyed, since the destructor would cut short a flood
    // still running.
    if (flood)
        run.floodDone = flood->finished();
    return run;
}

void runFlood()
{
    Show show;
    // The quiet run comes first, so no packets left over from a flood can reach it.
    const TickRun quiet = runTicks(show, false);
    const TickRun flooded = runTicks(show, true);
    printTitle(
        QStringLiteral("A countdown while %1 bad packets arrive in one burst").arg(kFloodPackets));
    Table table({QStringLiteral("run"), QStringLiteral("worst tick error ms"),
                 QStringLiteral("worst 10 ms timer gap ms")});
    table.addRow({QStringLiteral("quiet"), ms(quiet.worstTickError), ms(quiet.worstGap)});
    table.addRow({QStringLiteral("flooded"), ms(flooded.worstTickError), ms(flooded.worstGap)});
    table.print();
    printLine(QStringLiteral("flood sent in full before the run ended: %1")
                  .arg(flooded.floodDone ? QStringLiteral("yes") : QStringLiteral("no")));
}

// A child: the windows and a countdown for `seconds`, OSC off or on with
// feedback to `feedbackPort`; prints its CPU time.
int runCpuChild(QApplication &app, int seconds, int feedbackPort)
{
    Show show;
    if (feedbackPort > 0)
        show.osc->setFeedback(QStringLiteral("127.0.0.1"), quint16(feedbackPort));
    else
        show.osc->close();
    // The first second is left out, which keeps building and first showing the windows out of the
    // figure. cpuStart is captured by value below because this lambda has returned by the time the
    // inner one runs.
    QTimer::singleShot(1000, &app, [&] {
        const double cpuStart = processCpuMs();
        show.engine.start();
        QTimer::singleShot(seconds * 1000, &app, [&app, cpuStart] {
            printLine(QStringLiteral("cpu %1").arg(processCpuMs() - cpuStart));
            app.exit(0); // quit() would ask the running show's window first
        });
    });
    return app.exec();
}

// Finds the child's "cpu " line and reads the number after it: "cpu 412.5" gives 412.5. Returns -1
// without such a line. Reading empties the process's output, so call it once per process.
double childCpu(QProcess &process)
{
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("cpu "))
            return line.mid(4).toDouble();
    }
    return -1;
}

// Returns false as soon as one round lacks a figure from either child. The datagrams are counted
// over all rounds, while the event loop of each round runs.
bool runCpu(int seconds, int rounds)
{
    QUdpSocket sink;
    sink.bind(QHostAddress::LocalHost, 0);
    int received = 0;
    QObject::connect(&sink, &QUdpSocket::readyRead, &sink, [&] {
        while (sink.hasPendingDatagrams()) {
            sink.receiveDatagram();
            ++received;
        }
    });

    printLine(
        QStringLiteral("CPU: %1 rounds of %2 s, OSC off and OSC with feedback side by side ...")
            .arg(rounds)
            .arg(seconds));
    QList<double> off, on, ratios;
    for (int round = 0; round < rounds; ++round) {
        QProcess plain;
        QProcess fed;
        int running = 2;
        // Declared after the processes and so destroyed before them, taking its connections along.
        // A child still running when its QProcess is destroyed can then no longer reach the
        // `running` counter.
        QEventLoop loop;
        for (QProcess *p : {&plain, &fed}) {
            p->setStandardErrorFile(QProcess::nullDevice());
            QObject::connect(p, &QProcess::finished, &loop, [&] {
                if (--running == 0)
                    loop.quit();
            });
        }
        // "--child" comes last so that the port appended for each process becomes its value.
        const QStringList common{QStringLiteral("--seconds"), QString::number(seconds),
                                 QStringLiteral("--child")};
        plain.start(QCoreApplication::applicationFilePath(), common + QStringList{"0"});
        fed.start(QCoreApplication::applicationFilePath(),
                  common + QStringList{QString::number(sink.localPort())});
        // A child needs about seconds + 1, so this ends the wait only when one hangs or never
        // starts, in which case finished is not emitted. With the loop as context, the timer is
        // dropped together with its round.
        QTimer::singleShot((seconds + 30) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double a = childCpu(plain);
        const double b = childCpu(fed);
        if (a <= 0 || b <= 0) {
            printLine(QStringLiteral("a measuring process failed"));
            return false;
        }
        off.append(a);
        on.append(b);
        // Divided within the round, where both processes ran under the same load: 100 ms off and
        // 108 ms on give 1.08, which is within the goal.
        ratios.append(b / a);
    }
    printTitle(QStringLiteral("CPU of a running countdown, %1 s per round").arg(seconds));
    Table table({QStringLiteral("process"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                 QStringLiteral("max ms")});
    const Stats a = stats(off);
    const Stats b = stats(on);
    table.addRow({QStringLiteral("OSC off (floor)"), ms(a.median, 0), ms(a.min, 0), ms(a.max, 0)});
    table.addRow({QStringLiteral("OSC on, feedback"), ms(b.median, 0), ms(b.min, 0), ms(b.max, 0)});
    table.print();
    const Stats r = stats(ratios);
    printLine(QStringLiteral("feedback messages received: %1").arg(received));
    printLine(QStringLiteral("ratio per round: median %1, from %2 to %3; goal <= 1.10x: %4")
                  .arg(ratio(r.median), ratio(r.min), ratio(r.max), verdict(r.median <= 1.10)));
    // True means that every round was measured, not that the goal was met; the verdict is only
    // printed.
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolate(settingsDir);
    useTwoScreens(settingsDir);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("OSC latency, flood and feedback CPU"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("commands"),
                      QStringLiteral("Commands timed per latency run (default 2000)."),
                      QStringLiteral("N"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("seconds"),
                      QStringLiteral("Length of a CPU round (default 30)."), QStringLiteral("S"),
                      QStringLiteral("30")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("CPU rounds (default 3)."),
                      QStringLiteral("R"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("child"), QStringLiteral("Internal: feedback port or 0."),
                      QStringLiteral("port")});
    parser.process(app);
    // toInt gives 0 for text that is not a number, so the lower bound also catches unreadable
    // values.
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());
    // This program starts itself as the measuring process. A child has to leave here, or it would
    // run the whole benchmark and start children of its own.
    if (parser.isSet(QStringLiteral("child")))
        return runCpuChild(app, seconds, parser.value(QStringLiteral("child")).toInt());

    runLatency(std::max(10, parser.value(QStringLiteral("commands")).toInt()));
    // The Show of each part is local to it, so no windows or countdown of this process are left
    // when the CPU rounds begin.
    runFlood();
    return runCpu(seconds, std::max(1, parser.value(QStringLiteral("rounds")).toInt())) ? 0 : 1;
}
