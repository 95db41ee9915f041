// Remote control under a storm, against the program as it starts
// (AppStartup in a process of its own, with a settings store of its own
// that switches remote control on at 127.0.0.1):
//
//   tessarin-bench-remotestorm [--rounds R] [--seconds S]
//
// Storm: a countdown runs while one WebSocket client pushes 400 messages a
// second (480-character texts) for S seconds and 8 WebSocket clients never
// read. Figures: how far the countdown's seconds arrive behind real time
// (the worst during the storm and the last), GET /api/state's p99 (one
// request every 50 ms on a keep-alive connection of its own) and how much
// the program's resident memory grew. Floor: the same program, clients and
// countdown for the S seconds before, with the pusher quiet.
// Cue list: the largest running order (1,000 cues, every text at its
// longest) loaded, one WebSocket client asks for it 1,000 times and never
// reads. Figures: the program's memory growth at its peak, whether the
// client was closed and how soon, and whether GET /api/state still
// answers. Floor: the same program's growth while nobody asks.

#include "appstartup.h"
#include "benchsupport.h"
#include "fontwarmup.h"
#include "platformsetup.h"
#include "showfile.h"
#include "stormclients.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace BenchSupport;
using namespace StormClients;

namespace {

constexpr int kDefaultRate = 400;
constexpr int kTextLength = 480;
constexpr int kSilent = 8;
constexpr int kShowAsks = 1000;
// Both watches in showRound, the idle one and the asked one, last this long, so floor and figure
// cover equal time.
constexpr int kShowWatchMs = 3000;

// Runs the event loop instead of sleeping. Program depends on that: QProcess learns of a child's
// exit through events, so state() would go on saying Running if the waits between polls only
// slept.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Nearest rank on a sorted copy. With 600 samples and p = 0.99 the index is 0.99 * 599 + 0.5 =
// 593.51, cut to 593, so six samples lie above it. An empty list gives 0.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Reads the kernel's own figure, so the program needs no hook for it. "VmRSS:   204800 kB" is cut
// after the colon, trimmed to "204800 kB" and split at the space, giving 204800 / 1024 = 200 MB.
// The result is -1 when the process has no status file or no such line.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// One request on a connection of its own: the status and the JSON body.
std::pair<int, QJsonObject> request(quint16 port, const QByteArray &key, const QByteArray &line)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(1000))
        return {0, {}};
    socket.write(line +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: "
                 "Bearer " +
                 key + "\r\n\r\n");
    QByteArray answer;
    // "Connection: close" lets the answer end with the connection: the wait then fails and the
    // loop stops. A server that keeps the connection open costs 3 s of silence before the loop
    // ends.
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    // In "HTTP/1.1 200 OK" the status starts at offset 9. An empty answer yields status 0, the
    // same as no connection, and a body that is no JSON object yields an empty object, so callers
    // need only compare with 200.
    return {answer.mid(9, 3).toInt(), QJsonDocument::fromJson(body).object()};
}

// The largest running order there can be, as a show file.
bool writeLargestShow(const QString &path)
{
    // Every text is filled to its limit, so each answer to a client asking for the show is as
    // large as the format allows.
    RunningOrder order;
    order.title = QString(Cue::kMaxTitleLength, u'T');
    for (int i = 0; i < RunningOrder::kMaxCues; ++i) {
        Cue cue;
        cue.title = QString(Cue::kMaxTitleLength, u't');
        cue.speaker = QString(Cue::kMaxTitleLength, u's');
        cue.notes = QString(ShowFile::kMaxNotesLength, u'n');
        cue.duration = 300;
        order.cues.append(cue);
    }
    QString error;
    return ShowFile::write(order, path, &error);
}

// The program in a process of its own, its store in a folder of its own.
class Program
{
public:
    // Returns true only after the child has answered GET /api/state with 200, so callers can send
    // requests at once. Each of the five attempts takes a new port and key, since another process
    // may grab the port between freePort() and the child's own listen.
    bool start(const QString &showFile)
    {
        dir = std::make_unique<QTemporaryDir>();
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = freePort();
            // Hex digits padded on the left with zeros to 32 characters; a 64-bit number has at
            // most 16, so right(32) cuts nothing. Digits and a to f alone also let stormRound put
            // the key into a URL unescaped.
            key = QByteArray::number(quint64(nowNs()), 16).rightJustified(32, '0').right(32);
            const QString folder = dir->filePath(QStringLiteral("config/Tessarin"));
            QDir().mkpath(folder);
            QFile conf(folder + QStringLiteral("/Tessarin.conf"));
            if (!conf.open(QIODevice::WriteOnly))
                return false;
            conf.write("[remote]\nenabled=true\nport=" + QByteArray::number(port) + "\nkey=" + key +
                       "\n");
            // Flushes the buffered text to disk; the child started below must find the whole file.
            conf.close();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // On Linux QSettings looks for the user's settings under the first variable and for
            // system-wide fallbacks under the second. Both point into the temporary folder, and
            // nothing here creates "xdg", so no settings of the machine mix into the run.
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir->filePath(QStringLiteral("xdg")));
            process = std::make_unique<QProcess>();
            process->setProcessEnvironment(env);
            process->setStandardErrorFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            // The child is this same executable; the flag sends its main() to runChild().
            QStringList arguments{QStringLiteral("--child")};
            if (!showFile.isEmpty())
                arguments.append(showFile);
            process->start(QCoreApplication::applicationFilePath(), arguments);
            QElapsedTimer timer;
            timer.start();
            // Gives up early when the child has exited, for example because it could not start,
            // rather than polling a dead port for 15 s.
            while (timer.elapsed() < 15000 && process->state() != QProcess::NotRunning) {
                if (request(port, key, "GET /api/state").first == 200)
                    return true;
                wait(100);
            }
            // The failed child has to be gone before the next attempt rewrites the settings file
            // it used.
            stop();
        }
        return false;
    }

    // Kills rather than asks, so a program still busy with a backlog cannot delay the next round.
    // May be called twice or before start(); afterwards running() is false and rss() is -1.
    void stop()
    {
        if (!process)
            return;
        process->kill();
        process->waitForFinished(5000);
        process.reset();
    }

    bool running() const { return process && process->state() == QProcess::Running; }
    double rss() const { return process ? residentMb(process->processId()) : -1; }

    quint16 port = 0;
    QByteArray key;

private:
    // Listening without a port number makes the system pick a free one. It is released as the
    // probe goes out of scope, so the number is a good guess and not a reservation.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    // Order matters: members are destroyed in reverse, so the process goes first, and ~QProcess
    // kills a child still running, before its settings folder is removed. The early returns in
    // stormRound and showRound rely on this instead of calling stop().
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> process;
};

// What one measured stretch of a round yields. The quiet and the storm stretch fill the same
// fields, so each figure has its floor beside it.
struct Phase
{
    double worstLagS = 0;
    // The delay as it stands when the phase ends: near worstLagS if the client never caught up,
    // small if it recovered.
    double lastLagS = 0;
    double p99Ms = 0;
    double grownMb = 0;
    double pushedPerS = 0;
    double statesPerS = 0; // the state messages the pushing client received
};

// How far behind real time the client saw the countdown: second N of a
// countdown started at `t0` from `from` is due at t0 + (from - N) s, and
// is late by as much as it arrives after that. A second that has not
// arrived by the phase's end (`until`) is late too: the client still shows
// the one before.
void lagOf(const std::vector<std::pair<qint64, int>> &seconds, qint64 t0, int from, qint64 since,
           qint64 until, Phase &phase)
{
    // Nanoseconds in, seconds out. With t0 at 100 s and from = 3600, the value 3597 is due at 103
    // s; arriving at 103.2 s it is 0.2 s late.
    auto dueAt = [t0, from](int value) { return double(t0) / 1e9 + (from - value); };
    phase.worstLagS = 0;
    phase.lastLagS = 0;
    int shown = from;
    for (const auto &[at, value] : seconds) {
        // Stopping at the first later entry requires the list to be in order of arrival.
        if (at > until)
            break;
        // Set before the check against `since`, so that a phase in which nothing arrives still
        // knows which second the client was left showing.
        shown = value;
        if (at < since)
            continue;
        phase.lastLagS = double(at) / 1e9 - dueAt(value);
        phase.worstLagS = std::max(phase.worstLagS, phase.lastLagS);
    }
    // The second after the one shown, if overdue. With the same t0 and from, a client showing 3590
    // is owed 3589 at 111 s; a phase ending at 111.3 s adds a lag of 0.3 s. Before it is due the
    // value is negative and max() drops it.
    const double stale = double(until) / 1e9 - dueAt(shown - 1);
    phase.lastLagS = std::max(phase.lastLagS, stale);
    phase.worstLagS = std::max(phase.worstLagS, stale);
}

struct StormRound
{
    Phase quiet;
    Phase storm;
};

// One program serves both phases, the quiet one first: the other way round, memory and queues left
// by the storm would spoil the floor. On false the round holds no usable figures.
bool stormRound(int seconds, int rate, StormRound &round)
{
    Program program;
    if (!program.start(QString()))
        return false;
    const QByteArray &key = program.key;
    // An hour outlasts the settling second and both phases, 61 s at the default length, so the
    // countdown does not run out while it is measured.
    request(program.port, key, "POST /api/set?seconds=3600");
    const auto [status, state] = request(program.port, key, "POST /api/start");
    const qint64 t0 = nowNs();
    // Forms a pair with t0: lagOf derives every due time from the two, so both belong to this one
    // answer.
    const int from = state.value(QStringLiteral("seconds")).toInt();
    if (status != 200)
        return false;

    // Held until the function returns, since the silent connections must stay open through both
    // phases.
    std::vector<std::unique_ptr<SilentPeer>> silent;
    for (int i = 0; i < kSilent; ++i) {
        silent.push_back(std::make_unique<SilentPeer>());
        if (!silent.back()->open(program.port, key))
            return false;
    }
    QThread thread;
    auto *pusher = new Pusher(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2")
                                       .arg(program.port)
                                       .arg(QString::fromLatin1(key))),
                              kTextLength);
    pusher->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, pusher, &QObject::deleteLater);
    // From here on the function must not return without quitting and joining the thread, as
    // destroying a running QThread aborts the process. The checks that can fail therefore all come
    // earlier.
    thread.start();
    QMetaObject::invokeMethod(pusher, [pusher] { pusher->begin(); });
    Prober prober(program.port, key, 50);
    prober.start();
    // Lets the clients connect first, so that their handshakes do not count in the quiet phase.
    wait(1000);

    // Sets the pusher's rate, notes the counters, waits out the phase and keeps the differences.
    // The rate stays in force until the next call changes it.
    auto measure = [&](Phase &phase, int perSecond) {
        QMetaObject::invokeMethod(pusher, [pusher, perSecond] { pusher->setRate(perSecond); });
        const long pushedBefore = pusher->pushed;
        const long receivedBefore = pusher->received;
        const qint64 since = nowNs();
        // Result dropped on purpose: samples from before this phase must not enter its p99.
        prober.take();
        const double before = program.rss();
        wait(seconds * 1000);
        // End against start, so a passing peak does not show and the figure can be negative;
        // showRound tracks the peak instead.
        phase.grownMb = program.rss() - before;
        phase.p99Ms = percentile(prober.take(), 0.99);
        phase.pushedPerS = double(pusher->pushed - pushedBefore) / seconds;
        phase.statesPerS = double(pusher->received - receivedBefore) / seconds;
        // The pusher's thread may still be adding seconds. The list also holds those of earlier
        // phases, which lagOf skips by means of `since`.
        QMutexLocker lock(&pusher->mutex);
        lagOf(pusher->seconds, t0, from, since, nowNs(), phase);
    };
    measure(round.quiet, 0);
    measure(round.storm, rate);
    // Waits until end() has run on the pusher's thread. Merely queued, it could be lost, as quit()
    // below may stop that event loop first.
    QMetaObject::invokeMethod(
        pusher, [pusher] { pusher->end(); }, Qt::BlockingQueuedConnection);
    prober.stop();
    prober.wait();
    thread.quit();
    thread.wait();
    program.stop();
    return true;
}

struct ShowRound
{
    double floorMb = 0;
    double grownMb = 0;
    bool closed = false;
    // Stays -1 unless the client was closed; main() leaves such rounds out of the column.
    double closedAfterMs = -1;
    bool alive = false;
};

bool showRound(const QString &showFile, ShowRound &round)
{
    Program program;
    if (!program.start(showFile))
        return false;
    // The program can answer before the show is in. Waiting for the full cue count, for 10 s at
    // most, keeps the cost of loading out of the growth measured below.
    QElapsedTimer loaded;
    loaded.start();
    while (loaded.elapsed() < 10000) {
        const QJsonObject state = request(program.port, program.key, "GET /api/state").second;
        if (state.value(QStringLiteral("cue")).toObject().value(QStringLiteral("count")).toInt() ==
            RunningOrder::kMaxCues)
            break;
        wait(100);
    }
    SilentPeer peer;
    if (!peer.open(program.port, program.key))
        return false;
    wait(500);

    // The growth of the program while nobody asks, and while one asks.
    auto peakGrowth = [&program](int ms, const std::function<bool()> &watch) {
        // Sampled about every 20 ms, so a shorter spike can slip through. The peak starts at
        // `before`, so the result is not negative even if memory shrinks.
        const double before = program.rss();
        double peak = before;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            peak = std::max(peak, program.rss());
            if (watch)
                watch();
            wait(20);
        }
        return peak - before;
    };
    round.floorMb = peakGrowth(kShowWatchMs, {});
    // Built in advance and sent as one buffer, so the asks arrive as a burst and making them is
    // not timed.
    QByteArray asks;
    for (int i = 0; i < kShowAsks; ++i)
        asks += SilentPeer::textFrame(R"({"action":"show"})");
    QElapsedTimer sent;
    sent.start();
    peer.send(asks);
    round.grownMb = peakGrowth(kShowWatchMs, [&] {
        // Keeps the first sighting only. The check runs once per sample, so the time is exact to
        // about 20 ms, more if a sample is slow.
        if (!round.closed && peer.isClosed()) {
            round.closed = true;
            round.closedAfterMs = double(sent.elapsed());
        }
        // peakGrowth ignores the value; the type std::function<bool()> asks for one.
        return true;
    });
    // A new connection, so this asks whether the program still serves others after the silent
    // client's burst.
    round.alive =
        program.running() && request(program.port, program.key, "GET /api/state").first == 200;
    program.stop();
    return true;
}

// The caller decides `met`, because goals differ in their comparison. An empty floor leaves its
// cell blank.
void addRow(Table &table, const QString &what, const QString &goal, const QList<double> &values,
            const QList<double> &floor, bool met, int precision)
{
    const Stats s = stats(values);
    const Stats f = stats(floor);
    table.addRow({what, goal, ms(s.median, precision), ms(s.min, precision), ms(s.max, precision),
                  floor.isEmpty() ? QString() : ms(f.median, precision), verdict(met)});
}

// The --child side of Program::start. The parent ends it with kill(), so in a benchmark run exec()
// normally does not return.
int runChild(int argc, char **argv)
{
    FontWarmup fonts;
    PlatformSetup::selectMediaBackend();
    QApplication app(argc, argv);
    // As the program's entry point starts it, without the update check it
    // would schedule: the benchmark does not reach beyond loopback.
    QStringList showFiles = app.arguments().mid(2);
    // Needs a name: a temporary would be destroyed before exec() starts.
    const AppStartup startup(fonts, showFiles);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before isolate() and the parser: the child takes its settings folder from the
    // environment Program::start gave it, and --child is no option the parser knows.
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QTemporaryDir dir;
    isolate(dir);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds."), QStringLiteral("R"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds of storm per round."),
                      QStringLiteral("S"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("rate"), QStringLiteral("Messages a second in the storm."),
                      QStringLiteral("N"), QString::number(kDefaultRate)});
    parser.process(app);
    // toInt() gives 0 for text that is no number, so "abc", 0 and -3 all become 1. measure()
    // divides by the seconds, which must not be 0.
    const int rate = std::max(1, parser.value(QStringLiteral("rate")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());

    QList<double> worst, last, p99, grown, pushed, states, worstFloor, lastFloor, p99Floor,
        grownFloor;
    for (int r = 0; r < rounds; ++r) {
        StormRound round;
        if (!stormRound(seconds, rate, round)) {
            printLine(QStringLiteral("the program did not start or take the clients"));
            return 1;
        }
        worst.append(round.storm.worstLagS);
        last.append(round.storm.lastLagS);
        p99.append(round.storm.p99Ms);
        grown.append(round.storm.grownMb);
        pushed.append(round.storm.pushedPerS);
        states.append(round.storm.statesPerS);
        worstFloor.append(round.quiet.worstLagS);
        lastFloor.append(round.quiet.lastLagS);
        p99Floor.append(round.quiet.p99Ms);
        grownFloor.append(round.quiet.grownMb);
    }
    printTitle(QStringLiteral("Remote storm: %1 rounds of %2 s, %3 messages a second of %4 "
                              "characters, %5 clients that never read")
                   .arg(rounds)
                   .arg(seconds)
                   .arg(rate)
                   .arg(kTextLength)
                   .arg(kSilent));
    Table storm({QStringLiteral("figure"), QStringLiteral("goal"), QStringLiteral("median"),
                 QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("floor"),
                 QStringLiteral("met")});
    // The goals are held against the worst round, not the median, so one bad round fails the row.
    addRow(storm, QStringLiteral("countdown behind real time, worst (s)"), QStringLiteral("<= 0.5"),
           worst, worstFloor, stats(worst).max <= 0.5, 3);
    addRow(storm, QStringLiteral("countdown behind real time, at the end (s)"),
           QStringLiteral("<= 0.5"), last, lastFloor, stats(last).max <= 0.5, 3);
    addRow(storm, QStringLiteral("GET /api/state p99 (ms)"), QStringLiteral("< 100"), p99, p99Floor,
           stats(p99).max < 100, 1);
    addRow(storm, QStringLiteral("resident memory grown (MB)"), QStringLiteral("< 20"), grown,
           grownFloor, stats(grown).max < 20, 1);
    storm.print();
    printLine(QStringLiteral("messages pushed a second: median %1; state messages back to the "
                             "pushing client a second: median %2, from %3 to %4 (a p99 of 5000 "
                             "ms: no answer within 5 s)")
                  .arg(stats(pushed).median, 0, 'f', 0)
                  .arg(stats(states).median, 0, 'f', 0)
                  .arg(stats(states).min, 0, 'f', 0)
                  .arg(stats(states).max, 0, 'f', 0));

    // Written once into the parent's own folder, which outlives every child that loads it.
    const QString showFile = dir.filePath(QStringLiteral("largest.tessarin-show"));
    if (!writeLargestShow(showFile)) {
        printLine(QStringLiteral("cannot write the show file"));
        return 1;
    }
    // closedAfter gets an entry only for rounds in which the client was closed, so it can be
    // shorter than the other two.
    QList<double> showGrown, showFloor, closedAfter;
    int closed = 0;
    int alive = 0;
    for (int r = 0; r < rounds; ++r) {
        ShowRound round;
        if (!showRound(showFile, round)) {
            printLine(QStringLiteral("the program did not start with the show"));
            return 1;
        }
        showGrown.append(round.grownMb);
        showFloor.append(round.floorMb);
        closed += round.closed ? 1 : 0;
        alive += round.alive ? 1 : 0;
        if (round.closed)
            closedAfter.append(round.closedAfterMs);
    }
    printTitle(QStringLiteral("The largest cue list asked for %1 times by a client that never "
                              "reads: %2 rounds")
                   .arg(kShowAsks)
                   .arg(rounds));
    Table show({QStringLiteral("figure"), QStringLiteral("goal"), QStringLiteral("median"),
                QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("floor"),
                QStringLiteral("met")});
    addRow(show, QStringLiteral("resident memory grown, peak (MB)"), QStringLiteral("< 50"),
           showGrown, showFloor, stats(showGrown).max < 50, 1);
    // For information only, with no goal or floor; the verdict on closing is in the line printed
    // after the table.
    addRow(show, QStringLiteral("client closed after (ms)"), QString(), closedAfter, {}, true, 0);
    show.print();
    printLine(QStringLiteral("client closed in %1 of %2 rounds, program answering after it in %3: "
                             "%4")
                  .arg(closed)
                  .arg(rounds)
                  .arg(alive)
                  .arg(verdict(closed == rounds && alive == rounds)));
    // A missed goal shows in the tables, not in the exit code; 1 means that a round or the show
    // file could not be set up.
    return 0;
}
