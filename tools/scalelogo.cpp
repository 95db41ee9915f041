// Makes the control window header's copies of the logo:
//   tessarin-scale-logo SOURCE.png SIZE OUTPUT.png
// scaled as QIcon scales a larger picture for a smaller button (smooth, in
// premultiplied pixels), so that the header looks the same as when it drew
// the full-size logo.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: tessarin-scale-logo SOURCE.png SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    const int size = QByteArray(argv[2]).toInt();
    if (source.isNull() || size < 1)
        return 1;
    const QPixmap scaled = QPixmap::fromImage(source).scaled(size, size, Qt::IgnoreAspectRatio,
                                                             Qt::SmoothTransformation);
    return scaled.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
