#include "outputfixture.h"
#include "testsupport.h"

#include <QPainter>
#include <QTemporaryDir>

using namespace OutputFixture;

namespace {

// A 2 × 2 grid of colours: red, green on top, blue, yellow below.
QImage quadrants(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, w, h, Qt::green);
    p.fillRect(0, h, w, h, Qt::blue);
    p.fillRect(w, h, w, h, Qt::yellow);
    return image;
}

// Vertical black and white stripes, two pixels each: detail that is lost
// when the picture is drawn from a copy decoded at less than the window needs.
QImage stripes(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// Mean difference per channel of two pictures inside `area`, 0 to 255.
double meanDifference(const QImage &a, const QImage &b, const QRect &area)
{
    qint64 sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * area.width() * area.height());
}

QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestOutputBackground : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void colourBackground();
    void unusableImageFallsBackToColour_data();
    void unusableImageFallsBackToColour();
    void imageIsStretched();
    void changedImageShowsAtNextRefresh_data();
    void changedImageShowsAtNextRefresh();
    void largePhotoLooksLikeFullImage();
};

// The application style sheet gives every QWidget a dark grey, and it may
// arrive while the window is hidden; showing the window again must bring
// back its own colour.
void TestOutputBackground::colourBackground()
{
    Output out;
    out.show(400, 300);
    out->hide();
    qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #1c1c1c; }"));
    out->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*out));
    QVERIFY(out->autoFillBackground());
    QCOMPARE(out->palette().color(QPalette::Window), background);
    QCOMPARE(out.pixel(5, 5), background);
    QCOMPARE(out.pixel(395, 295), background);
}

void TestOutputBackground::unusableImageFallsBackToColour_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("missing file") << "missing.png" << true;
    QTest::newRow("not an image") << "garbage.png" << true;
    QTest::newRow("empty path") << "" << true;
    QTest::newRow("image turned off") << "good.png" << false;
}

void TestOutputBackground::unusableImageFallsBackToColour()
{
    QFETCH(QString, file);
    QFETCH(bool, enabled);

    QTemporaryDir dir;
    QVERIFY(solid({8, 8}, Qt::red).save(dir.filePath(QStringLiteral("good.png"))));
    QFile garbage(dir.filePath(QStringLiteral("garbage.png")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x89PNG not really");
    garbage.close();

    Output out;
    out.settings.bgImageEnabled = enabled;
    out.settings.bgImagePath = file.isEmpty() ? QString() : dir.filePath(file);
    out.show(400, 300);
    QVERIFY(out->autoFillBackground());
    QCOMPARE(out.pixel(5, 5), background);
}

// Sampled in the corners, outside the margins where no label or bar lies.
void TestOutputBackground::imageIsStretched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(quadrants({40, 20}).save(path));

    Output out;
    out.settings.bgImageEnabled = true;
    out.settings.bgImagePath = path;
    for (const QSize size : {QSize(300, 300), QSize(240, 120)}) {
        if (size == QSize(300, 300))
            out.show(size.width(), size.height());
        else
            out->resize(size);
        const QImage shot = out->grab().toImage();
        const int r = size.width() - 8;
        const int b = size.height() - 5;
        QCOMPARE(shot.pixelColor(8, 5), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(r, 5), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(8, b), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(r, b), QColor(Qt::yellow));
    }
    QVERIFY(!out->autoFillBackground());
}

void TestOutputBackground::changedImageShowsAtNextRefresh_data()
{
    QTest::addColumn<QSize>("newSize");
    QTest::addColumn<int>("laterBy");

    QTest::newRow("same size, later time") << QSize(8, 8) << 2;
    QTest::newRow("other size, same time") << QSize(16, 16) << 0;
}

void TestOutputBackground::changedImageShowsAtNextRefresh()
{
    QFETCH(QSize, newSize);
    QFETCH(int, laterBy);

    QTemporaryDir dir;
    // Uncompressed, so that equal dimensions give equal file sizes.
    const QString path = dir.filePath(QStringLiteral("slide.bmp"));
    QVERIFY(solid({8, 8}, Qt::red).save(path));
    const QDateTime written = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();

    Output out;
    out.settings.bgImageEnabled = true;
    out.settings.bgImagePath = path;
    out.show(200, 200);
    QCOMPARE(out.pixel(5, 5), QColor(Qt::red));

    QVERIFY(solid(newSize, Qt::blue).save(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written.addSecs(laterBy), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(QFileInfo(path).size() == size, newSize == QSize(8, 8));
    QCOMPARE(QFileInfo(path).lastModified() == written, laterBy == 0);
    out->refreshSettings();
    QCOMPARE(out.pixel(5, 5), QColor(Qt::blue));

    QVERIFY(QFile::remove(path));
    out->refreshSettings();
    QCOMPARE(out.pixel(5, 5), background);
}

// A large JPEG is decoded at a fraction of its size, never less than the
// window needs: at every size the window shows what the full picture,
// stretched smoothly, would show, also once it has grown past the first
// decode. Compared in the left margin, where nothing else is drawn.
void TestOutputBackground::largePhotoLooksLikeFullImage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stripes.jpg"));
    QVERIFY(stripes({1600, 1600}).save(path, "JPEG", 100));
    const QImage full(path);

    Output out;
    out.settings.bgImageEnabled = true;
    out.settings.bgImagePath = path;
    for (const int side : {200, 1600}) {
        if (side == 200)
            out.show(side, side);
        else
            out->resize(side, side);
        const QImage shot = out->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected =
            full.scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect margin(0, 0, 24, side);
        QVERIFY2(meanDifference(shot, expected, margin) < 12,
                 qPrintable(QStringLiteral("at %1 px").arg(side)));
    }
}

TESSARIN_TEST_MAIN(TestOutputBackground)
#include "tst_outputbackground.moc"
