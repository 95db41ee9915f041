#include "appsettings.h"
#include "outputwindow.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

const QString boldStyle = QStringLiteral(
    "color:%1;font-size:%2px;font-weight:bold;font-family:monospace;background-color:transparent;");
const QString messageStyle =
    QStringLiteral("color:%1;font-size:%2px;background-color:transparent;");
const QString barStyle =
    QStringLiteral("QProgressBar { background-color:#1a1a1a; border:none; border-radius:4px; }"
                   "QProgressBar::chunk { background-color:%1; border-radius:4px; }");

const QColor background(0x10, 0x20, 0x30);
const QColor normal(0x00, 0xcc, 0x00);
const QColor warning(0xff, 0x88, 0x00);
const QColor critical(0xff, 0x22, 0x00);

QString bold(const QColor &color, int px)
{
    return boldStyle.arg(color.name()).arg(px);
}

AppSettings withBackground()
{
    AppSettings settings;
    settings.bgColor = background;
    return settings;
}

// The record and the window built on it, with readers for what the window shows.
struct Output
{
    // Half of a full-HD screen, so the timer is drawn at 150 px.
    Output()
    {
        window.resize(960, 540);
        window.refreshSettings();
    }

    OutputWindow &operator*() { return window; }
    OutputWindow *operator->() { return &window; }

    QLabel *label(const char *name) const
    {
        return window.findChild<QLabel *>(QLatin1String(name));
    }
    QLabel *timer() const { return label("outputTimerLabel"); }
    QLabel *clock() const { return label("outputClockLabel"); }
    QLabel *message() const { return label("outputMessageLabel"); }
    QProgressBar *bar() const
    {
        return window.findChild<QProgressBar *>(QStringLiteral("outputProgressBar"));
    }
    bool timerDark() const
    {
        return timer()->styleSheet().startsWith(QStringLiteral("color:") + background.name());
    }
    void show(int w, int h)
    {
        window.resize(w, h);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QColor pixel(int x, int y) { return window.grab().toImage().pixelColor(x, y); }

    AppSettings settings = withBackground();
    OutputWindow window{&settings};
};

int pixelSize(const QLabel *label)
{
    static const QRegularExpression px(QStringLiteral("font-size:(\\d+)px;"));
    return px.match(label->styleSheet()).captured(1).toInt();
}

void blink(OutputWindow &window)
{
    QVERIFY(QMetaObject::invokeMethod(&window, "tickBlink"));
}

void tickClock(OutputWindow &window)
{
    QVERIFY(QMetaObject::invokeMethod(&window, "tickClock"));
}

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

QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestOutputWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void initialWindow();
    void timeText_data();
    void timeText();
    void thresholdColour_data();
    void thresholdColour();
    void progress_data();
    void progress();
    void fontScale_data();
    void fontScale();
    void zeroHeightKeepsSizes();
    void largeTypeKeepsWindowSize();
    void readoutsUseFixedWidthDigits();
    void blinkAlternatesWithBackground();
    void darkPhaseTickUpdatesOnlyTheBar();
    void blinkEndsLit_data();
    void blinkEndsLit();
    void blinkCadence();
    void viewModes_data();
    void viewModes();
    void clockKeepsOldTextUntilItsTick();
    void clockPatterns_data();
    void clockPatterns();
    void colourBackground();
    void unusableImageFallsBackToColour_data();
    void unusableImageFallsBackToColour();
    void imageIsStretched();
    void changedImageShowsAtNextRefresh_data();
    void changedImageShowsAtNextRefresh();
    void closeOnlyHides();
};

void TestOutputWindow::initialWindow()
{
    Output out;
    QCOMPARE(out->windowTitle(), QStringLiteral("Tessarin — Output"));
    QVERIFY(!out->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(out.timer()->text(), QStringLiteral("05:00"));
    QCOMPARE(out.bar()->minimum(), 0);
    QCOMPARE(out.bar()->maximum(), 1000);
    QCOMPARE(out.bar()->value(), 1000);
    QVERIFY(!out.bar()->isTextVisible());
    QCOMPARE(out.bar()->height(), 20);
    QVERIFY(out.message()->text().isEmpty());
    QVERIFY(!out.message()->wordWrap());
}

void TestOutputWindow::timeText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "00:00";
    QTest::newRow("59") << 59 << "00:59";
    QTest::newRow("a minute") << 60 << "01:00";
    QTest::newRow("3599") << 3599 << "59:59";
    QTest::newRow("an hour has no hour field") << 3600 << "60:00";
    QTest::newRow("longest duration") << 59940 << "999:00";
    QTest::newRow("a second over") << -1 << "-00:01";
    QTest::newRow("75 over") << -75 << "-01:15";
    QTest::newRow("lowest int") << std::numeric_limits<int>::min() << "-35791394:08";
}

void TestOutputWindow::timeText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);

    Output out;
    out->onTimerTick(seconds);
    QCOMPARE(out.timer()->text(), text);
}

void TestOutputWindow::thresholdColour_data()
{
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QColor>("color");

    QTest::newRow("61 normal") << false << 61 << normal;
    QTest::newRow("60 warning") << false << 60 << warning;
    QTest::newRow("1 warning") << false << 1 << warning;
    QTest::newRow("0 critical") << false << 0 << critical;
    QTest::newRow("-5 critical") << false << -5 << critical;
    QTest::newRow("count-up 61 normal") << true << 61 << normal;
    QTest::newRow("count-up 30 warning") << true << 30 << warning;
    QTest::newRow("count-up 0 critical") << true << 0 << critical;
}

void TestOutputWindow::thresholdColour()
{
    QFETCH(bool, countUp);
    QFETCH(int, seconds);
    QFETCH(QColor, color);

    Output out;
    out.settings.warningThreshold = 60;
    out->setCountUp(countUp);
    out->onTimerTick(seconds);
    QCOMPARE(out.timer()->styleSheet(), bold(color, 150));
    QCOMPARE(out.bar()->styleSheet(), barStyle.arg(color.name()));
}

void TestOutputWindow::progress_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("value");

    QTest::newRow("half") << 300 << 150 << 500;
    QTest::newRow("full") << 300 << 300 << 1000;
    QTest::newRow("over the total") << 300 << 600 << 1000;
    QTest::newRow("overtime") << 300 << -10 << 0;
    QTest::newRow("rounds to nearest") << 7 << 1 << 143;
    QTest::newRow("total 0 counts as 1, at 1") << 0 << 1 << 1000;
    QTest::newRow("total 0 counts as 1, at 0") << 0 << 0 << 0;
    QTest::newRow("negative total counts as 1") << -20 << 5 << 1000;
    QTest::newRow("no overflow near the int limit")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 1000;
}

void TestOutputWindow::progress()
{
    QFETCH(int, total);
    QFETCH(int, seconds);
    QFETCH(int, value);

    Output out;
    out->onTimerTick(seconds);
    out->setTotalSeconds(total);
    QCOMPARE(out.bar()->value(), value);
    out->onTimerTick(seconds);
    QCOMPARE(out.bar()->value(), value);
}

void TestOutputWindow::fontScale_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("timerFontSize");
    QTest::addColumn<int>("timerPx");
    QTest::addColumn<int>("clockPx");
    QTest::addColumn<int>("messagePx");

    QTest::newRow("1080") << 1080 << 300 << 300 << 80 << 36;
    QTest::newRow("540") << 540 << 300 << 150 << 40 << 18;
    QTest::newRow("100 raised to the minimums") << 100 << 300 << 28 << 10 << 8;
    QTest::newRow("half rounds up") << 540 << 301 << 151 << 40 << 18;
}

// Sizes follow the window through its resize events alone.
void TestOutputWindow::fontScale()
{
    QFETCH(int, height);
    QFETCH(int, timerFontSize);
    QFETCH(int, timerPx);
    QFETCH(int, clockPx);
    QFETCH(int, messagePx);

    Output out;
    out.settings.timerFontSize = timerFontSize;
    out.show(1920, 1080);
    out->resize(height * 16 / 9, height);
    QCOMPARE(out->height(), height);
    QCOMPARE(pixelSize(out.timer()), timerPx);
    QCOMPARE(pixelSize(out.clock()), clockPx);
    QCOMPARE(out.message()->styleSheet(),
             messageStyle.arg(out.settings.messageColor.name()).arg(messagePx));
    QCOMPARE(out.clock()->styleSheet(), bold(out.settings.clockColor, clockPx));
}

void TestOutputWindow::zeroHeightKeepsSizes()
{
    Output out;
    out.show(960, 540);
    out->resize(960, 0);
    out->refreshSettings();
    QCOMPARE(pixelSize(out.timer()), 150);
}

// The largest sizes the settings allow need more height than the screen has.
// The window must stay the size it was given, not grow to fit its text.
void TestOutputWindow::largeTypeKeepsWindowSize()
{
    Output out;
    out.settings.timerFontSize = 550;
    out.settings.clockFontSize = 300;
    out.settings.messageFontSize = 150;
    out.show(1920, 1080);
    out->setMessage(QString(200, QLatin1Char('W')));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(out->size(), QSize(1920, 1080));
    QCOMPARE(pixelSize(out.timer()), 550);
}

void TestOutputWindow::readoutsUseFixedWidthDigits()
{
    Output out;
    out.show(1920, 1080);
    for (QLabel *label : {out.timer(), out.clock()}) {
        const QFont font = label->font();
        QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
        QVERIFY(QFontInfo(font).bold());
        const QFontMetrics metrics(font);
        const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
        for (const QChar c : QStringLiteral("123456789:-"))
            QCOMPARE(metrics.horizontalAdvance(c), advance);
    }
}

void TestOutputWindow::blinkAlternatesWithBackground()
{
    Output out;
    out->onTimerTick(0);
    QCOMPARE(out.timer()->styleSheet(), bold(critical, 150));

    blink(*out);
    QCOMPARE(out.timer()->styleSheet(), bold(background, 150));
    QCOMPARE(out.timer()->text(), QStringLiteral("00:00"));

    blink(*out);
    QCOMPARE(out.timer()->styleSheet(), bold(critical, 150));
}

void TestOutputWindow::darkPhaseTickUpdatesOnlyTheBar()
{
    Output out;
    out->onTimerTick(0);
    blink(*out);
    const QColor later(0x80, 0x00, 0xff);
    out.settings.timerColorCritical = later;

    out->onTimerTick(-1);
    out->onTimerTick(-2);
    QVERIFY(out.timerDark());
    QCOMPARE(out.timer()->text(), QStringLiteral("00:00"));
    QCOMPARE(out.bar()->styleSheet(), barStyle.arg(later.name()));
    QCOMPARE(out.bar()->value(), 0);

    blink(*out);
    QCOMPARE(out.timer()->text(), QStringLiteral("-00:02"));
    QCOMPARE(out.timer()->styleSheet(), bold(later, 150));
}

void TestOutputWindow::blinkEndsLit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");

    QTest::newRow("positive tick") << "tick 5"
                                   << "00:05" << warning;
    QTest::newRow("switch to count-up") << "count up"
                                        << "00:00" << critical;
    QTest::newRow("switch to countdown") << "count down"
                                         << "00:00" << critical;
}

// Whatever ends the blink draws the timer at once, even from a dark phase.
void TestOutputWindow::blinkEndsLit()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QColor, color);

    Output out;
    out->onTimerTick(0);
    blink(*out);
    QVERIFY(out.timerDark());

    if (how == QLatin1String("tick 5"))
        out->onTimerTick(5);
    else
        out->setCountUp(how == QLatin1String("count up"));
    QCOMPARE(out.timer()->text(), text);
    QCOMPARE(out.timer()->styleSheet(), bold(color, 150));
}

// The one real-time check: the blink's 500 ms cadence, and that the blink
// timer runs exactly when it should. Windows that must not blink are set up
// before the reference, so their timers, had they been started, would fire
// before the reference's.
void TestOutputWindow::blinkCadence()
{
    struct Case
    {
        const char *name;
        bool mustBlink;
        std::function<void(Output &)> setup;
    };
    const std::vector<Case> cases{
        {"blink off", false,
         [](Output &o) {
             o.settings.blinkEnabled = false;
             o->onTimerTick(0);
         }},
        {"count-up zero", false,
         [](Output &o) {
             o->setCountUp(true);
             o->onTimerTick(0);
         }},
        {"ended by a positive tick", false,
         [](Output &o) {
             o->onTimerTick(0);
             o->onTimerTick(3);
         }},
        {"ended by setCountUp", false,
         [](Output &o) {
             o->onTimerTick(0);
             o->setCountUp(true);
         }},
        {"setting turned off while blinking", true,
         [](Output &o) {
             o->onTimerTick(0);
             o.settings.blinkEnabled = false;
             o->refreshSettings();
         }},
    };
    std::vector<std::unique_ptr<Output>> outputs;
    for (const Case &c : cases) {
        outputs.push_back(std::make_unique<Output>());
        c.setup(*outputs.back());
    }
    std::vector<bool> wentDark(cases.size(), false);
    const auto sample = [&] {
        for (size_t i = 0; i < cases.size(); ++i)
            wentDark[i] = wentDark[i] || outputs[i]->timerDark();
    };

    Output ref;
    QElapsedTimer clock;
    clock.start();
    ref->onTimerTick(0);
    QTRY_VERIFY((sample(), ref.timerDark()));
    const qint64 dark = clock.elapsed();
    QVERIFY2(dark >= 450, qPrintable(QString::number(dark)));

    ref->onTimerTick(-1);
    QCOMPARE(ref.timer()->text(), QStringLiteral("00:00"));
    QTRY_VERIFY((sample(), !ref.timerDark()));
    const qint64 lit = clock.elapsed() - dark;
    QVERIFY2(lit >= 450, qPrintable(QString::number(lit)));
    QCOMPARE(ref.timer()->text(), QStringLiteral("-00:01"));

    sample();
    for (size_t i = 0; i < cases.size(); ++i)
        QVERIFY2(wentDark[i] == cases[i].mustBlink, cases[i].name);
}

void TestOutputWindow::viewModes_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("timerShown");
    QTest::addColumn<bool>("clockShown");

    QTest::newRow("timer") << 2 << 0 << true << false;
    QTest::newRow("clock") << 2 << 1 << false << true;
    QTest::newRow("both") << 0 << 2 << true << true;
    QTest::newRow("unknown after timer") << 0 << 3 << true << false;
    QTest::newRow("unknown after clock") << 1 << -1 << false << true;
}

void TestOutputWindow::viewModes()
{
    QFETCH(int, before);
    QFETCH(int, mode);
    QFETCH(bool, timerShown);
    QFETCH(bool, clockShown);

    Output out;
    out.show(960, 540);
    out->setViewMode(before);
    out->setViewMode(mode);
    QCOMPARE(out.timer()->isVisible(), timerShown);
    QCOMPARE(out.clock()->isVisible(), clockShown);
}

// The clock label is only written by its own tick and by a refresh outside
// the Timer view; a text of the 24-hour pattern stays until then.
void TestOutputWindow::clockKeepsOldTextUntilItsTick()
{
    static const QRegularExpression twentyFour(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    static const QRegularExpression twelve(QStringLiteral("^\\d\\d:\\d\\d (AM|PM)$"));
    Output out;
    out->setViewMode(OutputWindow::Timer);
    out.settings.clock24hr = false;
    out.settings.clockShowSeconds = false;
    out->refreshSettings();
    tickClock(*out);
    const QString old = out.clock()->text();
    QVERIFY2(twentyFour.match(old).hasMatch(), qPrintable(old));

    out->setViewMode(OutputWindow::Clock);
    QVERIFY(!out.clock()->isHidden());
    QCOMPARE(out.clock()->text(), old);

    tickClock(*out);
    QVERIFY2(twelve.match(out.clock()->text()).hasMatch(), qPrintable(out.clock()->text()));
}

void TestOutputWindow::clockPatterns_data()
{
    QTest::addColumn<bool>("clock24hr");
    QTest::addColumn<bool>("showSeconds");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shape");

    QTest::newRow("24 h, seconds") << true << true << "HH:mm:ss"
                                   << "^\\d\\d:\\d\\d:\\d\\d$";
    QTest::newRow("24 h") << true << false << "HH:mm"
                          << "^\\d\\d:\\d\\d$";
    QTest::newRow("12 h, seconds") << false << true << "hh:mm:ss AP"
                                   << "^(0\\d|1[0-2]):\\d\\d:\\d\\d (AM|PM)$";
    QTest::newRow("12 h") << false << false << "hh:mm AP"
                          << "^(0\\d|1[0-2]):\\d\\d (AM|PM)$";
}

void TestOutputWindow::clockPatterns()
{
    QFETCH(bool, clock24hr);
    QFETCH(bool, showSeconds);
    QFETCH(QString, pattern);
    QFETCH(QString, shape);

    Output out;
    out.settings.clock24hr = clock24hr;
    out.settings.clockShowSeconds = showSeconds;
    out->refreshSettings();
    const QString text = out.clock()->text();
    QVERIFY2(QRegularExpression(shape).match(text).hasMatch(), qPrintable(text));

    const QTime shown = QTime::fromString(text, pattern);
    QVERIFY(shown.isValid());
    const int behind = (shown.secsTo(QTime::currentTime()) + 86400) % 86400;
    QVERIFY2(behind <= (showSeconds ? 2 : 62), qPrintable(text));
}

// The application style sheet gives every QWidget a dark grey, and it may
// arrive while the window is hidden; showing the window again must bring
// back its own colour.
void TestOutputWindow::colourBackground()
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

void TestOutputWindow::unusableImageFallsBackToColour_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("missing file") << "missing.png" << true;
    QTest::newRow("not an image") << "garbage.png" << true;
    QTest::newRow("empty path") << "" << true;
    QTest::newRow("image turned off") << "good.png" << false;
}

void TestOutputWindow::unusableImageFallsBackToColour()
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
void TestOutputWindow::imageIsStretched()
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

void TestOutputWindow::changedImageShowsAtNextRefresh_data()
{
    QTest::addColumn<QSize>("newSize");
    QTest::addColumn<int>("laterBy");

    QTest::newRow("same size, later time") << QSize(8, 8) << 2;
    QTest::newRow("other size, same time") << QSize(16, 16) << 0;
}

void TestOutputWindow::changedImageShowsAtNextRefresh()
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

void TestOutputWindow::closeOnlyHides()
{
    Output out;
    out.show(400, 300);
    const QPointer<OutputWindow> guard(&*out);
    QVERIFY(out->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    QVERIFY(out->isHidden());

    out.show(400, 300);
    QVERIFY(out->isVisible());
}

TESSARIN_TEST_MAIN(TestOutputWindow)
#include "tst_outputwindow.moc"
