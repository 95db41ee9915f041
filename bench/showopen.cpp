// How long opening a running order of 1,000 cues takes, the show file read
// from disk and parsed whole, median of rounds (the target: under 100 ms),
// and what one tick's arithmetic costs on it: the plan and the forecast
// that the strip and the remote state read once a second. Then a CSV
// import of 4 MiB of rows that make no cue, from disk: its time against a
// floor (the same file read and decoded, nothing parsed) and the memory
// the process takes for it.

#include "benchsupport.h"
#include "csvimport.h"
#include "regularfile.h"
#include "showfile.h"
#include "showschedule.h"
#include "showtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

long peakRssKiB()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Importing the largest spreadsheet of bad rows; false if it went wrong.
bool benchCsvImport(const QTemporaryDir &dir)
{
    QByteArray csv = "title,duration,end,notes\n";
    const QByteArray bad = "Session,ten,,\n";
    while (csv.size() + bad.size() <= CsvImport::kMaxBytes)
        csv += bad;
    const QString path = dir.filePath(QStringLiteral("bad.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        return false;
    file.close();
    const int rows = int(csv.count('\n')) - 1;
    csv.clear();

    constexpr int kRounds = 10;
    QList<double> times;
    QList<double> floors;
    const long before = peakRssKiB();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const CsvImport::Result result = CsvImport::read(path);
        times.append(double(clock.nsecsElapsed()) / 1e6);
        if (result.ok || result.badRowCount != rows)
            return false;
        clock.restart();
        const QString text = QString::fromUtf8(RegularFile::read(path, CsvImport::kMaxBytes).bytes);
        floors.append(double(clock.nsecsElapsed()) / 1e6);
        if (text.size() < rows)
            return false;
    }
    const BenchSupport::Stats s = BenchSupport::stats(times);
    const BenchSupport::Stats f = BenchSupport::stats(floors);
    BenchSupport::printTitle(
        QStringLiteral("Importing 4 MiB of CSV rows that make no cue (%1 rows), %2 rounds")
            .arg(rows)
            .arg(kRounds));
    BenchSupport::Table table({QStringLiteral("median ms"), QStringLiteral("min ms"),
                               QStringLiteral("max ms"), QStringLiteral("floor median ms"),
                               QStringLiteral("ratio"), QStringLiteral("peak RSS growth MiB")});
    table.addRow({BenchSupport::ms(s.median), BenchSupport::ms(s.min), BenchSupport::ms(s.max),
                  BenchSupport::ms(f.median), BenchSupport::ratio(s.median / f.median),
                  QString::number(double(peakRssKiB() - before) / 1024, 'f', 1)});
    table.print();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // First, while the process is small: its peak memory is the import's.
    if (!benchCsvImport(dir))
        return 1;
    RunningOrder order;
    order.title = QStringLiteral("A long conference");
    order.plannedStart = QTime(8, 0);
    for (int i = 0; i < RunningOrder::kMaxCues; ++i) {
        Cue cue;
        cue.title = QStringLiteral("Session %1: ").arg(i + 1) + QString(150, u'x');
        cue.duration = 300 + i % 600;
        if (i % 10 == 9)
            cue.endsAt = QTime(8, 0).addSecs(i * 60);
        cue.speaker = QStringLiteral("Speaker %1").arg(i);
        cue.notes = QString(400, u'n');
        cue.message = QStringLiteral("Next: session %1").arg(i + 2);
        order.cues.append(cue);
    }
    const QString path = dir.filePath(QStringLiteral("big.tessarin-show"));
    QString error;
    if (!ShowFile::write(order, path, &error)) {
        BenchSupport::printLine(QStringLiteral("cannot write: ") + error);
        return 1;
    }
    constexpr int kRounds = 30;
    QList<double> times;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const ShowFile::Result result = ShowFile::read(path);
        times.append(double(clock.nsecsElapsed()) / 1e6);
        if (!result.order || result.order->count() != RunningOrder::kMaxCues)
            return 1;
    }
    const BenchSupport::Stats s = BenchSupport::stats(times);
    BenchSupport::printTitle(QStringLiteral("Opening a show file of 1,000 cues (%1 KiB), %2 rounds")
                                 .arg(QFileInfo(path).size() / 1024)
                                 .arg(kRounds));
    BenchSupport::Table table({QStringLiteral("median ms"), QStringLiteral("min ms"),
                               QStringLiteral("max ms"), QStringLiteral("under 100 ms")});
    table.addRow({BenchSupport::ms(s.median), BenchSupport::ms(s.min), BenchSupport::ms(s.max),
                  BenchSupport::verdict(s.median < 100)});
    table.print();

    // A tick on the middle cue, the plan read against the clock each time.
    RunningOrder running = *ShowFile::read(path).order;
    const qint64 now = ShowTime::localSeconds(QDateTime::currentDateTime());
    running.current = RunningOrder::kMaxCues / 2;
    running.cues[running.current].actualStart = now - 60;
    constexpr int kTicks = 2000;
    QElapsedTimer tickClock;
    tickClock.start();
    qint64 sum = 0;
    for (int i = 0; i < kTicks; ++i) {
        const ShowSchedule::Forecast f = ShowSchedule::forecast(running, now + i, 240 - i);
        sum += f.offset.value_or(0);
    }
    const double perTickUs = double(tickClock.nsecsElapsed()) / 1e3 / kTicks;
    BenchSupport::printTitle(QStringLiteral("One tick's plan and forecast on 1,000 cues"));
    BenchSupport::printLine(
        QStringLiteral("%1 us per tick (checksum %2)").arg(perTickUs, 0, 'f', 1).arg(sum % 10));
    return s.median < 100 ? 0 : 1;
}
