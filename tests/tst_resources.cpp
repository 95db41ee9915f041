/*
 * Checks the images linked into the program and the icon files that Windows builds use. The logo,
 * the header copies and the window icon are read from Qt resources, while the .rc and .ico are
 * read from the source directory and the .ico is taken apart byte by byte. AppIcon::sizes() is the
 * shared list that the window icon, its PNG files and the .ico entries are held to, in that order.
 */
#include "appicon.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

namespace {

const QString logoPath = QStringLiteral(":/assets/TESSARIN LOGO DESKTOP NO BACKGROUND.png");

QByteArray readSourceFile(const QString &relative)
{
    QFile file(QStringLiteral(TESSARIN_RESOURCES_DIR "/") + relative);
    // An unreadable file gives an empty array, which then fails the caller's check on content or
    // size.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here, so this one has to stay first: an image
    // plugin loaded by another test would still be mapped.
    void iconsLoadNoImagePlugin();
    void logoIsSquareAndTransparent();
    void headerLogoIsTheLogoScaled_data();
    void headerLogoIsTheLogoScaled();
    void windowIconHasEverySize();
    void icoHoldsEverySizeAsPng();
};

// Runs first, before any other image is read in this process: the window
// icon is read as PNG without loading every installed image plugin.
void TestResources::iconsLoadNoImagePlugin()
{
    const QIcon icon = AppIcon::windowIcon();
    // Without this check, an icon that found no images at all would pass the one below.
    QCOMPARE(icon.availableSizes().size(), AppIcon::sizes().size());
    QVERIFY(!TestSupport::isMapped("/imageformats/"));
}

void TestResources::logoIsSquareAndTransparent()
{
    const QImage logo(logoPath);
    QVERIFY2(!logo.isNull(), "logo missing from the linked resources");
    QCOMPARE(logo.size(), QSize(646, 646));
    QVERIFY(logo.hasAlphaChannel());
    // 645 is the last pixel index of a side of 646.
    for (const QPoint corner : {QPoint(0, 0), QPoint(645, 0), QPoint(0, 645), QPoint(645, 645)})
        QCOMPARE(qAlpha(logo.pixel(corner)), 0);
    // An opaque middle rules out an image that is transparent all over.
    QCOMPARE(qAlpha(logo.pixel(323, 323)), 255);
}

void TestResources::headerLogoIsTheLogoScaled_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("header") << 28;
    QTest::newRow("header, twice the density") << 56;
}

// The header's copies look exactly like the full logo drawn at their size.
void TestResources::headerLogoIsTheLogoScaled()
{
    QFETCH(int, size);
    const QSize pixels(size, size);
    const QImage copy(QStringLiteral(":/assets/tessarin-header-%1.png").arg(size));
    QCOMPARE(copy.size(), pixels);
    const QImage drawn = QIcon(logoPath).pixmap(pixels).toImage();
    // One common format makes this a comparison of pixels and not of how each image happens to be
    // stored.
    QCOMPARE(copy.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestResources::windowIconHasEverySize()
{
    const QIcon icon = AppIcon::windowIcon();
    QList<QSize> expected;
    for (const int size : AppIcon::sizes()) {
        expected << QSize(size, size);
        const QImage image(QStringLiteral(":/icons/tessarin-%1.png").arg(size));
        // A missing file gives a null image of size 0 by 0 and fails here.
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
    }
    QCOMPARE(icon.availableSizes(), expected);
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

// Windows takes its program icon from the .rc file's icon group; nothing here
// builds it, so check that the group points at a well-formed .ico.
void TestResources::icoHoldsEverySizeAsPng()
{
    QVERIFY(readSourceFile(QStringLiteral("tessarin.rc"))
                .contains(R"(IDI_ICON1 ICON "icons/tessarin.ico")"));

    const QByteArray ico = readSourceFile(QStringLiteral("icons/tessarin.ico"));
    // The header takes 6 bytes: a zero, the type (1 for icons) and the number of entries, each 16
    // bits wide and little-endian. The size is checked before these are read through a raw
    // pointer.
    QVERIFY(ico.size() > 6);
    const auto *data = reinterpret_cast<const uchar *>(ico.constData());
    QCOMPARE(qFromLittleEndian<quint16>(data), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(data + 2), quint16(1));
    const QList<int> sizes = AppIcon::sizes();
    QCOMPARE(qFromLittleEndian<quint16>(data + 4), quint16(sizes.size()));
    // The whole directory has to be present before the loop reads from it, at 16 bytes an entry.
    QVERIFY(ico.size() >= 6 + 16 * sizes.size());

    for (int i = 0; i < sizes.size(); ++i) {
        // The third entry, for example, starts at 6 + 32 = 38. Its data length is at byte 8 and
        // its offset in the file at byte 12.
        const uchar *entry = data + 6 + 16 * i;
        const quint32 length = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        QCOMPARE(entry[0], uchar(sizes[i] % 256)); // 0 stands for 256
        QCOMPARE(entry[1], uchar(sizes[i] % 256));
        // Widened to 64 bits first, since two large 32-bit values could wrap round and appear to
        // fit.
        QVERIFY(qint64(offset) + length <= ico.size());
        const QByteArray png = ico.mid(offset, length);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        // The picture's real size must agree with what the directory entry says.
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(sizes[i], sizes[i]));
    }
}

TESSARIN_TEST_MAIN(TestResources)
#include "tst_resources.moc"
