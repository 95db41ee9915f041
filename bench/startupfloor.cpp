// The floor of start-up: a bare Qt Widgets program that shows two windows,
// a small one with a label and a full-screen label on the stage screen, and
// ends as soon as both have been painted. Run by tessarin-bench-startup.

#include "firstpaintwatch.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QWidget control;
    auto *column = new QVBoxLayout(&control);
    column->addWidget(new QLabel(QStringLiteral("05:00")));
    control.resize(480, 420);

    QLabel output(QStringLiteral("05:00"));
    output.setAlignment(Qt::AlignCenter);

    const FirstPaintWatch watch({&control, &output});
    control.show();
    output.setGeometry(QGuiApplication::screens().last()->geometry());
    output.showFullScreen();
    return app.exec();
}
