// Remote control: what 100 WebSocket clients and a busy HTTP client cost.
//
//   tessarin-bench-remote [--rounds R] [--seconds S]
//
// The program's own objects (both windows shown offscreen, the control
// window's remote target, the remote service on 127.0.0.1) run on the main
// thread as in the program; the clients run on a second thread, so they
// never hold up the server. Three figures, each over R rounds:
//   latency  from the engine's tick to each of 100 clients' receipt of the
//            state message (p99 of 50 ticks x 100 clients per round; the
//            ticks are made by addSeconds(-1) 20 ms apart, the same signal
//            path as the clock's ticks, to keep a round short);
//   cpu      CPU time of the main thread during S seconds of a running
//            countdown with 100 clients connected, against none;
//   requests GET /api/state answered per second over one keep-alive
//            connection (the server on its one thread).

#include "appsettings.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "liveremote.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "timerengine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int kClients = 100;
constexpr int kTicks = 50;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The main thread's time in the kernel alone: on loopback a send also runs
// the receiving socket's side of TCP, on the sender's time.
double threadSystemMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the main thread's event loop for `ms`, or until `done` (checked every
// 5 ms). A plain wait adds no timer of its own: a loop that wakes often
// polls every open socket each time and would inflate what it measures.
void spin(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    if (done) {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &done] {
            if (done())
                loop.quit();
        });
        if (done())
            return;
        poll.start();
    }
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void wait(int ms)
{
    spin({}, ms);
}

// The clients, living on their own thread.
class ClientFarm : public QObject
{
public:
    // Opens `count` clients a few at a time: the server refuses connections
    // beyond its limit of open HTTP connections, and a handshake in progress
    // is one of them.
    void open(const QUrl &url, int count)
    {
        target = url;
        waiting = count;
        for (int i = 0; i < kOpenAtOnce && waiting > 0; ++i)
            openOne();
    }

    void closeAll()
    {
        waiting = 0;
        const auto sockets = findChildren<QWebSocket *>();
        for (QWebSocket *socket : sockets)
            delete socket;
        connected = 0;
    }

private:
    static constexpr int kOpenAtOnce = 16;

    void openOne()
    {
        --waiting;
        auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(socket, &QWebSocket::connected, this, [this] {
            ++connected;
            if (waiting > 0)
                openOne();
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const qint64 at = nowNs();
            // "seconds":N is all a receipt needs; no full parse on the clock.
            const qsizetype i = text.indexOf(QLatin1String("\"seconds\":"));
            if (i < 0)
                return;
            const int seconds = QStringView(text).mid(i + 10, 12).split(u',').value(0).toInt();
            QMutexLocker lock(&mutex);
            receipts.push_back({seconds, at});
        });
        socket->open(target);
    }

    QUrl target;
    int waiting = 0;

public:
    // Blocking requests on one keep-alive connection for `ms`.
    void hammer(quint16 port, const QByteArray &key, int ms)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(2000);
        const QByteArray request =
            "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + key +
            "\r\n\r\n";
        QElapsedTimer timer;
        timer.start();
        int answered = 0;
        QByteArray buffer;
        while (timer.elapsed() < ms && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(request);
            // One whole answer: headers, then Content-Length bytes of body.
            for (;;) {
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end >= 0) {
                    const qsizetype at = buffer.indexOf("Content-Length: ");
                    const qsizetype length =
                        buffer.mid(at + 16, 12).split('\r').value(0).toLongLong();
                    if (buffer.size() >= end + 4 + length) {
                        buffer.remove(0, end + 4 + length);
                        break;
                    }
                }
                if (!socket.waitForReadyRead(2000))
                    break;
                buffer += socket.readAll();
            }
            ++answered;
        }
        requestsPerSecond = answered * 1000.0 / double(std::max<qint64>(1, timer.elapsed()));
        hammered = true;
    }

    std::atomic<int> connected{0};
    std::atomic<bool> hammered{false};
    double requestsPerSecond = 0;
    QMutex mutex;
    std::vector<std::pair<int, qint64>> receipts;
};

// The least any server can spend on a broadcast here: `count` plain
// loopback TCP connections, and the main thread's time for one send() of a
// state-sized frame to each, once a second for `seconds` seconds. Nobody
// reads the other ends; a reader only adds its wake-up.
double bareSendMs(int count, int seconds, qsizetype frameBytes)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return -1;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QTcpSocket *> accepted;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!clients.back()->waitForConnected(2000) || !server.waitForNewConnection(2000))
            return -1;
        accepted.push_back(server.nextPendingConnection());
    }
    const QByteArray frame(frameBytes, 'x');
    double spent = 0;
    for (int s = 0; s < seconds; ++s) {
        const double start = threadCpuMs();
        for (QTcpSocket *socket : accepted) {
            ::send(int(socket->socketDescriptor()), frame.constData(), std::size_t(frame.size()),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        spent += threadCpuMs() - start;
        wait(1000);
    }
    return spent;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    isolate(dir);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds."), QStringLiteral("R"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("seconds"),
                      QStringLiteral("Seconds of countdown per CPU round."), QStringLiteral("S"),
                      QStringLiteral("5")});
    parser.process(app);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());

    AppSettings settings;
    LiveShow live;
    TimerEngine &engine = *live.engine();
    engine.setDuration(3600);
    OutputWindow output(&settings);
    ControlWindow control(&settings, &live, &output);
    output.resize(1920, 1080);
    output.show();
    control.show();
    LiveRemote target(&live, &settings, control.stageFeed());
    RemoteService service(&target);
    RemoteSettings remote;
    remote.enabled = true;
    remote.port = 0;
    remote.ensureKey();
    service.apply(remote);
    const quint16 port = service.httpPorts().value(0);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2").arg(port).arg(remote.key));

    QThread thread;
    auto *farm = new ClientFarm;
    farm->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, farm, &QObject::deleteLater);
    thread.start();

    std::map<int, qint64> tickAt;
    QObject::connect(&engine, &TimerEngine::tick, &app, [&tickAt](int s) { tickAt[s] = nowNs(); });

    QList<double> p99s, cpuRatios, rates, cpuNone, cpuMany, systemNone, systemMany, floorRatios;
    auto openClients = [&] {
        QMetaObject::invokeMethod(farm, [farm, url] { farm->open(url, kClients); });
        spin([farm] { return farm->connected == kClients; }, 10000);
        if (farm->connected != kClients)
            qWarning("only %d of %d clients connected", farm->connected.load(), kClients);
        wait(300);
    };
    auto closeClients = [&] {
        QMetaObject::invokeMethod(
            farm, [farm] { farm->closeAll(); }, Qt::BlockingQueuedConnection);
        wait(300);
    };
    auto countdownCpu = [&](QList<double> &system) {
        engine.reset();
        engine.start();
        const double start = threadCpuMs();
        const double startSystem = threadSystemMs();
        wait(seconds * 1000);
        engine.pause();
        system.append(threadSystemMs() - startSystem);
        return threadCpuMs() - start;
    };

    // The first seconds pay for first paints and glyphs; not a round.
    {
        QList<double> discarded;
        countdownCpu(discarded);
    }
    for (int round = 0; round < rounds; ++round) {
        // CPU without clients, then with them.
        cpuNone.append(countdownCpu(systemNone));
        openClients();
        cpuMany.append(countdownCpu(systemMany));
        cpuRatios.append(cpuMany.constLast() / std::max(0.001, cpuNone.constLast()));

        // Latency of 50 ticks to 100 clients.
        {
            QMutexLocker lock(&farm->mutex);
            farm->receipts.clear();
        }
        tickAt.clear();
        for (int i = 0; i < kTicks; ++i) {
            engine.addSeconds(-1);
            wait(20);
        }
        wait(200);
        std::vector<double> latencies;
        {
            QMutexLocker lock(&farm->mutex);
            for (const auto &[s, at] : farm->receipts) {
                const auto it = tickAt.find(s);
                if (it != tickAt.end() && at >= it->second)
                    latencies.push_back(double(at - it->second) / 1e6);
            }
        }
        p99s.append(percentile(latencies, 0.99));
        closeClients();

        // Requests per second over keep-alive.
        farm->hammered = false;
        QMetaObject::invokeMethod(
            farm, [farm, port, key = remote.key.toUtf8()] { farm->hammer(port, key, 2000); });
        spin([farm] { return farm->hammered.load(); }, 10000);
        rates.append(farm->requestsPerSecond);

        // The same seconds of bare sends, against the same round's none.
        const double bare = bareSendMs(
            kClients, seconds,
            QJsonDocument(target.state().toJson()).toJson(QJsonDocument::Compact).size() + 24);
        floorRatios.append((cpuNone.constLast() + bare) / std::max(0.001, cpuNone.constLast()));
    }
    thread.quit();
    thread.wait();

    printTitle(QStringLiteral("Remote control: %1 rounds, %2 WebSocket clients")
                   .arg(rounds)
                   .arg(kClients));
    Table table({QStringLiteral("figure"), QStringLiteral("goal"), QStringLiteral("median"),
                 QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("met")});
    const Stats latency = stats(p99s);
    table.addRow({QStringLiteral("tick to 100 clients, p99 (ms)"), QStringLiteral("<= 10"),
                  ms(latency.median), ms(latency.min), ms(latency.max),
                  verdict(latency.max <= 10.0)});
    const Stats cpu = stats(cpuRatios);
    table.addRow({QStringLiteral("CPU with 100 clients / none"), QStringLiteral("<= 1.5"),
                  ratio(cpu.median), ratio(cpu.min), ratio(cpu.max), verdict(cpu.max <= 1.5)});
    const Stats floor = stats(floorRatios);
    table.addRow({QStringLiteral("  floor: none + 100 bare sends a second"), QStringLiteral(""),
                  ratio(floor.median), ratio(floor.min), ratio(floor.max), QString()});
    const Stats none = stats(cpuNone);
    const Stats many = stats(cpuMany);
    table.addRow({QStringLiteral("  CPU ms, no clients (%1 s)").arg(seconds), QStringLiteral(""),
                  ms(none.median, 1), ms(none.min, 1), ms(none.max, 1), QString()});
    table.addRow({QStringLiteral("  CPU ms, 100 clients (%1 s)").arg(seconds), QStringLiteral(""),
                  ms(many.median, 1), ms(many.min, 1), ms(many.max, 1), QString()});
    const Stats noneSystem = stats(systemNone);
    const Stats manySystem = stats(systemMany);
    table.addRow({QStringLiteral("  of which kernel, no clients"), QStringLiteral(""),
                  ms(noneSystem.median, 1), ms(noneSystem.min, 1), ms(noneSystem.max, 1),
                  QString()});
    table.addRow({QStringLiteral("  of which kernel, 100 clients"), QStringLiteral(""),
                  ms(manySystem.median, 1), ms(manySystem.min, 1), ms(manySystem.max, 1),
                  QString()});
    const Stats rate = stats(rates);
    table.addRow({QStringLiteral("GET /api/state per second"), QStringLiteral(">= 2000"),
                  QString::number(rate.median, 'f', 0), QString::number(rate.min, 'f', 0),
                  QString::number(rate.max, 'f', 0), verdict(rate.min >= 2000)});
    table.print();
    return 0;
}
