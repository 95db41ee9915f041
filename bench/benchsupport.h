#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QTemporaryDir;

// What the benchmarks share: an isolated settings store, statistics, CPU
// time and a plain-text table.
namespace BenchSupport {

// Points the settings store at empty folders inside `dir` and picks the
// offscreen platform unless one was chosen. Call before the first QSettings
// use and before the QApplication exists: Qt caches both.
void isolate(const QTemporaryDir &dir);

// Writes an offscreen screen layout with the operator's 1280 x 800 screen
// and a 1920 x 1080 stage screen into `dir` and selects it, so that the
// program's own placement puts the output full screen at 1920 x 1080.
void useTwoScreens(const QTemporaryDir &dir);

struct Stats
{
    double median = 0;
    double mean = 0;
    double min = 0;
    double max = 0;
};
Stats stats(QList<double> values);

// Writes a photo-like picture (gradients, shapes and grain, so that it
// compresses like a photograph) of `size` as a JPEG of quality 90.
bool writePhoto(const QString &path, const QSize &size);

// CPU time (user + system) of this process so far, in milliseconds.
double processCpuMs();

// A fixed-width text table, printed to stdout.
class Table
{
public:
    explicit Table(const QStringList &header);
    void addRow(const QStringList &cells);
    void print() const;

private:
    QList<QStringList> rows;
};

QString ms(double value, int precision = 2);
QString ratio(double value);
QString verdict(bool met);
void printTitle(const QString &title);
void printLine(const QString &line);

} // namespace BenchSupport
