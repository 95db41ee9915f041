// P5: how long the GUI thread stalls when the output shows a large
// background image.
//
//   tessarin-bench-image [--repeats N]
//
// Writes a 3840 x 2160 photo-like JPEG and times, on the output window at
// 1920 x 1080 (offscreen), with the next paint included since it runs before
// any other event: refreshSettings() with an image it has not read yet (the
// operator has just chosen it), refreshSettings() with the same image (every
// resize and show runs it), and showing a newly built output window full
// screen. The floor is the same with the colour background. While one of
// these runs, no tick and no clock update can be shown; the goal is 50 ms.

#include "appsettings.h"
#include "benchsupport.h"
#include "outputplacement.h"
#include "outputwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace BenchSupport;

namespace {

QScreen *stageScreen()
{
    return QGuiApplication::screens().last();
}

void placeOnStage(OutputWindow &output)
{
    output.setGeometry(stageScreen()->geometry());
    output.showFullScreen();
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
        : widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintCounter() override { widget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget *widget;
};

// Paints `widget` now if it can be painted, else waits for its first paint;
// returns the time since `clock` started.
double untilPainted(QWidget *widget, const PaintCounter *counter, const QElapsedTimer &clock)
{
    widget->repaint();
    while (counter->paints == 0 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.nsecsElapsed() / 1e6;
}

// The time of `step` and of the first paint after it.
double timed(OutputWindow &output, const std::function<void()> &step)
{
    PaintCounter counter(&output);
    QElapsedTimer clock;
    clock.start();
    step();
    return untilPainted(&output, &counter, clock);
}

struct Scene
{
    Stats newImage;
    Stats sameImage;
    Stats showAgain;
    Stats startUp;
};

// Marks the file as changed, as a new copy of the picture would be.
void touch(const QString &path, int step)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(step),
                         QFileDevice::FileModificationTime);
}

Scene measure(AppSettings &settings, const QString &photo, int repeats)
{
    const bool withImage = !photo.isEmpty();
    QList<double> newImage;
    QList<double> sameImage;
    QList<double> showAgain;
    QList<double> startUp;

    OutputWindow output(&settings);
    placeOnStage(output);
    if (!QTest::qWaitForWindowExposed(&output))
        return {};
    for (int i = 0; i < repeats; ++i) {
        if (withImage)
            touch(photo, i + 1);
        newImage.append(timed(output, [&] { output.refreshSettings(); }));
        QTest::qWait(10);
        sameImage.append(timed(output, [&] { output.refreshSettings(); }));
        QTest::qWait(10);
    }
    for (int i = 0; i < repeats; ++i) {
        output.hide();
        QTest::qWait(10);
        showAgain.append(timed(output, [&] { placeOnStage(output); }));
        QTest::qWait(10);
    }
    for (int i = 0; i < repeats; ++i) {
        if (withImage)
            touch(photo, repeats + i + 1);
        // As at start-up: built hidden, then put on the stage screen.
        QElapsedTimer clock;
        clock.start();
        OutputWindow fresh(&settings);
        PaintCounter counter(&fresh);
        placeOnStage(fresh);
        startUp.append(untilPainted(&fresh, &counter, clock));
        QTest::qWait(10);
    }
    return {stats(newImage), stats(sameImage), stats(showAgain), stats(startUp)};
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir workDir;
    isolate(workDir);
    useTwoScreens(workDir);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("P5: GUI-thread stall with a large image"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("repeats"), QStringLiteral("Repeats per figure (default 10)."),
                      QStringLiteral("N"), QStringLiteral("10")});
    parser.process(app);
    const int repeats = std::max(1, parser.value(QStringLiteral("repeats")).toInt());

    const QString photo = workDir.filePath(QStringLiteral("photo.jpg"));
    if (!writePhoto(photo, {3840, 2160}))
        return 1;
    printLine(QStringLiteral("P5: %1 repeats, 3840x2160 JPEG of %2 kB, output 1920x1080 ...")
                  .arg(repeats)
                  .arg(QFile(photo).size() / 1024));

    AppSettings settings;
    settings.load();
    const Scene colour = measure(settings, QString(), repeats);
    settings.bgImageEnabled = true;
    settings.bgImagePath = photo;
    const Scene image = measure(settings, photo, repeats);

    printTitle(QStringLiteral("P5 GUI-thread stall, ms (each with the paint that follows)"));
    Table table({QStringLiteral("step"), QStringLiteral("image median"),
                 QStringLiteral("image max"), QStringLiteral("floor median"),
                 QStringLiteral("floor max"), QStringLiteral("ratio"), QStringLiteral("<= 50 ms")});
    const auto add = [&](const QString &name, const Stats &a, const Stats &f,
                         bool duringShow = true) {
        table.addRow({name, ms(a.median), ms(a.max), ms(f.median), ms(f.max),
                      ratio(a.median / f.median),
                      duringShow ? verdict(a.max <= 50) : QStringLiteral("n/a")});
    };
    add(QStringLiteral("refreshSettings, new image"), image.newImage, colour.newImage);
    add(QStringLiteral("refreshSettings, same image"), image.sameImage, colour.sameImage);
    add(QStringLiteral("show again, full screen"), image.showAgain, colour.showAgain);
    // No countdown can run before the windows exist.
    add(QStringLiteral("build + first show (start-up)"), image.startUp, colour.startUp, false);
    table.print();
    printLine(QStringLiteral("floor: the same step on the colour background; the goal is met "
                             "when the worst of the repeats stays within 50 ms."));
    return 0;
}
