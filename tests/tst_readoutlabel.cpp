#include "readoutlabel.h"
#include "testsupport.h"

#include <QPainter>

namespace {

const QString readoutStyle = QStringLiteral(
    "color:%1;font-size:%2px;font-weight:bold;font-family:monospace;background-color:transparent;");

// The readout look the output window gives its labels.
void dress(QLabel &label, const QColor &color, int px)
{
    QFont font = label.font();
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);
    label.setStyleSheet(readoutStyle.arg(color.name()).arg(px));
}

// `label` drawn on `background` at `ratio` device pixels per pixel, scaled
// by `scale` as the operator's preview draws the output.
QImage draw(QLabel &label, const QColor &background, qreal ratio, qreal scale = 1)
{
    const QSize size = (QSizeF(label.size()) * ratio * scale).toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.scale(scale, scale);
    label.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

struct Difference
{
    int maxChannel = 0;
    int pixels = 0; // pixels off by more than one step in some channel
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    if (a.size() != b.size())
        return {255, a.width() * a.height()};
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int m =
                std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                          std::abs(qBlue(p[x]) - qBlue(q[x]))});
            d.maxChannel = std::max(d.maxChannel, m);
            d.pixels += m > 1;
        }
    }
    return d;
}

} // namespace

class TestReadoutLabel : public QObject
{
    Q_OBJECT

private slots:
    void samePixelsAsQLabel_data();
    void samePixelsAsQLabel();
    void copiedGlyphsLookBlended_data();
    void copiedGlyphsLookBlended();
    void hiddenTextPaintsNothing();
    void glyphsAreFilledOnce();
    void hiddenLabelTakesTheChange();
};

void TestReadoutLabel::samePixelsAsQLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("px");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("scale");

    const QColor green(0x00, 0xcc, 0x00);
    const QColor black(Qt::black);
    QTest::newRow("timer 300") << "04:59" << green << black << 300 << QSize(1860, 500) << 1.0
                               << 1.0;
    QTest::newRow("timer 300 ratio 2")
        << "04:59" << green << black << 300 << QSize(1860, 500) << 2.0 << 1.0;
    QTest::newRow("overtime 150") << "-00:02" << QColor(0xff, 0x22, 0x00)
                                  << QColor(0x10, 0x20, 0x30) << 150 << QSize(900, 260) << 1.0
                                  << 1.0;
    QTest::newRow("clock 80") << "12:34:56 PM" << QColor(0xaa, 0xaa, 0xaa) << black << 80
                              << QSize(1860, 120) << 1.0 << 1.0;
    QTest::newRow("clock 80 ratio 2") << "12:34:56 PM" << QColor(0xaa, 0xaa, 0xaa) << black << 80
                                      << QSize(1860, 120) << 2.0 << 1.0;
    QTest::newRow("preview third")
        << "04:59" << green << black << 300 << QSize(1860, 500) << 1.0 << 1.0 / 3;
    QTest::newRow("too tall, clipped")
        << "999:00" << green << black << 300 << QSize(1860, 200) << 1.0 << 1.0;
}

void TestReadoutLabel::samePixelsAsQLabel()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(QColor, background);
    QFETCH(int, px);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QFETCH(qreal, scale);

    QLabel plain(text);
    ReadoutLabel cached(text);
    for (QLabel *label : {&plain, static_cast<QLabel *>(&cached)}) {
        dress(*label, color, px);
        label->resize(size);
    }
    const QImage expected = draw(plain, background, ratio, scale);
    // The first paint fills the glyphs, the second paints from the cache.
    for (int round = 0; round < 2; ++round) {
        const Difference d = compare(draw(cached, background, ratio, scale), expected);
        // Measured: at most 5 steps of 255 in a channel, on the antialiased
        // edges of the glyphs only (a glyph blended from its pixmap rounds
        // once more than one filled in place); under 1 % of the pixels.
        QVERIFY2(d.maxChannel <= 6, qPrintable(QString::number(d.maxChannel)));
        QVERIFY2(d.pixels <= expected.width() * expected.height() / 100,
                 qPrintable(QString::number(d.pixels)));
    }
    QVERIFY(cached.cachedGlyphCount() > 0);
}

void TestReadoutLabel::copiedGlyphsLookBlended_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("px");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("overlapping");

    QTest::newRow("timer 300") << "04:59" << 300 << QSize(1860, 500) << 1.0 << 1.0 << false;
    QTest::newRow("timer 300 ratio 2") << "04:59" << 300 << QSize(1860, 500) << 2.0 << 1.0 << false;
    QTest::newRow("overtime 150") << "-00:02" << 150 << QSize(900, 260) << 1.0 << 1.0 << false;
    QTest::newRow("clock 80") << "12:34:56 PM" << 80 << QSize(1860, 120) << 1.0 << 1.0 << false;
    QTest::newRow("preview third") << "04:59" << 300 << QSize(1860, 500) << 1.0 << 1.0 / 3 << false;
    QTest::newRow("too tall, clipped")
        << "999:00" << 300 << QSize(1860, 200) << 1.0 << 1.0 << false;
    // Glyphs whose ink meets their neighbours': a copy would cut an edge.
    QTest::newRow("overlapping") << "W___W" << 300 << QSize(1860, 500) << 1.0 << 1.0 << true;
}

// On its backdrop a label copies glyphs blended onto that colour once: the
// same pixels as blending them on every paint. Over anything else it blends.
void TestReadoutLabel::copiedGlyphsLookBlended()
{
    QFETCH(QString, text);
    QFETCH(int, px);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QFETCH(qreal, scale);
    QFETCH(bool, overlapping);

    const QColor color(0xff, 0x22, 0x00);
    const QColor backdrop(0x10, 0x20, 0x30);
    ReadoutLabel blended(text);
    ReadoutLabel copied(text);
    copied.setBackdrop(backdrop);
    QCOMPARE(copied.backdrop(), backdrop);
    for (ReadoutLabel *label : {&blended, &copied}) {
        dress(*label, color, px);
        label->resize(size);
    }
    const QImage expected = draw(blended, backdrop, ratio, scale);
    for (int round = 0; round < 2; ++round)
        QCOMPARE(draw(copied, backdrop, ratio, scale), expected);
    // Drawn on another colour, copies show their backdrop around the ink;
    // glyphs that overlap are blended.
    const QColor other(0x30, 0x20, 0x10);
    QCOMPARE(draw(copied, other, ratio, scale) == draw(blended, other, ratio, scale), overlapping);

    // A backdrop that is not one opaque colour: the label blends.
    copied.setBackdrop(QColor());
    QVERIFY(!copied.backdrop().isValid());
    QCOMPARE(draw(copied, other, ratio, scale), draw(blended, other, ratio, scale));
    copied.setBackdrop(QColor(0x10, 0x20, 0x30, 0x80));
    QVERIFY(!copied.backdrop().isValid());
}

// The dark phase of a blink on a plain colour: the label draws nothing.
void TestReadoutLabel::hiddenTextPaintsNothing()
{
    ReadoutLabel label(QStringLiteral("00:00"));
    dress(label, QColor(0xff, 0x22, 0x00), 200);
    label.resize(1200, 300);
    label.setTextVisible(false);
    const QColor background(0x10, 0x20, 0x30);
    QImage empty(label.size(), QImage::Format_ARGB32_Premultiplied);
    empty.fill(background);
    QCOMPARE(draw(label, background, 1), empty);
    label.setTextVisible(true);
    QVERIFY(draw(label, background, 1) != empty);
}

// A countdown paints from memory: new texts of the same glyphs at the same
// places fill nothing; a new colour fills its own set.
void TestReadoutLabel::glyphsAreFilledOnce()
{
    ReadoutLabel label(QStringLiteral("10:00"));
    dress(label, QColor(0x00, 0xcc, 0x00), 300);
    label.resize(1860, 400);
    draw(label, Qt::black, 1);
    // Each place has a sub-pixel position of its own: "1", ":" and three "0".
    QCOMPARE(label.cachedGlyphCount(), 5);
    label.setText(QStringLiteral("00:01"));
    draw(label, Qt::black, 1);
    const int more = label.cachedGlyphCount();
    QCOMPARE(more, 7);
    for (const char *text : {"00:00", "10:01", "10:00"}) {
        label.setText(QLatin1String(text));
        draw(label, Qt::black, 1);
    }
    QCOMPARE(label.cachedGlyphCount(), more);
    label.setStyleSheet(readoutStyle.arg(QStringLiteral("#ff2200")).arg(300));
    draw(label, Qt::black, 1);
    QCOMPARE(label.cachedGlyphCount(), more + 5);
}

// A hidden label takes a change whole: drawn, it shows what a label made
// that way shows.
void TestReadoutLabel::hiddenLabelTakesTheChange()
{
    const QColor red(0xff, 0x22, 0x00);
    const QColor background(0x10, 0x20, 0x30);
    ReadoutLabel label(QStringLiteral("00:00"));
    dress(label, QColor(0x00, 0xcc, 0x00), 200);
    label.resize(1200, 300);
    QVERIFY(!label.isVisible());
    label.changeLine([&label, &red] {
        label.setText(QStringLiteral("01:23"));
        label.setStyleSheet(readoutStyle.arg(red.name()).arg(150));
    });
    QCOMPARE(label.text(), QStringLiteral("01:23"));

    ReadoutLabel direct(QStringLiteral("01:23"));
    dress(direct, red, 150);
    direct.resize(label.size());
    QCOMPARE(draw(label, background, 1), draw(direct, background, 1));
}

TESSARIN_TEST_MAIN(TestReadoutLabel)
#include "tst_readoutlabel.moc"
