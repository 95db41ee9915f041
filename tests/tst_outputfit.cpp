#include "outputfixture.h"
#include "testsupport.h"

#include <QFontMetrics>

using namespace OutputFixture;

namespace {

// Where each line of `label`'s text lands in the window, measured in the
// label's own font, centred as the label draws it.
QList<QRect> lineRects(const QLabel *label)
{
    const QFontMetrics metrics(label->font());
    const QRect box = label->contentsRect();
    QList<QRect> rects;
    for (const QString &line : label->text().split(QLatin1Char('\n'))) {
        const int width = metrics.horizontalAdvance(line);
        const QRect inLabel(box.x() + (box.width() - width) / 2, box.y(), width, box.height());
        rects.append(inLabel.translated(label->mapTo(label->window(), QPoint())));
    }
    return rects;
}

// The window's width less the margins the labels sit between.
QRect textArea(const QWidget &window)
{
    return window.rect().adjusted(30, 0, -30, 0);
}

void verifyFits(const QLabel *label, const QWidget &window)
{
    const QRect area = textArea(window);
    for (const QRect &text : lineRects(label)) {
        QVERIFY2(text.left() >= area.left() && text.right() <= area.right(),
                 qPrintable(QStringLiteral("%1: \"%2\" spans %3..%4 of %5")
                                .arg(label->objectName(), label->text())
                                .arg(text.left())
                                .arg(text.right())
                                .arg(window.width())));
    }
    // The sheet names the size the label is drawn in.
    QCOMPARE(label->font().pixelSize(), pixelSize(label));
}

} // namespace

class TestOutputFit : public QObject
{
    Q_OBJECT

private slots:
    void textFitsWindow_data();
    void textFitsWindow();
    void fittingTypeKeepsScaledSize();
    void timerSizeHoldsWhileLengthHolds();
    void messageRefitsOnResize();
    void sameClockTextPaintsNothing();
    void firstSizeGetsTheFitForIt_data();
    void firstSizeGetsTheFitForIt();
    void timerDarkBeforeASizeGetsItsFit();
};

void TestOutputFit::textFitsWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("timerSize");
    QTest::addColumn<int>("clockSize");
    QTest::addColumn<int>("messageSize");
    QTest::addColumn<bool>("clock24hr");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("message");

    const QSize hd(1920, 1080);
    const QString shortMessage = QStringLiteral("Doors close in five minutes");
    const QString longMessage = QString(300, QLatin1Char('W'));
    QTest::newRow("550, overtime -00:02") << hd << 550 << 80 << 36 << true << -2 << shortMessage;
    QTest::newRow("550, 999:00") << hd << 550 << 80 << 36 << true << 59940 << shortMessage;
    QTest::newRow("550, -999:59") << hd << 550 << 80 << 36 << true << -59999 << shortMessage;
    QTest::newRow("12-hour clock at 300") << hd << 300 << 300 << 36 << false << 300 << shortMessage;
    QTest::newRow("800x500, largest sizes")
        << QSize(800, 500) << 550 << 300 << 150 << false << -2 << shortMessage;
    QTest::newRow("1024x768, 4:3 projector")
        << QSize(1024, 768) << 400 << 250 << 100 << false << 59940 << shortMessage;
    QTest::newRow("300-character message") << hd << 300 << 80 << 36 << true << 300 << longMessage;
    QTest::newRow("300 characters at 150") << hd << 300 << 80 << 150 << true << 300 << longMessage;
    QTest::newRow("small window") << QSize(320, 180) << 550 << 300 << 150 << false << -2
                                  << longMessage;
}

void TestOutputFit::textFitsWindow()
{
    QFETCH(QSize, window);
    QFETCH(int, timerSize);
    QFETCH(int, clockSize);
    QFETCH(int, messageSize);
    QFETCH(bool, clock24hr);
    QFETCH(int, seconds);
    QFETCH(QString, message);

    Output out;
    out.settings.timerFontSize = timerSize;
    out.settings.clockFontSize = clockSize;
    out.settings.messageFontSize = messageSize;
    out.settings.clock24hr = clock24hr;
    out.settings.clockShowSeconds = true;
    out.show(window.width(), window.height());
    out->setMessage(message);
    out->onTimerTick(seconds);
    // The message's lines are laid out when the event loop turns.
    QCoreApplication::processEvents();

    QVERIFY(QMetaObject::invokeMethod(&*out, "tickClock"));
    for (QLabel *label : {out.timer(), out.clock(), out.message()})
        verifyFits(label, *out);
}

// Text that fits keeps the size the window's height gives it.
void TestOutputFit::fittingTypeKeepsScaledSize()
{
    Output out;
    out.settings.timerFontSize = 550;
    out.show(1920, 1080);
    out->onTimerTick(9 * 60 + 59);
    QCOMPARE(pixelSize(out.timer()), 550);
    out->onTimerTick(-2);
    QVERIFY(pixelSize(out.timer()) < 550);
    out->resize(3840, 1080);
    QCOMPARE(pixelSize(out.timer()), 550);
}

// Same number of characters, same size: the time never jitters.
void TestOutputFit::timerSizeHoldsWhileLengthHolds()
{
    Output out;
    out.settings.timerFontSize = 550;
    out.show(1920, 1080);
    out->onTimerTick(-1);
    const int size = pixelSize(out.timer());
    const QString sheet = out.timer()->styleSheet();
    for (const int s : {-2, -11, -111, -599, -600, -3599}) {
        out->onTimerTick(s);
        QCOMPARE(pixelSize(out.timer()), size);
    }
    QCOMPARE(out.timer()->styleSheet(), sheet);
    out->onTimerTick(-60000); // -1000:00, one more character
    QVERIFY(pixelSize(out.timer()) < size);
}

// The message is fitted from the text given, not from what was shown.
void TestOutputFit::messageRefitsOnResize()
{
    Output out;
    out.show(1920, 1080);
    // Three lines of 800 px take less at half size than one of 3840 px at full.
    const QString text = QString(400, QLatin1Char('M'));
    out->setMessage(text);
    out->resize(800, 1080);
    QVERIFY(out.message()->text().endsWith(QChar(0x2026)));
    out->resize(3840, 1080);
    QCOMPARE(out.message()->text().remove(QLatin1Char('\n')), text);
    out->clearMessage();
    // The cleared message is laid out when the event loop turns.
    QCoreApplication::processEvents();
    QVERIFY(out.message()->text().isEmpty());
}

namespace {

class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The clock timer runs twice a second; with the text the same, it neither
// sets a style sheet nor paints.
void TestOutputFit::sameClockTextPaintsNothing()
{
    Output out;
    out.settings.clockShowSeconds = false; // the text changes once a minute
    out.show(1920, 1080);
    PaintCounter counter;
    out.clock()->installEventFilter(&counter);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QVERIFY(QMetaObject::invokeMethod(&*out, "tickClock"));
        QTest::qWait(50);
        const QString text = out.clock()->text();
        const QString sheet = out.clock()->styleSheet();
        counter.paints = 0;
        QVERIFY(QMetaObject::invokeMethod(&*out, "tickClock"));
        QTest::qWait(50);
        if (out.clock()->text() != text)
            continue; // the minute turned in between
        QCOMPARE(out.clock()->styleSheet(), sheet);
        QCOMPARE(counter.paints, 0);
        return;
    }
    QFAIL("the clock's text changed at every attempt");
}

namespace {

// How a window built hidden is first given its size.
enum Sizing { Shown, ResizedAndRefreshed, Grabbed, Refreshed };

const char *const labelNames[] = {"outputTimerLabel", "outputClockLabel", "outputMessageLabel",
                                  "outputCueTitleLabel"};

QLabel *labelOf(const QWidget &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name));
}

void showSome(OutputWindow &window)
{
    window.setMessage(QStringLiteral("Doors close in five minutes"));
    window.setCueTitle(QStringLiteral("Keynote"));
    window.onTimerTick(290);
    // The message's lines are laid out when the event loop turns.
    QCoreApplication::processEvents();
}

} // namespace

void TestOutputFit::firstSizeGetsTheFitForIt_data()
{
    QTest::addColumn<int>("sizing");
    QTest::addColumn<QSize>("size");

    QTest::newRow("shown full screen") << int(Shown) << QSize(1920, 1080);
    QTest::newRow("shown as a window") << int(Shown) << QSize(800, 500);
    QTest::newRow("resized and refreshed while hidden")
        << int(ResizedAndRefreshed) << QSize(1920, 1080);
    // Never given a size: drawn, it takes the size Qt gives it; refreshed,
    // it keeps Qt's placeholder.
    QTest::newRow("grabbed, never sized") << int(Grabbed) << QSize();
    QTest::newRow("refreshed, never sized") << int(Refreshed) << QSize();
}

// However a window built hidden gets its first size, its labels show what
// a window refreshed at that size shows.
void TestOutputFit::firstSizeGetsTheFitForIt()
{
    QFETCH(int, sizing);
    QFETCH(QSize, size);

    AppSettings settings = withBackground();
    OutputWindow fresh(&settings);
    showSome(fresh);
    switch (sizing) {
    case Shown:
        fresh.setGeometry(QRect(QPoint(), size));
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        break;
    case ResizedAndRefreshed:
        fresh.resize(size);
        fresh.refreshSettings();
        break;
    case Grabbed:
        QVERIFY(!fresh.grab().isNull());
        break;
    case Refreshed:
        fresh.refreshSettings();
        break;
    default:
        QFAIL("no such sizing");
    }
    if (size.isValid())
        QCOMPARE(fresh.size(), size);

    OutputWindow sized(&settings);
    sized.resize(fresh.size());
    sized.refreshSettings();
    showSome(sized);
    for (const char *name : labelNames) {
        const QLabel *shown = labelOf(fresh, name);
        const QLabel *expected = labelOf(sized, name);
        QVERIFY2(!shown->styleSheet().isEmpty(), name);
        QCOMPARE(shown->styleSheet(), expected->styleSheet());
        // The clock's text is the time of day, read when each was made.
        if (qstrcmp(name, "outputClockLabel") != 0)
            QCOMPARE(shown->text(), expected->text());
    }
}

// A timer that went dark in the blink before the window had a size is
// dark, in the type for the size, once it has one.
void TestOutputFit::timerDarkBeforeASizeGetsItsFit()
{
    AppSettings settings = withBackground();
    settings.blinkEnabled = true;
    OutputWindow fresh(&settings);
    fresh.onTimerTick(0);
    QVERIFY(QMetaObject::invokeMethod(&fresh, "tickBlink"));
    QVERIFY(!fresh.isBlinkLit());
    fresh.resize(1920, 1080);
    fresh.refreshSettings();

    OutputWindow sized(&settings);
    sized.resize(1920, 1080);
    sized.refreshSettings();
    sized.onTimerTick(0);
    QVERIFY(QMetaObject::invokeMethod(&sized, "tickBlink"));
    const QString dark = labelOf(sized, labelNames[0])->styleSheet();
    QVERIFY(dark.startsWith(QStringLiteral("color:") + background.name()));
    QCOMPARE(labelOf(fresh, labelNames[0])->styleSheet(), dark);
}

TESSARIN_TEST_MAIN(TestOutputFit)
#include "tst_outputfit.moc"
