// The program's start-up as its entry point runs it (AppStartup: a show left
// unfinished taken up, the show recorded, the last show file opened, remote
// control set up as the settings say), without the update check it
// schedules for later, ended as soon as both windows have been painted. Run by
// tessarin-bench-startup.
//
//   tessarin-bench-startup-app [--save DIR]
//
// --save writes both windows' first pictures to DIR (control.png,
// output.png), the wall clock painted over in magenta since it never looks
// the same twice, so that two builds' pictures can be compared pixel for
// pixel; and the control window's widgets in their keyboard focus order
// with their places and visibility (widgets.txt).

#include "appstartup.h"
#include "controlwindow.h"
#include "firstpaintwatch.h"
#include "fontwarmup.h"
#include "outputwindow.h"
#include "platformsetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>

#include <optional>

namespace {

bool saveFirstPictures(const QDir &dir, QWidget &control, QWidget &output)
{
    QPixmap picture = output.grab();
    if (const auto *clock = output.findChild<QWidget *>(QStringLiteral("outputClockLabel"))) {
        QPainter painter(&picture);
        painter.fillRect(QRect(clock->mapTo(&output, QPoint()), clock->size()), Qt::magenta);
    }
    if (!picture.save(dir.filePath(QStringLiteral("output.png"))) ||
        !control.grab().save(dir.filePath(QStringLiteral("control.png"))))
        return false;
    QFile list(dir.filePath(QStringLiteral("widgets.txt")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QWidget *w = &control;
    do {
        const auto *button = qobject_cast<QAbstractButton *>(w);
        const QRect place(w->mapTo(&control, QPoint()), w->size());
        list.write(QStringLiteral("%1 %2 %3 %4,%5 %6x%7 %8 %9\n")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            button ? button->text() : QString())
                       .arg(place.x())
                       .arg(place.y())
                       .arg(place.width())
                       .arg(place.height())
                       .arg(int(w->focusPolicy()))
                       .arg(w->isVisible() ? QLatin1String("shown") : QLatin1String("hidden"))
                       .toUtf8());
        w = w->nextInFocusChain();
    } while (w != &control);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    FontWarmup fonts;
    PlatformSetup::selectMediaBackend();

    QApplication app(argc, argv);
    std::optional<FirstPaintWatch> watch;
    // The command line is the benchmark's own, not show files.
    const AppStartup startup(fonts, {}, [&watch](QWidget *control, QWidget *output) {
        watch.emplace(QList<QWidget *>{control, output});
    });

    const int result = app.exec();
    if (argc == 3 && qstrcmp(argv[1], "--save") == 0 &&
        !saveFirstPictures(QDir(QString::fromLocal8Bit(argv[2])), startup.controlWindow(),
                           startup.outputWindow()))
        return 1;
    return result;
}
