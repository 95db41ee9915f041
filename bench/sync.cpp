// P6: every view on the same second, and a command on the stage within a
// frame. Needs an X server (QT_QPA_PLATFORM=xcb, DISPLAY; scripts/bench.sh
// starts an Xvfb): the moments are the XDamage events of the windows, seen
// by a second X connection.
//
//   tessarin-bench-sync [--clock S] [--commands N] [--serve S]
//
// --clock S: S seconds of a standing countdown in view Both; each change of
//   the stage's pixels against the wall clock's whole second. Beside it, in
//   the same X server, the floor: a bare label set by a precise timer aimed
//   at each second as the stage's clock is; and for reference a bare label
//   on a 500 ms timer started at any moment, as the stage's clock was.
// --commands N: N each of set and a message push (on the stage) and of
//   start and pause (on the control window: the stage shows nothing new
//   until the next second) over HTTP, WebSocket and OSC, from a client
//   thread; from the moment send() returned the command's last byte to the
//   window's first damage. Floor: a datagram to a bare socket whose
//   readyRead sets a bare label's text.
// --serve S: the program with remote control on for S seconds, for
//   bench/webskew.py: prints "serve PORT KEY VIEWKEY", then at the end one
//   line "tick TEXT WALLMS" per second the stage drew.

#include "appstartup.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "damagewatch.h"
#include "fontwarmup.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "remotesettings.h"
#include "synclients.h"
#include "timertext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QUdpSocket>

#include <cmath>
#include <functional>
#include <thread>

using namespace BenchSupport;

namespace {

// Lets the event loop run for `ms`.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A change's distance from the wall clock's whole second before it, in
// ms, from -100 to +900: a change up to 100 ms before a second is early.
double fromSecond(double wallMs)
{
    const double into = std::fmod(wallMs, 1000.0);
    return into >= 900 ? into - 1000 : into;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = qsizetype(std::ceil(p * double(values.size()))) - 1;
    return values.at(std::clamp<qsizetype>(at, 0, values.size() - 1));
}

QString describe(const QList<double> &values)
{
    return QStringLiteral("median %1 ms, p99 %2 ms, min %3, max %4 ms (%5)")
        .arg(ms(stats(values).median), ms(percentile(values, 0.99)), ms(stats(values).min),
             ms(stats(values).max))
        .arg(values.size());
}

// The changes of each second: the first event after each second only, since
// one change can be reported as several rectangles.
QList<double> firstOfEachSecond(const QList<DamageWatch::Event> &events, double fromWallMs)
{
    // From the first whole second after the start on: what came before it
    // belongs to no second of the measure.
    const double first = std::ceil(fromWallMs / 1000) * 1000 - 100;
    QList<double> delays;
    qint64 last = -1;
    for (const DamageWatch::Event &e : events) {
        if (e.wallMs < first)
            continue;
        const auto second = qint64(std::floor((e.wallMs + 100) / 1000));
        if (second == last)
            continue;
        last = second;
        delays.append(fromSecond(e.wallMs));
    }
    return delays;
}

// A bare top-level label in the corner of the screen.
std::unique_ptr<QLabel> bareLabel(const QString &text, int y)
{
    auto label = std::make_unique<QLabel>(text);
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(40);
    label->setFont(font);
    label->setGeometry(0, y, 300, 60);
    label->show();
    return label;
}

void placeStage(OutputWindow &output)
{
    const QRect stage = QGuiApplication::screens().last()->geometry();
    output.setGeometry(stage);
    output.showFullScreen();
}

int runClock(OutputWindow &output, int seconds)
{
    const auto floor = bareLabel(QStringLiteral("00:00:00"), 0);
    const auto coarse = bareLabel(QStringLiteral("00:00:00"), 80);
    runFor(1000);
    QTimer aimed;
    aimed.setSingleShot(true);
    aimed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&aimed, &QTimer::timeout, floor.get(), [&] {
        aimed.start(int(1002 - QDateTime::currentMSecsSinceEpoch() % 1000));
        floor->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    aimed.start(0);
    QTimer halves;
    QObject::connect(&halves, &QTimer::timeout, coarse.get(), [&] {
        coarse->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    runFor(QRandomGenerator::global()->bounded(1000));
    halves.start(500);

    DamageWatch stage(output.winId());
    DamageWatch bare(floor->winId());
    DamageWatch old(coarse->winId());
    if (!stage.isValid() || !bare.isValid() || !old.isValid()) {
        printLine(QStringLiteral("no X server with XDamage: run under Xvfb"));
        return 1;
    }
    printLine(
        QStringLiteral("P6 (b): the clock's flip against the wall clock, %1 s ...").arg(seconds));
    // What a new watch reports first is the window as it was, not a change.
    runFor(300);
    for (DamageWatch *watch : {&stage, &bare, &old})
        watch->take();
    const double start = DamageWatch::wallNowMs();
    runFor(seconds * 1000);
    const QList<double> program = firstOfEachSecond(stage.take(), start);
    const QList<double> floorDelays = firstOfEachSecond(bare.take(), start);
    const QList<double> oldDelays = firstOfEachSecond(old.take(), start);
    printTitle(QStringLiteral("P6 (b) stage clock: its change after the wall clock's second"));
    Table table({QStringLiteral("what"), QStringLiteral("delay")});
    table.addRow({QStringLiteral("stage clock"), describe(program)});
    table.addRow({QStringLiteral("floor: bare label aimed at the second"), describe(floorDelays)});
    table.addRow({QStringLiteral("reference: bare label, 500 ms timer"), describe(oldDelays)});
    table.print();
    printLine(QStringLiteral("goal: the stage clock's p99 within 20 ms after the second: %1")
                  .arg(verdict(!program.isEmpty() && stats(program).min >= 0 &&
                               percentile(program, 0.99) <= 20)));
    return 0;
}

// Command to pixels: the client thread sends and waits for the damage.
int runCommands(ControlWindow &control, OutputWindow &output, LiveShow &live,
                const RemoteSettings &remote, int count)
{
    live.setView(LiveShow::Timer); // the clock's seconds damage nothing
    runFor(500);
    DamageWatch stage(output.winId());
    DamageWatch controls(control.winId());
    if (!stage.isValid() || !controls.isValid()) {
        printLine(QStringLiteral("no X server with XDamage: run under Xvfb"));
        return 1;
    }
    printLine(QStringLiteral("P6 (d): command to pixels, %1 of each command per transport ...")
                  .arg(count));
    SyncClients::Results results;
    bool done = false;
    std::thread client([&] {
        results = SyncClients::run(remote, count, stage, controls);
        done = true;
    });
    // The program serves the clients on this thread until they are done,
    // within a bound.
    QElapsedTimer bound;
    bound.start();
    while (!done && bound.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    client.join();

    // Floor: a datagram to a bare socket that sets a bare label.
    const auto label = bareLabel(QStringLiteral("0"), 0);
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket, &QUdpSocket::readyRead, label.get(), [&] {
        while (socket.hasPendingDatagrams())
            label->setText(QString::fromLatin1(socket.receiveDatagram().data()));
    });
    runFor(500);
    QList<double> floorMs;
    {
        DamageWatch bare(label->winId());
        bool floorDone = false;
        std::thread sender([&] {
            floorMs = SyncClients::datagrams(socket.localPort(), count, bare);
            floorDone = true;
        });
        while (!floorDone)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sender.join();
    }

    printTitle(QStringLiteral("P6 (d) command to damaged pixels (from the last byte sent)"));
    Table table({QStringLiteral("transport"), QStringLiteral("command"), QStringLiteral("window"),
                 QStringLiteral("latency"), QStringLiteral("goal"), QStringLiteral("met")});
    bool allMet = true;
    for (const SyncClients::Result &r : results) {
        const bool met = !r.latencies.isEmpty() && r.lost == 0 &&
                         percentile(r.latencies, 0.99) <= 16 && stats(r.latencies).median <= 5;
        allMet = allMet && met;
        table.addRow({r.transport, r.command, r.window,
                      describe(r.latencies) +
                          (r.lost ? QStringLiteral(", %1 without damage").arg(r.lost) : QString()),
                      QStringLiteral("p99 <= 16, median <= 5"), verdict(met)});
    }
    table.addRow({QStringLiteral("floor"), QStringLiteral("datagram"), QStringLiteral("bare label"),
                  describe(floorMs), QStringLiteral("-"), QStringLiteral("-")});
    table.print();
    printLine(QStringLiteral("all met: %1").arg(verdict(allMet)));
    return 0;
}

// For webskew.py: the stage's ticks and when each reached the screen.
int runServe(OutputWindow &output, LiveShow &live, const RemoteSettings &remote, int seconds)
{
    DamageWatch stage(output.winId());
    if (!stage.isValid()) {
        printLine(QStringLiteral("no X server with XDamage: run under Xvfb"));
        return 1;
    }
    struct Tick
    {
        QString text;
        double steadyMs;
    };
    QList<Tick> ticks;
    QObject::connect(&live, &LiveShow::changed, &output, [&](LiveShow::Changes what) {
        if (what & LiveShow::Count)
            ticks.append({TimerText::format(live.remaining()), DamageWatch::steadyNowMs()});
    });
    printLine(QStringLiteral("serve %1 %2 %3").arg(remote.port).arg(remote.key, remote.viewKey));
    runFor(seconds * 1000);
    const QList<DamageWatch::Event> events = stage.take();
    for (const Tick &tick : std::as_const(ticks)) {
        for (const DamageWatch::Event &e : events) {
            if (e.steadyMs >= tick.steadyMs) {
                printLine(QStringLiteral("tick %1 %2").arg(tick.text).arg(e.wallMs, 0, 'f', 3));
                break;
            }
        }
    }
    printLine(QStringLiteral("end"));
    return 0;
}

RemoteSettings switchOnRemote()
{
    RemoteSettings remote;
    remote.enabled = true;
    remote.port = 20000 + int(QRandomGenerator::global()->bounded(20000));
    remote.key = RemoteSettings::newKey();
    remote.viewKey = RemoteSettings::newKey();
    remote.oscEnabled = true;
    remote.oscPort = remote.port + 1;
    remote.save();
    return remote;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolate(settingsDir);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P6: views in step, commands in a frame"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("clock"), QStringLiteral("Seconds of the clock's flips."),
                      QStringLiteral("S"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("commands"),
                      QStringLiteral("Commands of each kind per transport."), QStringLiteral("N"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("serve"),
                      QStringLiteral("Seconds of serving the web view (webskew.py)."),
                      QStringLiteral("S"), QStringLiteral("0")});
    parser.process(app);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        printLine(QStringLiteral("P6 needs an X server: QT_QPA_PLATFORM=xcb and DISPLAY"));
        return 1;
    }
    const RemoteSettings remote = switchOnRemote();
    FontWarmup fonts;
    const AppStartup startup(fonts, {});
    ControlWindow &control = startup.controlWindow();
    OutputWindow &output = startup.outputWindow();
    LiveShow &live = *control.liveShow();
    placeStage(output);
    runFor(1500);

    int result = 0;
    if (const int s = parser.value(QStringLiteral("clock")).toInt(); s > 0)
        result |= runClock(output, s);
    if (const int n = parser.value(QStringLiteral("commands")).toInt(); n > 0)
        result |= runCommands(control, output, live, remote, n);
    if (const int s = parser.value(QStringLiteral("serve")).toInt(); s > 0)
        result |= runServe(output, live, remote, s);
    return result;
}
