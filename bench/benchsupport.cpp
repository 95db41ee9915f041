/*
 * Sets up a measuring process through environment variables, draws its test picture, reads its CPU
 * time and turns samples into figures and text. The two set-up functions reach Qt through the
 * environment alone, so they have to run before the QApplication is built. Tables and titles go
 * out through printLine(), one flushed line at a time.
 */
#include "benchsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace BenchSupport {

void isolate(const QTemporaryDir &dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("xdg"))));
    qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // The XDG rules require a runtime folder that its owner alone can enter, and Qt checks for
        // that.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

void useTwoScreens(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"windowFrameMargins": false, "screens": [
  {"name": "operator", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96},
  {"name": "stage", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}
]})");
    // Closing flushes the buffered text, so the layout is complete before the platform plugin
    // reads it.
    file.close();
    // Replaces any platform set earlier, whereas isolate() keeps one; the order of the two calls
    // therefore doesn't matter.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

// Takes a copy, so sorting leaves the caller's samples in their order. An empty list gives all
// zeros.
Stats stats(QList<double> values)
{
    Stats s;
    if (values.isEmpty())
        return s;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // An even count averages the middle pair: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2
    // = 2.5.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    // The 0.0 makes the sum a double; an int 0 would drop the fraction at each addition.
    s.mean = std::accumulate(values.cbegin(), values.cend(), 0.0) / n;
    s.min = values.first();
    s.max = values.last();
    return s;
}

bool writePhoto(const QString &path, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x20, 0x30, 0x60));
    sky.setColorAt(0.6, QColor(0xc0, 0x70, 0x40));
    sky.setColorAt(1, QColor(0x10, 0x10, 0x10));
    painter.fillRect(image.rect(), sky);
    // The fixed seed repeats the same sequence, so runs of one build with the same size get the
    // same picture.
    QRandomGenerator random(42);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        const QColor c(random.bounded(256), random.bounded(256), random.bounded(256),
                       random.bounded(40, 160));
        // The upper bound is exclusive: a height of 2160 gives radii from 10 to 359. Heights below
        // 66 leave the range empty.
        const int r = random.bounded(10, size.height() / 6);
        painter.setBrush(c);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())), r,
                            r);
    }
    // The painter has to let go of the image before its pixels are written directly.
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grain from -8 to 8, the same for all three channels, so it shifts brightness.
            // Without the clamp, 250 + 8 = 258 would wrap to 2 in qRgb().
            const int n = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image.save(path, "JPEG", 90);
}

double processCpuMs()
{
    // RUSAGE_SELF counts all threads of this process but none of its child processes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toMs = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return toMs(usage.ru_utime) + toMs(usage.ru_stime);
}

Table::Table(const QStringList &header)
{
    rows.append(header);
}

void Table::addRow(const QStringList &cells)
{
    rows.append(cells);
}

void Table::print() const
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Columns are visited left to right, so one append is always enough, even when a row
            // is longer than those before it.
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QString line;
        for (qsizetype i = 0; i < rows[r].size(); ++i) {
            // The first column is a name, the others are numbers.
            const QString cell =
                i == 0 ? rows[r][i].leftJustified(widths[i]) : rows[r][i].rightJustified(widths[i]);
            line += (i ? QStringLiteral("  ") : QString()) + cell;
        }
        printLine(line);
        // Row 0 is the header from the constructor; the rule below it takes its padded length.
        if (r == 0)
            printLine(QString(line.size(), QLatin1Char('-')));
    }
}

QString ms(double value, int precision)
{
    return QString::number(value, 'f', precision);
}

QString ratio(double value)
{
    return QString::number(value, 'f', 2) + QLatin1Char('x');
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

void printTitle(const QString &title)
{
    printLine(QString());
    printLine(title);
}

void printLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Without the flush, progress lines would sit in the buffer when stdout is a pipe or file.
    std::fflush(stdout);
}

} // namespace BenchSupport
