// P4: start-up time and peak memory.
//
//   tessarin-bench-startup [--runs N]
//
// Starts the program's start-up (tessarin-bench-startup-app: the entry
// point's work without the update check, so nothing reaches the network)
// and the floor (tessarin-bench-startup-floor: a bare Qt Widgets program
// showing two windows) N times each (default 15), in turns, on an offscreen
// operator screen and a 1920 x 1080 stage screen. Time: from just before the
// process is started to its word that both windows have been painted. Memory:
// the process's peak resident set size (getrusage of the child).

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char **environ;

using namespace BenchSupport;

namespace {

struct Run
{
    double shownMs = -1;
    double peakMiB = -1;
};

Run runOnce(const QString &program)
{
    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray path = QFile::encodeName(program);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};

    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    QByteArray said;
    char buffer[64];
    ssize_t n = 0;
    while (!said.contains("shown") && (n = read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, n);
    if (said.contains("shown"))
        run.shownMs = clock.nsecsElapsed() / 1e6;
    // Read to the end, so that the child never writes into a closed pipe.
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);

    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.shownMs = -1;
    run.peakMiB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir workDir;
    isolate(workDir);
    useTwoScreens(workDir);
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P4: start-up time and peak memory"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each (default 15)."),
                      QStringLiteral("N"), QStringLiteral("15")});
    parser.process(app);
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    const QDir here(QCoreApplication::applicationDirPath());
    const QString program = here.filePath(QStringLiteral("tessarin-bench-startup-app"));
    const QString floor = here.filePath(QStringLiteral("tessarin-bench-startup-floor"));
    for (const QString &p : {program, floor}) {
        if (!QFileInfo(p).isExecutable()) {
            printLine(QStringLiteral("missing %1").arg(p));
            return 1;
        }
    }

    printLine(QStringLiteral("P4: %1 runs each, program and floor in turns ...").arg(runs));
    // One of each first, unmeasured, so that both start from a warm disk cache.
    runOnce(program);
    runOnce(floor);
    QList<double> programMs, floorMs, programMiB, floorMiB, ratios;
    for (int i = 0; i < runs; ++i) {
        for (const bool isProgram : {true, false}) {
            const Run r = runOnce(isProgram ? program : floor);
            if (r.shownMs < 0) {
                printLine(QStringLiteral("a run failed"));
                return 1;
            }
            (isProgram ? programMs : floorMs).append(r.shownMs);
            (isProgram ? programMiB : floorMiB).append(r.peakMiB);
        }
        // Each round's program and floor ran one after the other, under
        // about the same load.
        ratios.append(programMs.last() / floorMs.last());
    }

    const Stats pt = stats(programMs), ft = stats(floorMs);
    const Stats pm = stats(programMiB), fm = stats(floorMiB);
    printTitle(
        QStringLiteral("P4 start-up to both windows painted, and peak RSS (%1 runs)").arg(runs));
    Table table({QStringLiteral("process"), QStringLiteral("time median ms"),
                 QStringLiteral("time min ms"), QStringLiteral("time max ms"),
                 QStringLiteral("peak RSS median MiB"), QStringLiteral("peak RSS max MiB")});
    table.addRow({QStringLiteral("program start-up"), ms(pt.median, 1), ms(pt.min, 1),
                  ms(pt.max, 1), ms(pm.median, 1), ms(pm.max, 1)});
    table.addRow({QStringLiteral("floor: bare Widgets, two windows"), ms(ft.median, 1),
                  ms(ft.min, 1), ms(ft.max, 1), ms(fm.median, 1), ms(fm.max, 1)});
    table.print();
    const double timeRatio = pt.median / ft.median;
    const double memoryRatio = pm.median / fm.median;
    const Stats perRound = stats(ratios);
    printLine(QStringLiteral("time ratio per round: median %1, from %2 to %3")
                  .arg(ratio(perRound.median), ratio(perRound.min), ratio(perRound.max)));
    printLine(QStringLiteral("ratio to floor: time %1, memory %2; goal <= 1.50x each: %3, %4")
                  .arg(ratio(timeRatio), ratio(memoryRatio), verdict(timeRatio <= 1.5),
                       verdict(memoryRatio <= 1.5)));
    return 0;
}
