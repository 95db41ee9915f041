// P1: drift of the engine's ticks against the monotonic clock.
//
//   tessarin-bench-drift [--minutes N] [--load] [--bare]
//
// Runs a countdown for N minutes (default 10) with the real windows on a
// 1920 x 1080 stage screen (offscreen) and records the monotonic time of
// every tick. Side by side, in a thread of its own with a bare event loop,
// run the floor, a plain QTimer of Qt's default type, and a PreciseTimer for
// reference. --load keeps every other core busy; --bare leaves the windows out.

#include "appsettings.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "cpuload.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "timerengine.h"
#include "windowstartup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace BenchSupport;

namespace {

constexpr qint64 kIntervalNs = 1000 * 1000 * 1000;

// Monotonic times of the ticks of one timer, from just before its start.
struct TickLog
{
    QElapsedTimer clock;
    QList<qint64> ns;

    void start() { clock.start(); }
    void record() { ns.append(clock.nsecsElapsed()); }
};

struct DriftFigures
{
    double first = 0; // deviation of the first tick, ms
    double meanAbs = 0;
    double maxAbs = 0;
    double end = 0;     // deviation of the last tick from the ideal schedule
    double drift = 0;   // how far the last tick moved against the first one
    double settled = 0; // how far the last tick moved against the tenth
    double maxStep = 0; // worst error of one interval
};

// Qt's coarse timers move each expiry by up to 5 % towards a half-second
// boundary of the monotonic clock, so a 1 s timer needs at most five
// expiries to lock on to that grid; from the tenth tick on only a change in
// rate can show.
constexpr qsizetype kSettledTick = 10;

DriftFigures figures(const QList<qint64> &ns)
{
    DriftFigures f;
    if (ns.isEmpty())
        return f;
    double sum = 0;
    for (qsizetype k = 0; k < ns.size(); ++k) {
        const double dev = (ns[k] - (k + 1) * kIntervalNs) / 1e6;
        sum += std::abs(dev);
        f.maxAbs = std::max(f.maxAbs, std::abs(dev));
        if (k > 0)
            f.maxStep = std::max(f.maxStep, std::abs((ns[k] - ns[k - 1] - kIntervalNs) / 1e6));
    }
    f.first = (ns.first() - kIntervalNs) / 1e6;
    f.end = (ns.last() - ns.size() * kIntervalNs) / 1e6;
    f.drift = f.end - f.first;
    if (ns.size() > kSettledTick)
        f.settled = f.end - (ns[kSettledTick - 1] - kSettledTick * kIntervalNs) / 1e6;
    f.meanAbs = sum / ns.size();
    return f;
}

// Two bare timers in a thread of their own: the floor of what Qt's timers do
// on this machine at this moment, free of the windows' work.
class FloorTimers final : public QObject
{
    Q_OBJECT

public:
    explicit FloorTimers(int ticks)
        : ticks(ticks)
    {}

    TickLog coarse;
    TickLog precise;

public slots:
    void begin()
    {
        coarseTimer = new QTimer(this);
        preciseTimer = new QTimer(this);
        preciseTimer->setTimerType(Qt::PreciseTimer);
        connect(coarseTimer, &QTimer::timeout, this, [this] { step(coarse, coarseTimer); });
        connect(preciseTimer, &QTimer::timeout, this, [this] { step(precise, preciseTimer); });
        coarse.start();
        coarseTimer->start(1000);
        precise.start();
        preciseTimer->start(1000);
    }

signals:
    void finished();

private:
    void step(TickLog &log, QTimer *timer)
    {
        log.record();
        if (log.ns.size() < ticks)
            return;
        timer->stop();
        if (!coarseTimer->isActive() && !preciseTimer->isActive())
            emit finished();
    }

    int ticks;
    QTimer *coarseTimer = nullptr;
    QTimer *preciseTimer = nullptr;
};

QStringList row(const QString &name, const DriftFigures &f)
{
    const auto sig = [](double v) -> QString {
        return (v >= 0 ? QStringLiteral("+") : QString()) + ms(v);
    };
    return {name,          sig(f.first), ms(f.meanAbs), ms(f.maxAbs),
            ms(f.maxStep), sig(f.end),   sig(f.drift),  sig(f.settled)};
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolate(settingsDir);
    useTwoScreens(settingsDir);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P1: drift of the engine's ticks"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Length of the run (default 10)."),
                      QStringLiteral("N"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("load"), QStringLiteral("Keep all other cores busy.")});
    parser.addOption({QStringLiteral("bare"), QStringLiteral("The engine alone, no windows.")});
    parser.process(app);
    const double minutes = parser.value(QStringLiteral("minutes")).toDouble();
    const int ticks = std::max(2, int(std::lround(minutes * 60)));
    const bool loaded = parser.isSet(QStringLiteral("load"));
    const bool bare = parser.isSet(QStringLiteral("bare"));

    AppSettings settings;
    settings.load();
    LiveShow live;
    TimerEngine &engine = *live.engine();
    TickLog engineLog;
    bool recording = false;
    // Connected before the windows, so the time taken is that of the expiry,
    // not of the windows' redraw.
    QObject::connect(&engine, &TimerEngine::tick, &app, [&] {
        if (!recording)
            return;
        engineLog.record();
        if (engineLog.ns.size() >= ticks)
            engine.pause();
    });
    engine.setDuration(ticks + 60);

    std::unique_ptr<OutputWindow> output;
    std::unique_ptr<ControlWindow> control;
    if (!bare) {
        output = std::make_unique<OutputWindow>(&settings);
        control = std::make_unique<ControlWindow>(&settings, &live, output.get());
        WindowStartup::run(settings, live, *output, *control);
    }

    QThread floorThread;
    FloorTimers floor(ticks);
    floor.moveToThread(&floorThread);
    floorThread.start();

    std::unique_ptr<CpuLoad> load;
    if (loaded)
        load = std::make_unique<CpuLoad>(std::max(1, QThread::idealThreadCount() - 1));

    bool floorDone = false;
    QObject::connect(&floor, &FloorTimers::finished, &app, [&] {
        floorDone = true;
        if (!engine.isRunning())
            app.quit();
    });
    QObject::connect(&engine, &TimerEngine::stateChanged, &app, [&](bool running) {
        if (!running && floorDone)
            app.quit();
    });

    // Let the windows settle before the clock starts.
    QTimer::singleShot(500, &app, [&] {
        recording = true;
        engineLog.start();
        engine.start();
        QMetaObject::invokeMethod(&floor, &FloorTimers::begin, Qt::QueuedConnection);
    });
    printLine(
        QStringLiteral("P1: %1 ticks (%2 min), %3, %4 ...")
            .arg(ticks)
            .arg(minutes)
            .arg(loaded ? QStringLiteral("loaded (%1 busy threads)").arg(load->size())
                        : QStringLiteral("idle"),
                 bare ? QStringLiteral("engine alone") : QStringLiteral("with both windows")));
    app.exec();
    floorThread.quit();
    floorThread.wait();
    load.reset();

    const DriftFigures eng = figures(engineLog.ns);
    const DriftFigures flo = figures(floor.coarse.ns);
    const DriftFigures pre = figures(floor.precise.ns);

    printTitle(QStringLiteral("P1 drift against the monotonic clock, ms (%1 ticks, %2)")
                   .arg(ticks)
                   .arg(loaded ? QStringLiteral("loaded") : QStringLiteral("idle")));
    Table table({QStringLiteral("timer"), QStringLiteral("first"), QStringLiteral("mean|dev|"),
                 QStringLiteral("max|dev|"), QStringLiteral("max step"), QStringLiteral("end"),
                 QStringLiteral("drift"), QStringLiteral("from 10 s")});
    table.addRow(row(QStringLiteral("engine (Qt default type)"), eng));
    table.addRow(row(QStringLiteral("floor: bare QTimer, default type"), flo));
    table.addRow(row(QStringLiteral("reference: bare PreciseTimer"), pre));
    table.print();
    printLine(QStringLiteral("first: the first tick against start + 1 s; end: the last tick "
                             "against start + N s; drift: end - first; "
                             "from 10 s: end - the 10th tick's deviation."));

    // Ratios of absolute errors; a floor below 0.05 ms is noise, not a yardstick.
    const auto ratioOf = [](double a, double b) -> QString {
        return std::abs(b) < 0.05 ? QStringLiteral("n/a (floor %1 ms)").arg(ms(b))
                                  : ratio(std::abs(a) / std::abs(b));
    };
    // The goals hold for a 10-minute run.
    const double goal = loaded ? 50 : 5;
    printLine(QStringLiteral("ratio to floor: end %1, drift %2")
                  .arg(ratioOf(eng.end, flo.end), ratioOf(eng.drift, flo.drift)));
    printLine(QStringLiteral("goal |drift| <= %1 ms: %2 (%3 ms)")
                  .arg(goal)
                  .arg(verdict(std::abs(eng.drift) <= goal), ms(eng.drift)));
    printLine(QStringLiteral("goal |end| <= %1 ms: %2 (%3 ms)")
                  .arg(goal)
                  .arg(verdict(std::abs(eng.end) <= goal), ms(eng.end)));
    printLine(QStringLiteral("goal |drift from 10 s| <= %1 ms: %2 (%3 ms)")
                  .arg(goal)
                  .arg(verdict(std::abs(eng.settled) <= goal), ms(eng.settled)));
    return 0;
}

#include "drift.moc"
