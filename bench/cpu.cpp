// P2: CPU time of a running countdown.
//
//   tessarin-bench-cpu [--seconds S]
//
// Starts two processes side by side for the same S seconds (default 60): the
// program's two windows with the output full screen on a 1920 x 1080 stage
// screen (offscreen) and a countdown running, and the floor, a bare QLabel of
// the same size and font whose text changes once a second. Each reports the
// CPU time (getrusage) it spent while the clock ran.

#include "appsettings.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "timerengine.h"
#include "windowstartup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace BenchSupport;

namespace {

constexpr int kSettleMs = 1000;

QString timeText(int s)
{
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Measures the CPU time of the next `seconds` seconds of the event loop,
// prints it and ends the loop.
void measure(QApplication &app, int seconds, const std::function<void()> &startClock)
{
    QTimer::singleShot(kSettleMs, &app, [&app, seconds, startClock] {
        const double cpuStart = processCpuMs();
        const auto wall = std::make_shared<QElapsedTimer>();
        wall->start();
        startClock();
        QTimer::singleShot(seconds * 1000, &app, [&app, cpuStart, wall] {
            printLine(QStringLiteral("cpu %1 wall %2")
                          .arg(processCpuMs() - cpuStart)
                          .arg(wall->elapsed()));
            app.quit();
        });
    });
}

int runProgram(QApplication &app, int seconds)
{
    AppSettings settings;
    settings.load();
    TimerEngine engine;
    engine.setDuration(settings.defaultDuration);
    engine.setOvertimeEnabled(settings.overtimeEnabled);
    OutputWindow output(&settings);
    ControlWindow control(&settings, &engine, &output);
    WindowStartup::run(settings, engine, output, control);
    measure(app, seconds, [&engine] { engine.start(); });
    return app.exec();
}

int runFloor(QApplication &app, int seconds)
{
    QLabel label(timeText(300));
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(300);
    font.setBold(true);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(0x00, 0xcc, 0x00));
    label.setPalette(pal);
    label.setAutoFillBackground(true);
    const QList<QScreen *> screens = QGuiApplication::screens();
    label.setGeometry(screens.last()->geometry());
    label.showFullScreen();

    int remaining = 300;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &label,
                     [&] { label.setText(timeText(std::max(0, --remaining))); });
    measure(app, seconds, [&ticker] { ticker.start(1000); });
    return app.exec();
}

struct ChildResult
{
    double cpuMs = -1;
    double wallMs = -1;
};

ChildResult parse(QProcess &process)
{
    ChildResult r;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 4 && f[0] == "cpu") {
            r.cpuMs = f[1].toDouble();
            r.wallMs = f[3].toDouble();
        }
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolate(settingsDir);
    useTwoScreens(settingsDir);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P2: CPU time of a running countdown"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of the run (default 60)."),
                      QStringLiteral("S"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("child"), QStringLiteral("Internal: program or floor."),
                      QStringLiteral("what")});
    parser.process(app);
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());
    const QString child = parser.value(QStringLiteral("child"));
    if (child == QLatin1String("program"))
        return runProgram(app, seconds);
    if (child == QLatin1String("floor"))
        return runFloor(app, seconds);

    printLine(QStringLiteral("P2: %1 s of a running countdown, program and floor side by side ...")
                  .arg(seconds));
    QProcess program;
    QProcess floor;
    for (QProcess *p : {&program, &floor}) {
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardErrorFile(QProcess::nullDevice());
    }
    const QStringList common{QStringLiteral("--seconds"), QString::number(seconds),
                             QStringLiteral("--child")};
    program.start(QCoreApplication::applicationFilePath(), common + QStringList{"program"});
    floor.start(QCoreApplication::applicationFilePath(), common + QStringList{"floor"});
    const int timeout = (seconds + 30) * 1000;
    program.waitForFinished(timeout);
    floor.waitForFinished(timeout);
    const ChildResult p = parse(program);
    const ChildResult f = parse(floor);
    if (p.cpuMs < 0 || f.cpuMs < 0) {
        printLine(QStringLiteral("a measuring process failed"));
        return 1;
    }

    printTitle(QStringLiteral("P2 CPU time while a countdown runs (%1 s)").arg(seconds));
    Table table({QStringLiteral("process"), QStringLiteral("CPU ms"), QStringLiteral("ms per s"),
                 QStringLiteral("% of a core")});
    const auto add = [&](const QString &name, const ChildResult &r) {
        table.addRow(
            {name, ms(r.cpuMs, 0), ms(r.cpuMs / (r.wallMs / 1000)), ms(r.cpuMs / r.wallMs * 100)});
    };
    add(QStringLiteral("program: control + output 1920x1080"), p);
    add(QStringLiteral("floor: bare QLabel 1920x1080, 1 Hz"), f);
    table.print();
    const double r = p.cpuMs / f.cpuMs;
    printLine(
        QStringLiteral("ratio to floor: %1; goal <= 1.50x: %2").arg(ratio(r), verdict(r <= 1.5)));
    return 0;
}
