// P3: cost of one refresh of the "Output Preview" window.
//
//   tessarin-bench-preview [--refreshes N] [--save DIR]
//
// The program's windows with the output full screen on a 1920 x 1080 stage
// screen (offscreen), the preview open at its 640 x 360. Each refresh is run
// the way the preview's own 500 ms timer runs it, and timed; once on the
// colour background and once on a 3840 x 2160 photo. The floor is what the
// refresh is at its simplest: grab() of a bare 1920 x 1080 QLabel, scaled
// smoothly to the preview's size. Each picture is compared with grab() of
// the output scaled smoothly, the look the preview must keep; --save writes
// both pictures for a look by eye.

#include "appsettings.h"
#include "benchsupport.h"
#include "controlwindow.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "timerengine.h"
#include "windowstartup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace BenchSupport;

namespace {

struct Difference
{
    double meanAbs = 0; // mean absolute difference per channel, 0..255
    int maxAbs = 0;
    double over16 = 0; // share of pixels with a channel off by more than 16
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    if (a.size() != b.size())
        return {255, 255, 1};
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    qint64 over = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = std::abs(qRed(p[col]) - qRed(q[col]));
            const int dg = std::abs(qGreen(p[col]) - qGreen(q[col]));
            const int db = std::abs(qBlue(p[col]) - qBlue(q[col]));
            sum += dr + dg + db;
            const int m = std::max({dr, dg, db});
            d.maxAbs = std::max(d.maxAbs, m);
            over += m > 16;
        }
    }
    const double pixels = double(x.width()) * x.height();
    d.meanAbs = sum / (3 * pixels);
    d.over16 = over / pixels;
    return d;
}

// The preview window's refresh timer, the one 500 ms timer of the control
// window that runs from construction on.
// The preview's own refresh, which runs while the preview shows.
QTimer *previewTimer(ControlWindow &control)
{
    return control.findChild<QTimer *>(QStringLiteral("previewRefresh"));
}

QWidget *previewWindow()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->windowTitle() == QLatin1String("Output Preview"))
            return w;
    }
    return nullptr;
}

struct Timing
{
    Stats call;
    Stats withPaint;
};

// Each refresh follows a tick, as in a running countdown: a refresh with
// nothing new on the output keeps its picture and costs next to nothing.
Timing timeRefreshes(QTimer *timer, QLabel *label, OutputWindow &output, TimerEngine &engine,
                     int refreshes)
{
    QList<double> call;
    QList<double> withPaint;
    for (int i = 0; i < refreshes; ++i) {
        output.onTimerTick(engine.remaining());
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(timer, "timeout");
        const double t = clock.nsecsElapsed() / 1e6;
        label->repaint();
        call.append(t);
        withPaint.append(clock.nsecsElapsed() / 1e6);
        // The event loop in between, as in the program.
        QTest::qWait(5);
    }
    return {stats(call), stats(withPaint)};
}

Stats timeFloor(const QSize &target, int refreshes)
{
    QLabel label(QStringLiteral("04:59"));
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(300);
    font.setBold(true);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);
    label.resize(1920, 1080);
    QLabel preview;
    QList<double> times;
    for (int i = 0; i < refreshes; ++i) {
        QElapsedTimer clock;
        clock.start();
        preview.setPixmap(
            label.grab().scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        times.append(clock.nsecsElapsed() / 1e6);
        QTest::qWait(5);
    }
    return stats(times);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir workDir;
    isolate(workDir);
    useTwoScreens(workDir);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P3: cost of one preview refresh"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("refreshes"),
                      QStringLiteral("Refreshes per scene (default 200)."), QStringLiteral("N"),
                      QStringLiteral("200")});
    parser.addOption({QStringLiteral("save"),
                      QStringLiteral("Write the preview and the reference picture into DIR."),
                      QStringLiteral("DIR")});
    parser.process(app);
    const int refreshes = std::max(3, parser.value(QStringLiteral("refreshes")).toInt());
    const QString saveDir = parser.value(QStringLiteral("save"));

    const QString photo = workDir.filePath(QStringLiteral("photo.jpg"));
    if (!writePhoto(photo, {3840, 2160}))
        return 1;

    AppSettings settings;
    settings.load();
    LiveShow live;
    TimerEngine &engine = *live.engine();
    engine.setDuration(settings.defaultDuration);
    OutputWindow output(&settings);
    ControlWindow control(&settings, &live, &output);
    WindowStartup::run(settings, live, output, control);
    if (!QTest::qWaitForWindowExposed(&output))
        return 1;
    output.setMessage(QStringLiteral("Speaker: 5 minutes to go"));
    engine.start();

    QPushButton *previewButton = nullptr;
    const QList<QPushButton *> buttons = control.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == QLatin1String("Preview"))
            previewButton = b;
    }
    QTimer *timer = previewTimer(control);
    if (!previewButton || !timer)
        return 1;
    previewButton->click();
    QWidget *preview = previewWindow();
    if (!preview || !QTest::qWaitForWindowExposed(preview))
        return 1;
    auto *label = preview->findChild<QLabel *>();
    QTest::qWait(600);

    printLine(QStringLiteral("P3: %1 refreshes per scene, output %2x%3, preview label %4x%5 ...")
                  .arg(refreshes)
                  .arg(output.width())
                  .arg(output.height())
                  .arg(label->width())
                  .arg(label->height()));
    Table table({QStringLiteral("refresh"), QStringLiteral("median"), QStringLiteral("mean"),
                 QStringLiteral("max"), QStringLiteral("+paint median"),
                 QStringLiteral("+paint max")});
    Table looks({QStringLiteral("scene"), QStringLiteral("mean |diff|"),
                 QStringLiteral("max |diff|"), QStringLiteral("pixels off > 16")});
    double worstMedian = 0;
    const Stats floor = timeFloor(label->size(), refreshes);
    for (const bool withImage : {false, true}) {
        settings.bgImageEnabled = withImage;
        settings.bgImagePath = withImage ? photo : QString();
        output.refreshSettings();
        QTest::qWait(50);
        const QString scene =
            withImage ? QStringLiteral("photo 3840x2160") : QStringLiteral("colour background");
        const Timing t = timeRefreshes(timer, label, output, engine, refreshes);
        table.addRow({QStringLiteral("program, ") + scene, ms(t.call.median), ms(t.call.mean),
                      ms(t.call.max), ms(t.withPaint.median), ms(t.withPaint.max)});
        worstMedian = std::max(worstMedian, t.call.median);

        // Same state, same event-loop turn: nothing can change in between.
        output.onTimerTick(engine.remaining());
        QMetaObject::invokeMethod(timer, "timeout");
        const QImage shown = label->pixmap().toImage();
        const QImage reference =
            output.grab()
                .scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .toImage();
        const Difference d = compare(shown, reference);
        looks.addRow({scene, ms(d.meanAbs), QString::number(d.maxAbs),
                      ms(d.over16 * 100, 3) + QLatin1Char('%')});
        if (!saveDir.isEmpty()) {
            QDir().mkpath(saveDir);
            const QString stem = withImage ? QStringLiteral("photo") : QStringLiteral("colour");
            shown.save(QDir(saveDir).filePath(stem + QStringLiteral("-preview.png")));
            reference.save(QDir(saveDir).filePath(stem + QStringLiteral("-reference.png")));
        }
    }
    table.addRow({QStringLiteral("floor: grab + smooth scale, bare QLabel"), ms(floor.median),
                  ms(floor.mean), ms(floor.max), QString(), QString()});

    printTitle(QStringLiteral("P3 preview refresh, ms"));
    table.print();
    printLine(QStringLiteral("ratio to floor (worst scene, median): %1; goal median <= 2 ms: %2")
                  .arg(ratio(worstMedian / floor.median), verdict(worstMedian <= 2)));
    printTitle(QStringLiteral("P3 look: the preview against grab() + smooth scaling"));
    looks.print();
    return 0;
}
