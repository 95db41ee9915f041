// P2: CPU time of a running show, in five states.
//
//   tessarin-bench-cpu [--seconds S] [--rounds N] [--states LIST] [--against PATH]
//
// For each round and state, starts two processes side by side for the same
// S seconds (default 30): the program as its entry point builds it, the
// output full screen on a 1920 x 1080 stage screen, and the floor, a bare QLabel of the
// same size and the timer's font whose text changes once a second. Each
// reports the CPU time (getrusage) it spent while the clock ran; the ratio
// of the two is taken per round, so both always share the same machine
// load. The states: "both" (a countdown, view Both), "timer" (view Timer),
// "preview" (view Both with the "Output Preview" open), "blink" (the timer
// blinking at zero) and "cues" (view Both with a running order of 1,000
// cues loaded, its strip on the control window). Offscreen by default; with
// QT_QPA_PLATFORM=xcb and DISPLAY set (scripts/bench.sh starts an Xvfb), in
// that X server. --against PATH runs another build's benchmark program
// beside them in the same rounds, so that two builds are compared under the
// same load.

#include "appstartup.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "fontwarmup.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "showcontroller.h"
#include "showdesk.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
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
            // exit(), not quit(): quit() closes the windows, and the control
            // window asks before quitting while its countdown runs.
            app.exit(0);
        });
    });
}

const QStringList allStates{QStringLiteral("both"), QStringLiteral("timer"),
                            QStringLiteral("preview"), QStringLiteral("blink"),
                            QStringLiteral("cues")};

// The longest running order, every tenth cue counting to a time of day.
void loadLongShow(ShowController &show)
{
    RunningOrder order;
    order.title = QStringLiteral("A long conference");
    order.plannedStart = QTime::currentTime();
    for (int i = 0; i < RunningOrder::kMaxCues; ++i) {
        Cue cue;
        cue.title = QStringLiteral("Session %1").arg(i + 1);
        cue.duration = 300;
        if (i % 10 == 9)
            cue.endsAt = QTime::currentTime().addSecs(i * 300);
        order.cues.append(cue);
    }
    show.load(order);
}

// The stage screen: the last one, 1920 x 1080 in both set-ups.
void fillStage(OutputWindow &output)
{
    const QRect stage = QGuiApplication::screens().last()->geometry();
    if (output.geometry() != stage) {
        output.setGeometry(stage);
        output.showFullScreen();
    }
}

void openPreview(ControlWindow &control)
{
    const QList<QPushButton *> buttons = control.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == QLatin1String("Preview"))
            b->click();
    }
}

// The program as its entry point puts it together (AppStartup: the state
// file's recorder, the remote target, remote control as the store says),
// without the update check.
int runProgram(QApplication &app, int seconds, const QString &state)
{
    FontWarmup fonts;
    const AppStartup startup(fonts, {});
    ControlWindow &control = startup.controlWindow();
    OutputWindow &output = startup.outputWindow();
    LiveShow &live = *control.liveShow();
    fillStage(output);
    if (state == QLatin1String("timer"))
        live.setView(LiveShow::Timer);
    if (state == QLatin1String("preview"))
        QTimer::singleShot(0, &control, [&control] { openPreview(control); });
    ShowController *show = control.showDesk()->controller();
    // Set up before the clock runs, so the round measures only the ticks.
    if (state == QLatin1String("cues")) {
        loadLongShow(*show);
        show->go(0);
    }
    measure(app, seconds, [&live, state] {
        // A time of zero: the stage blinks from the first tick on.
        if (state == QLatin1String("blink"))
            live.setDuration(0);
        else
            live.start();
    });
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

// One round of one state: the program and the floor side by side, and the
// same state of another build's benchmark (`against`) beside them when given.
struct Round
{
    ChildResult program;
    ChildResult floor;
    ChildResult other;
};

bool runRound(const QString &state, int seconds, const QString &against, Round &r)
{
    QProcess program;
    QProcess floor;
    QProcess other;
    for (QProcess *process : {&program, &floor, &other}) {
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    const QStringList common{QStringLiteral("--seconds"), QString::number(seconds),
                             QStringLiteral("--child")};
    const QStringList asProgram =
        common + QStringList{QStringLiteral("program"), QStringLiteral("--state"), state};
    program.start(QCoreApplication::applicationFilePath(), asProgram);
    floor.start(QCoreApplication::applicationFilePath(), common + QStringList{"floor"});
    if (!against.isEmpty())
        other.start(against, asProgram);
    const int timeout = (seconds + 30) * 1000;
    for (QProcess *process : {&program, &floor, &other}) {
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(timeout);
    }
    r.program = parse(program);
    r.floor = parse(floor);
    r.other = parse(other);
    return r.program.cpuMs >= 0 && r.floor.cpuMs >= 0 && (against.isEmpty() || r.other.cpuMs >= 0);
}

struct Goal
{
    QString state;
    QString what;
    double most; // 0: no goal
};

const QList<Goal> goals{
    {QStringLiteral("both"), QStringLiteral("countdown, view Both"), 1.0},
    {QStringLiteral("timer"), QStringLiteral("countdown, view Timer"), 0}, // for reference
    {QStringLiteral("preview"), QStringLiteral("countdown, preview open"), 1.0},
    {QStringLiteral("blink"), QStringLiteral("blinking at zero"), 1.3},
    {QStringLiteral("cues"), QStringLiteral("countdown, 1,000 cues loaded"), 1.0},
};

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolate(settingsDir);
    // An X server chosen by the caller is used as it is.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb")))
        useTwoScreens(settingsDir);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P2: CPU time of a running show"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"),
                      QStringLiteral("Length of each round (default 30)."), QStringLiteral("S"),
                      QStringLiteral("30")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds of each state (default 5)."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption(
        {QStringLiteral("states"),
         QStringLiteral("Comma-separated states (default both,timer,preview,blink,cues)."),
         QStringLiteral("list"), allStates.join(QLatin1Char(','))});
    parser.addOption({QStringLiteral("against"),
                      QStringLiteral("Another build's tessarin-bench-cpu, whose program runs "
                                     "beside this one in the same rounds."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("child"), QStringLiteral("Internal: program or floor."),
                      QStringLiteral("what")});
    parser.addOption({QStringLiteral("state"), QStringLiteral("Internal: the program's state."),
                      QStringLiteral("state"), QStringLiteral("both")});
    parser.process(app);
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const QString child = parser.value(QStringLiteral("child"));
    if (child == QLatin1String("program"))
        return runProgram(app, seconds, parser.value(QStringLiteral("state")));
    if (child == QLatin1String("floor"))
        return runFloor(app, seconds);

    const QStringList states =
        parser.value(QStringLiteral("states")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString platform = QGuiApplication::platformName();
    printLine(QStringLiteral("P2: %1 rounds of %2 s per state, program and floor side by side, "
                             "platform %3 ...")
                  .arg(rounds)
                  .arg(seconds)
                  .arg(platform));
    const QString against = parser.value(QStringLiteral("against"));
    QHash<QString, QList<double>> programMs;
    QHash<QString, QList<double>> floorMs;
    QHash<QString, QList<double>> ratios;
    QHash<QString, QList<double>> otherRatios;
    // Rounds on the outside: a passing burst of load on the machine touches
    // every state alike.
    for (int round = 1; round <= rounds; ++round) {
        for (const QString &state : states) {
            // Builds from before the running order have no "cues" state.
            const QString other = state == QLatin1String("cues") ? QString() : against;
            Round r;
            if (!runRound(state, seconds, other, r)) {
                printLine(QStringLiteral("a measuring process failed"));
                return 1;
            }
            programMs[state].append(r.program.cpuMs);
            floorMs[state].append(r.floor.cpuMs);
            ratios[state].append(r.program.cpuMs / r.floor.cpuMs);
            QString line = QStringLiteral("  round %1 %2: program %3 ms, floor %4 ms, %5")
                               .arg(round)
                               .arg(state, -7)
                               .arg(ms(r.program.cpuMs, 0), ms(r.floor.cpuMs, 0),
                                    ratio(r.program.cpuMs / r.floor.cpuMs));
            if (!other.isEmpty()) {
                otherRatios[state].append(r.other.cpuMs / r.floor.cpuMs);
                line += QStringLiteral("; other build %1 ms, %2")
                            .arg(ms(r.other.cpuMs, 0), ratio(r.other.cpuMs / r.floor.cpuMs));
            }
            printLine(line);
        }
    }

    printTitle(QStringLiteral("P2 CPU time of a running show (%1, %2 x %3 s)")
                   .arg(platform)
                   .arg(rounds)
                   .arg(seconds));
    QStringList header{
        QStringLiteral("state"),        QStringLiteral("program ms"),    QStringLiteral("floor ms"),
        QStringLiteral("ratio median"), QStringLiteral("ratio min-max"), QStringLiteral("goal"),
        QStringLiteral("met")};
    if (!against.isEmpty())
        header << QStringLiteral("other build median") << QStringLiteral("other min-max");
    Table table(header);
    for (const Goal &goal : goals) {
        if (!states.contains(goal.state))
            continue;
        const Stats r = stats(ratios[goal.state]);
        QStringList row{goal.what,
                        ms(stats(programMs[goal.state]).median, 0),
                        ms(stats(floorMs[goal.state]).median, 0),
                        ratio(r.median),
                        ratio(r.min) + QStringLiteral("-") + ratio(r.max),
                        goal.most > 0 ? QStringLiteral("<= ") + ratio(goal.most)
                                      : QStringLiteral("-"),
                        goal.most > 0 ? verdict(r.median <= goal.most) : QStringLiteral("-")};
        if (!against.isEmpty()) {
            const QList<double> &o = otherRatios[goal.state];
            const Stats os = stats(o);
            row << (o.isEmpty() ? QStringLiteral("-") : ratio(os.median))
                << (o.isEmpty() ? QStringLiteral("-")
                                : ratio(os.min) + QStringLiteral("-") + ratio(os.max));
        }
        table.addRow(row);
    }
    table.print();
    return 0;
}
