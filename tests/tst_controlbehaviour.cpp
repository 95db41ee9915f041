// What the control window does at run time: tick display, zero cue, blink,
// presets, messages, view, output show/hide and the preview.

#include "controlfixture.h"
#include "cueplayer.h"
#include "testsupport.h"
#include "wavfile.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <functional>

class TestControlBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TestSupport::clearStore(); }

    void formatTime_data();
    void formatTime();
    void labelColours_data();
    void labelColours();
    void presetAtIntRangeEnd_data();
    void presetAtIntRangeEnd();
    void cuePlaysOncePerArrival_data();
    void cuePlaysOncePerArrival();
    void cueNotReplayedByRearmAtZero_data();
    void cueNotReplayedByRearmAtZero();
    void silentCue_data();
    void silentCue();
    void testButtonRestartsSound();
    void cueLoadedAhead_data();
    void cueLoadedAhead();
    void soundPathThatBlocks_data();
    void soundPathThatBlocks();
    void transportButtonsAroundAutomaticStop();
    void blinkAtZero();
    void blinkDisabledStaysLit();
    void setTimeAndPresets_data();
    void setTimeAndPresets();
    void addToPreset();
    void reorderSavesNewOrder();
    void soundEnableIsSaved();
    void browseSoundFile_data();
    void browseSoundFile();
    void countDirection();
    void viewButtons_data();
    void viewButtons();
    void messages();
    void toggleButtonFollowsRealVisibility();
    void previewMirrorsOutput();
    void previewShowsCurrentOutput_data();
    void previewShowsCurrentOutput();
    void previewShowsTheLastOfABurst();
    void previewSaysOutputHidden();
    void previewDrawsOnlyWhatIsNew();
    void previewRefreshWaitsAfterAStageChange();
    void previewRedrawsOnlyWhatChanged_data();
    void previewRedrawsOnlyWhatChanged();
    void previewShowsChangeOutputDidNotPaint();
    void closingEndsProgramWithPreviewOpen();

private:
    QTemporaryDir dir;
    QString wav;
};

namespace {

void expire(TimerEngine &engine)
{
    QVERIFY(QMetaObject::invokeMethod(&engine, "onTimeout"));
}

// Counts each start of the cue player (a change into the playing state).
struct PlayCounter
{
    explicit PlayCounter(CuePlayer *player)
        : spy(player, &CuePlayer::playbackStateChanged)
    {}
    int plays()
    {
        QCoreApplication::processEvents();
        int n = 0;
        for (const QList<QVariant> &args : std::as_const(spy))
            n += args.at(0).value<CueSound::State>() == CueSound::State::Playing;
        return n;
    }
    QSignalSpy spy;
};

// Answers the next sound file dialog as the operator would, so no test
// waits: chooses `path`, or cancels when it is empty. The dialog is looked
// for among all windows, not as the active one, and answered again on each
// poll until it is gone: accept() keeps the dialog open while its file list
// is still being read, and whatever has the focus must not matter. After
// two seconds it is cancelled, so a dialog that will not close fails the
// test instead of hanging it.
void answerSoundDialog(QObject *context, const QString &path)
{
    auto *poll = new QTimer(context);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, context, [poll, path, tries] {
        QFileDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                dialog = d;
        }
        if (!dialog)
            return;
        if (++*tries == 1) {
            QObject::connect(dialog, &QDialog::finished, poll, [poll] {
                poll->stop();
                poll->deleteLater();
            });
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Sound File"));
        if (*tries > 200 || path.isEmpty()) {
            dialog->reject();
            return;
        }
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    poll->start(10);
}

bool hasLabel(const ControlFixture &f, const QString &text)
{
    const QList<QLabel *> labels = f.control->findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(),
                       [&](const QLabel *l) { return l->text() == text; });
}

#ifdef Q_OS_UNIX
// Watches a named pipe from a thread of its own: whoever opens it for reading
// blocks until a writer comes, so the watch opens the write end as soon as
// that is possible. This frees a reader stuck in open() and tells the test
// that somebody opened the pipe.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &path)
        : path(QFile::encodeName(path))
        , thread([this] { run(); })
    {}
    ~PipeWatch()
    {
        stop = true;
        thread.join();
    }
    Q_DISABLE_COPY_MOVE(PipeWatch)

    bool opened() const { return wasOpened; }

private:
    void run()
    {
        while (!stop) {
            // Without a reader this fails at once (ENXIO) and blocks nobody.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                wasOpened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const QByteArray path;
    std::atomic<bool> stop{false};
    std::atomic<bool> wasOpened{false};
    std::thread thread;
};
#endif

// Runs one expiry of a timer's handler without waiting for it.
void fire(QTimer *timer)
{
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

// The control window's own 500 ms timers: the preview's refresh and the
// big label's blink.
QTimer *previewRefresh(const ControlFixture &f)
{
    return f.control->findChild<QTimer *>(QStringLiteral("previewRefresh"));
}

QTimer *blinkTimer(const ControlFixture &f)
{
    return f.control->findChild<QTimer *>(QStringLiteral("blinkTimer"));
}

void blinkStep(const ControlFixture &f)
{
    fire(blinkTimer(f));
}

QString previewColour(const ControlFixture &f)
{
    const QString sheet = f.named<QLabel>("timerPreview")->styleSheet();
    return sheet.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 1);
}

// Mean difference per channel of two pictures of the same size, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

QLabel *outputLabelWithText(const OutputWindow &output, const QString &text)
{
    const QList<QLabel *> labels = output.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The operator's preview window, or null while none exists.
QWidget *previewWindow()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->windowTitle() == QLatin1String("Output Preview"))
            return w;
    }
    return nullptr;
}

// Shows the output at `size`, waits for it to be on screen and opens the
// preview: the preview window, or null if it did not open.
QWidget *openPreview(ControlFixture &f, const QSize &size)
{
    f.output->resize(size);
    f.output->show();
    if (!QTest::qWaitForWindowExposed(f.output.get()))
        return nullptr;
    QTest::mouseClick(f.button(QStringLiteral("Preview")), Qt::LeftButton);
    return previewWindow();
}

// The picture in the preview window `window`.
QImage previewImage(const QWidget *window)
{
    return window->findChild<QLabel *>()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// The output as the preview draws it with no picture to start from: whole,
// in one go.
QImage wholePicture(const QWidget *window, QTimer *refresh)
{
    window->findChild<QLabel *>()->setPixmap(QPixmap());
    fire(refresh);
    return previewImage(window);
}

// Pixels of two pictures of the same size that differ by more than
// `tolerance` in a channel.
int pixelsOff(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return std::numeric_limits<int>::max();
    int off = 0;
    for (int row = 0; row < a.height(); ++row) {
        for (int col = 0; col < a.width(); ++col) {
            const QRgb p = a.pixel(col, row);
            const QRgb q = b.pixel(col, row);
            off += std::abs(qRed(p) - qRed(q)) > tolerance ||
                   std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                   std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    }
    return off;
}

// The area of a region, in pixels.
qint64 area(const QRegion &region)
{
    qint64 sum = 0;
    for (const QRect &r : region)
        sum += qint64(r.width()) * r.height();
    return sum;
}

// Collects the regions a widget paints.
struct PaintSpy : QObject
{
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

QSpinBox *spin(const ControlFixture &f, const char *suffix)
{
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    for (QSpinBox *s : spins) {
        if (s->suffix() == QLatin1String(suffix))
            return s;
    }
    return nullptr;
}

} // namespace

void TestControlBehaviour::initTestCase()
{
    QVERIFY(dir.isValid());
    wav = dir.filePath(QStringLiteral("cue.wav"));
    QVERIFY(TestSupport::writeWav(wav));
}

void TestControlBehaviour::formatTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "00:00";
    QTest::newRow("two minutes five") << 125 << "02:05";
    QTest::newRow("an hour") << 3600 << "60:00";
    QTest::newRow("largest preset") << 59940 << "999:00";
    QTest::newRow("overtime") << -5 << "-00:05";
    QTest::newRow("overtime past a minute") << -75 << "-01:15";
}

void TestControlBehaviour::formatTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);

    ControlFixture f;
    f.engine.setDuration(seconds);
    QCOMPARE(f.named<QLabel>("timerPreview")->text(), text);
}

void TestControlBehaviour::labelColours_data()
{
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("colour");

    const QString normal = "#00cc00", warning = "#ff8800", critical = "#ff2200";
    QTest::newRow("above threshold") << false << 61 << normal;
    QTest::newRow("at threshold") << false << 60 << warning;
    QTest::newRow("last second") << false << 1 << warning;
    QTest::newRow("zero") << false << 0 << critical;
    QTest::newRow("overtime") << false << -1 << critical;
    QTest::newRow("count-up at zero") << true << 0 << normal;
    QTest::newRow("count-up low") << true << 30 << normal;
}

void TestControlBehaviour::labelColours()
{
    QFETCH(bool, countUp);
    QFETCH(int, seconds);
    QFETCH(QString, colour);

    ControlFixture f([](AppSettings &s) { s.blinkEnabled = false; });
    f.engine.setCountUp(countUp);
    f.engine.setDuration(seconds);
    QCOMPARE(previewColour(f), colour);
    QCOMPARE(f.named<QLabel>("timerPreview")->styleSheet(),
             QStringLiteral("color:%1;font-size:48px;font-weight:bold;font-family:monospace;"
                            "padding:4px 16px;")
                 .arg(colour));
}

void TestControlBehaviour::presetAtIntRangeEnd_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");

    QTest::newRow("overtime from the int minimum")
        << std::numeric_limits<int>::min() << false << "-35791394:08"
        << "#ff2200";
    QTest::newRow("count-up from the int maximum")
        << std::numeric_limits<int>::max() << true << "35791394:07"
        << "#00cc00";
}

// A stored preset at an end of the int range, clicked and started: the
// time stays there in both windows rather than wrapping round.
void TestControlBehaviour::presetAtIntRangeEnd()
{
    QFETCH(int, preset);
    QFETCH(bool, countUp);
    QFETCH(QString, text);
    QFETCH(QString, colour);

    ControlFixture f([&](AppSettings &s) {
        s.presets = {preset};
        s.blinkEnabled = false;
    });
    connect(&f.engine, &TimerEngine::tick, f.output.get(), &OutputWindow::onTimerTick);
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    if (countUp)
        QTest::mouseClick(f.button(QStringLiteral("\u25B2  Count Up")), Qt::LeftButton);
    auto *list = f.named<QListWidget>("presetList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(f.named<QPushButton>("startBtn"), Qt::LeftButton);
    expire(f.engine);
    expire(f.engine);

    QCOMPARE(f.engine.remaining(), preset);
    QCOMPARE(f.named<QLabel>("timerPreview")->text(), text);
    QCOMPARE(previewColour(f), colour);
    QVERIFY(outputLabelWithText(*f.output, text));
}

void TestControlBehaviour::cuePlaysOncePerArrival_data()
{
    QTest::addColumn<QString>("rearm");
    QTest::addColumn<int>("plays");

    QTest::newRow("not re-armed") << "none" << 1;
    QTest::newRow("pause") << "pause" << 2;
    QTest::newRow("reset") << "reset" << 2;
    QTest::newRow("set") << "set" << 2;
    QTest::newRow("preset click") << "click" << 2;
    QTest::newRow("onPreset") << "onPreset" << 2;
}

// A countdown with overtime passes zero: the cue plays once, not again in
// overtime or on blink redraws, and once more after a re-arm.
void TestControlBehaviour::cuePlaysOncePerArrival()
{
    QFETCH(QString, rearm);
    QFETCH(int, plays);

    ControlFixture f([&](AppSettings &s) {
        s.soundEnabled = true;
        s.soundFilePath = wav;
        s.presets = {1, 300};
        s.defaultDuration = 1;
    });
    PlayCounter counter(f.control->findChild<CuePlayer *>());
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));

    f.engine.start();
    expire(f.engine); // 0
    expire(f.engine); // -1
    blinkStep(f);
    blinkStep(f);
    QCOMPARE(counter.plays(), 1);

    if (rearm == QLatin1String("pause")) {
        f.engine.pause();
    } else if (rearm == QLatin1String("reset")) {
        f.engine.reset();
    } else if (rearm == QLatin1String("set")) {
        spin(f, " min")->setValue(0);
        spin(f, " sec")->setValue(1);
        QTest::mouseClick(f.button(QStringLiteral("Set")), Qt::LeftButton);
    } else if (rearm == QLatin1String("click")) {
        auto *list = f.named<QListWidget>("presetList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
    } else if (rearm == QLatin1String("onPreset")) {
        QVERIFY(f.invoke("onPreset", Q_ARG(int, 1)));
    }
    // Back to one second without touching the engine's state, then to zero.
    f.engine.addSeconds(1 - f.engine.remaining());
    f.engine.start();
    expire(f.engine);
    QCOMPARE(f.engine.remaining(), 0);
    QCOMPARE(counter.plays(), plays);
}

void TestControlBehaviour::cueNotReplayedByRearmAtZero_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("engine stops at zero") << "stop";
    QTest::newRow("set with zero") << "set";
    QTest::newRow("pause at zero") << "pause";
}

// Re-arming while the value stands at zero must not let a blink redraw play
// the cue a second time a moment later.
void TestControlBehaviour::cueNotReplayedByRearmAtZero()
{
    QFETCH(QString, how);

    ControlFixture f([&](AppSettings &s) {
        s.soundEnabled = true;
        s.soundFilePath = wav;
        s.overtimeEnabled = how != QLatin1String("stop");
        s.defaultDuration = 1;
    });
    PlayCounter counter(f.control->findChild<CuePlayer *>());

    if (how == QLatin1String("set")) {
        spin(f, " min")->setValue(0);
        spin(f, " sec")->setValue(0);
        QTest::mouseClick(f.button(QStringLiteral("Set")), Qt::LeftButton);
    } else {
        f.engine.start();
        expire(f.engine);
        if (how == QLatin1String("pause"))
            f.engine.pause();
    }
    QVERIFY(!f.engine.isRunning());
    for (int i = 0; i < 4; ++i)
        blinkStep(f);
    QCOMPARE(counter.plays(), 1);
}

void TestControlBehaviour::silentCue_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("plays");

    QTest::newRow("disabled") << false << "cue.wav" << 0;
    QTest::newRow("no file") << true << "" << 0;
    QTest::newRow("missing file") << true << "missing.wav" << -1;
    QTest::newRow("not audio") << true << "notes.wav" << -1;
}

// A disabled cue or no file passes zero in silence; a bad file makes the
// player try and stay quiet, and nothing is shown or crashes.
void TestControlBehaviour::silentCue()
{
    QFETCH(bool, enabled);
    QFETCH(QString, file);
    QFETCH(int, plays);

    const QString notes = dir.filePath(QStringLiteral("notes.wav"));
    QFile junk(notes);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a sound");
    junk.close();

    ControlFixture f([&](AppSettings &s) {
        s.soundEnabled = enabled;
        s.soundFilePath = file.isEmpty() ? QString() : dir.filePath(file);
        s.defaultDuration = 1;
    });
    auto *player = f.control->findChild<CuePlayer *>();
    PlayCounter counter(player);
    f.engine.start();
    expire(f.engine);
    expire(f.engine);
    QTest::qWait(100);
    if (plays >= 0)
        QCOMPARE(counter.plays(), plays);
    QVERIFY(!QApplication::activeModalWidget());
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
                         [](QWidget *w) { return qobject_cast<QMessageBox *>(w); }));
}

void TestControlBehaviour::testButtonRestartsSound()
{
    ControlFixture f([&](AppSettings &s) { s.soundFilePath = wav; });
    PlayCounter counter(f.control->findChild<CuePlayer *>());
    QPushButton *test = f.button(QStringLiteral("Test"));
    QTest::mouseClick(test, Qt::LeftButton);
    QTest::mouseClick(test, Qt::LeftButton);
    // The cue is off, yet the test plays, from the start each time.
    QCOMPARE(counter.plays(), 2);

    ControlFixture none;
    PlayCounter silent(none.control->findChild<CuePlayer *>());
    QTest::mouseClick(none.button(QStringLiteral("Test")), Qt::LeftButton);
    QCOMPARE(silent.plays(), 0);
}

void TestControlBehaviour::cueLoadedAhead_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("armed, 5 s before zero") << true << false << 5 << true;
    QTest::newRow("armed, 6 s before zero") << true << false << 6 << false;
    QTest::newRow("cue off") << false << false << 5 << false;
    QTest::newRow("counting up") << true << true << 5 << false;
}

// An armed countdown opens the audio device and loads the file a few seconds
// before zero, so the cue is not late; until then, and with the cue off,
// there is no media player at all.
void TestControlBehaviour::cueLoadedAhead()
{
    QFETCH(bool, enabled);
    QFETCH(bool, countUp);
    QFETCH(int, remaining);
    QFETCH(bool, loaded);

    ControlFixture f([&](AppSettings &s) {
        s.soundEnabled = enabled;
        s.soundFilePath = wav;
        s.defaultDuration = countUp ? 0 : remaining + 1;
    });
    f.engine.setCountUp(countUp);
    f.engine.start();
    for (int i = 0; i < (countUp ? remaining : 1); ++i)
        expire(f.engine);
    QCOMPARE(f.engine.remaining(), remaining);

    const QUrl held = f.control->findChild<CuePlayer *>()->loadedSource();
    QCOMPARE(!held.isEmpty(), loaded);
    if (loaded)
        QCOMPARE(held, QUrl::fromLocalFile(wav));
}

void TestControlBehaviour::soundPathThatBlocks_data()
{
    QTest::addColumn<bool>("browse");

    QTest::newRow("stored at start") << false;
    QTest::newRow("chosen with Browse") << true;
}

// A named pipe as the sound file: opening it would block until somebody
// writes, so the program must never open it, neither at start nor after
// Browse…, neither for the cue at zero nor for the test button. It stays
// silent as a missing file does and keeps the path the operator chose.
void TestControlBehaviour::soundPathThatBlocks()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, browse);

    const QString pipe = dir.filePath(QStringLiteral("pipe.wav"));
    QFile::remove(pipe);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const PipeWatch watch(pipe);

    ControlFixture f([&](AppSettings &s) {
        s.soundEnabled = true;
        s.soundFilePath = browse ? QString() : pipe;
        s.defaultDuration = 3;
    });
    if (browse) {
        answerSoundDialog(this, pipe);
        QTest::mouseClick(f.button(QStringLiteral("Browse\u2026")), Qt::LeftButton);
    }
    PlayCounter counter(f.control->findChild<CuePlayer *>());
    QTest::mouseClick(f.button(QStringLiteral("Test")), Qt::LeftButton);
    f.engine.start();
    for (int i = 0; i < 3; ++i)
        expire(f.engine); // 2 and 1 load the cue ahead, 0 plays it
    QTest::qWait(200);

    QVERIFY2(!watch.opened(), "the sound cue opened a named pipe");
    QCOMPARE(counter.plays(), 0);
    QVERIFY(hasLabel(f, QStringLiteral("pipe.wav")));
    QCOMPARE(f.settings.soundFilePath, pipe);
#else
    QSKIP("named pipes are a Unix matter");
#endif
}

void TestControlBehaviour::transportButtonsAroundAutomaticStop()
{
    ControlFixture f([](AppSettings &s) {
        s.overtimeEnabled = false;
        s.defaultDuration = 1;
    });
    auto *start = f.named<QPushButton>("startBtn");
    auto *pause = f.named<QPushButton>("pauseBtn");

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!start->isEnabled());
    QVERIFY(pause->isEnabled());

    expire(f.engine);
    QVERIFY(!f.engine.isRunning());
    QVERIFY(start->isEnabled());
    QVERIFY(!pause->isEnabled());
    QCOMPARE(f.named<QLabel>("timerPreview")->text(), QStringLiteral("00:00"));
    QCOMPARE(previewColour(f), QStringLiteral("#ff2200"));
}

void TestControlBehaviour::blinkAtZero()
{
    ControlFixture f([](AppSettings &s) {
        s.overtimeEnabled = false;
        s.defaultDuration = 1;
    });
    auto *timer = f.named<QLabel>("timerPreview");
    f.engine.start();
    expire(f.engine);

    // Dark phase: the text stays but turns transparent, keeping its place.
    blinkStep(f);
    QCOMPARE(previewColour(f), QStringLiteral("transparent"));
    QCOMPARE(timer->text(), QStringLiteral("00:00"));
    // Lit again, in the critical colour; the engine has long stopped.
    blinkStep(f);
    QCOMPARE(previewColour(f), QStringLiteral("#ff2200"));

    // A positive value ends the blink with the label lit.
    blinkStep(f);
    f.engine.reset();
    QCOMPARE(timer->text(), QStringLiteral("00:01"));
    QCOMPARE(previewColour(f), QStringLiteral("#ff8800"));
    QVERIFY(!blinkTimer(f)->isActive());
    f.engine.addSeconds(100);
    QCOMPARE(timer->text(), QStringLiteral("01:41"));

    // A tick in count-up mode ends it too.
    f.engine.setDuration(0);
    blinkStep(f);
    QCOMPARE(previewColour(f), QStringLiteral("transparent"));
    QTest::mouseClick(f.button(QStringLiteral("\u25B2  Count Up")), Qt::LeftButton);
    f.engine.start();
    expire(f.engine);
    QCOMPARE(timer->text(), QStringLiteral("00:01"));
    QCOMPARE(previewColour(f), QStringLiteral("#00cc00"));
}

void TestControlBehaviour::blinkDisabledStaysLit()
{
    ControlFixture f([](AppSettings &s) {
        s.blinkEnabled = false;
        s.defaultDuration = 1;
    });
    f.engine.start();
    expire(f.engine);
    expire(f.engine);
    QCOMPARE(f.named<QLabel>("timerPreview")->text(), QStringLiteral("-00:01"));
    QCOMPARE(previewColour(f), QStringLiteral("#ff2200"));
    // Real time: nothing drives a dark phase.
    QTest::qWait(600);
    QCOMPARE(previewColour(f), QStringLiteral("#ff2200"));
}

void TestControlBehaviour::setTimeAndPresets_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("seconds");

    QTest::newRow("set 2:05") << "set" << 125;
    QTest::newRow("preset 1:30") << "click" << 90;
    QTest::newRow("onPreset 10:05") << "onPreset" << 605;
}

void TestControlBehaviour::setTimeAndPresets()
{
    QFETCH(QString, how);
    QFETCH(int, seconds);

    ControlFixture f([](AppSettings &s) { s.presets = {90, 300}; });
    connect(&f.engine, &TimerEngine::tick, f.output.get(), &OutputWindow::onTimerTick);
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    f.engine.start();
    QSignalSpy states(&f.engine, &TimerEngine::stateChanged);

    if (how == QLatin1String("set")) {
        spin(f, " min")->setValue(2);
        spin(f, " sec")->setValue(5);
        QTest::mouseClick(f.button(QStringLiteral("Set")), Qt::LeftButton);
    } else if (how == QLatin1String("click")) {
        auto *list = f.named<QListWidget>("presetList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
    } else {
        QVERIFY(f.invoke("onPreset", Q_ARG(int, seconds)));
    }

    QCOMPARE(f.engine.remaining(), seconds);
    QVERIFY(!f.engine.isRunning());
    QCOMPARE(states.size(), 1);
    QCOMPARE(spin(f, " min")->value(), seconds / 60);
    QCOMPARE(spin(f, " sec")->value(), seconds % 60);
    QCOMPARE(f.named<QLabel>("timerPreview")->text(),
             QStringLiteral("%1:%2")
                 .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                 .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    // The output's bar takes the new duration as its full length.
    f.engine.addSeconds(-seconds / 2);
    const auto *bar = f.output->findChild<QProgressBar *>();
    QVERIFY(bar);
    QVERIFY(qAbs(bar->value() - 500) <= 10);
}

void TestControlBehaviour::addToPreset()
{
    ControlFixture f;
    auto *list = f.named<QListWidget>("presetList");
    QPushButton *add = f.button(QStringLiteral("Add to Preset"));

    spin(f, " min")->setValue(1);
    spin(f, " sec")->setValue(30);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(4)->text(), QStringLiteral("1:30"));
    QCOMPARE(f.settings.presets, QList<int>({300, 600, 900, 1800, 90}));
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().value("presets/size").toInt(), 5);
    QCOMPARE(TestSupport::store().value("presets/5/val").toInt(), 90);
    QCOMPARE(f.engine.remaining(), 300);

    // The same value again, or zero, changes nothing.
    QTest::mouseClick(add, Qt::LeftButton);
    spin(f, " min")->setValue(0);
    spin(f, " sec")->setValue(0);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(list->count(), 5);
    QCOMPARE(f.settings.presets.size(), 5);
}

void TestControlBehaviour::reorderSavesNewOrder()
{
    ControlFixture f;
    auto *list = f.named<QListWidget>("presetList");
    // What a drag inside the strip does to the model.
    QVERIFY(list->model()->moveRow(QModelIndex(), 3, QModelIndex(), 0));
    QCOMPARE(list->item(0)->text(), QStringLiteral("30 min"));
    QCOMPARE(f.settings.presets, QList<int>({1800, 300, 600, 900}));

    AppSettings reread;
    reread.load();
    QCOMPARE(reread.presets, QList<int>({1800, 300, 600, 900}));
}

void TestControlBehaviour::soundEnableIsSaved()
{
    ControlFixture f;
    auto *box = f.control->findChild<QCheckBox *>();
    box->click();
    QVERIFY(f.settings.soundEnabled);
    AppSettings reread;
    reread.load();
    QVERIFY(reread.soundEnabled);
}

void TestControlBehaviour::browseSoundFile_data()
{
    QTest::addColumn<bool>("choose");

    QTest::newRow("file chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestControlBehaviour::browseSoundFile()
{
    QFETCH(bool, choose);

    ControlFixture f;
    const CuePlayer *player = f.control->findChild<CuePlayer *>();
    answerSoundDialog(this, choose ? wav : QString());
    QTest::mouseClick(f.button(QStringLiteral("Browse\u2026")), Qt::LeftButton);

    const QString shown = choose ? QStringLiteral("cue.wav") : QStringLiteral("No file selected");
    QVERIFY(hasLabel(f, shown));
    QCOMPARE(player->source(), choose ? QUrl::fromLocalFile(wav) : QUrl());
    AppSettings reread;
    reread.load();
    QCOMPARE(reread.soundFilePath, choose ? wav : QString());
    // Choosing a file neither enables nor re-arms the cue.
    QVERIFY(!f.settings.soundEnabled);
}

void TestControlBehaviour::countDirection()
{
    ControlFixture f;
    QPushButton *down = f.button(QStringLiteral("\u25BC  Countdown"));
    QPushButton *up = f.button(QStringLiteral("\u25B2  Count Up"));

    QTest::mouseClick(up, Qt::LeftButton);
    QVERIFY(f.engine.isCountUp());
    QVERIFY(up->isChecked());
    QVERIFY(!down->isChecked());
    // A second click on the checked button keeps it checked.
    QTest::mouseClick(up, Qt::LeftButton);
    QVERIFY(up->isChecked());

    QTest::mouseClick(down, Qt::LeftButton);
    QVERIFY(!f.engine.isCountUp());
    QVERIFY(down->isChecked());
    QVERIFY(!up->isChecked());

    // The slot changes direction but leaves the buttons alone.
    QVERIFY(f.invoke("onCountModeChanged", Q_ARG(bool, true)));
    QVERIFY(f.engine.isCountUp());
    QVERIFY(down->isChecked());
}

void TestControlBehaviour::viewButtons_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("timerShown");
    QTest::addColumn<bool>("clockShown");

    QTest::newRow("timer") << 0 << "\u23F1  Timer" << true << false;
    QTest::newRow("clock") << 1 << "\U0001F550  Clock" << false << true;
    QTest::newRow("both") << 2 << "\u229E  Both" << true << true;
    QTest::newRow("out of range") << 5 << "" << false << true;
}

void TestControlBehaviour::viewButtons()
{
    QFETCH(int, view);
    QFETCH(QString, checked);
    QFETCH(bool, timerShown);
    QFETCH(bool, clockShown);

    ControlFixture f;
    f.output->show();
    const QStringList texts{"\u23F1  Timer", "\U0001F550  Clock", "\u229E  Both"};
    // Start from the clock view, so that an out-of-range value shows it kept.
    QTest::mouseClick(f.button(texts.at(1)), Qt::LeftButton);
    QVERIFY(f.invoke("onViewChanged", Q_ARG(int, view)));
    for (const QString &text : texts)
        QCOMPARE(f.button(text)->isChecked(), text == checked);

    QLabel *timer = outputLabelWithText(*f.output, QStringLiteral("05:00"));
    QVERIFY(timer);
    QCOMPARE(timer->isVisible(), timerShown);
    const QList<QLabel *> labels = f.output->findChildren<QLabel *>();
    const bool clockVisible = std::any_of(labels.cbegin(), labels.cend(), [](QLabel *l) {
        return l->text().count(QLatin1Char(':')) >= 1 && l->text() != QLatin1String("05:00") &&
               l->isVisible();
    });
    QCOMPARE(clockVisible, clockShown);

    if (view <= 2) {
        QTest::mouseClick(f.button(texts.at(view)), Qt::LeftButton);
        for (const QString &text : texts)
            QCOMPARE(f.button(text)->isChecked(), text == checked);
    }
}

void TestControlBehaviour::messages()
{
    ControlFixture f;
    auto *edit = f.control->findChild<QLineEdit *>();
    edit->setText(QStringLiteral("  Hello  "));
    QTest::mouseClick(f.button(QStringLiteral("Push")), Qt::LeftButton);
    // The stage lays its message out when the event loop turns.
    QCoreApplication::processEvents();
    QVERIFY(outputLabelWithText(*f.output, QStringLiteral("Hello")));
    QCOMPARE(edit->text(), QStringLiteral("  Hello  "));

    // Blanks are not sent; Return pushes like the button.
    edit->setText(QStringLiteral("   "));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(outputLabelWithText(*f.output, QStringLiteral("Hello")));
    edit->setText(QStringLiteral("Wrap up"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(outputLabelWithText(*f.output, QStringLiteral("Wrap up")));

    QTest::mouseClick(f.button(QStringLiteral("Clear")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!outputLabelWithText(*f.output, QStringLiteral("Wrap up")));
    QVERIFY(edit->text().isEmpty());
}

void TestControlBehaviour::toggleButtonFollowsRealVisibility()
{
    ControlFixture f;
    auto *toggle = f.named<QPushButton>("outputToggleBtn");
    const QString show = QStringLiteral("\u25B6  Show Output Window");
    const QString hide = QStringLiteral("\u25A0  Hide Output Window");

    f.output->show();
    QCOMPARE(toggle->text(), hide);
    // The window system closing the window: it only hides.
    f.output->close();
    QVERIFY(!f.output->isVisible());
    QCOMPARE(toggle->text(), show);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(f.output->isVisible());
    QCOMPARE(toggle->text(), hide);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!f.output->isVisible());
    QCOMPARE(toggle->text(), show);
}

void TestControlBehaviour::previewMirrorsOutput()
{
    ControlFixture f;
    QPushButton *preview = f.button(QStringLiteral("Preview"));
    // Nothing to preview while the output is hidden.
    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY(!previewWindow());

    f.output->resize(1280, 720);
    f.output->show();
    QTest::mouseClick(preview, Qt::LeftButton);
    QWidget *window = previewWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window->size(), QSize(640, 360));

    fire(previewRefresh(f));
    auto *label = window->findChild<QLabel *>();
    const QPixmap shot = label->pixmap();
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.size(), QSize(640, 360));

    // The button toggles the preview.
    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY(!window->isVisible());
}

void TestControlBehaviour::previewShowsCurrentOutput_data()
{
    QTest::addColumn<QSize>("outputSize");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QSize>("pictureSize");

    QTest::newRow("colour, 16:9") << QSize(1280, 720) << false << QSize(640, 360);
    QTest::newRow("photo, 16:10") << QSize(800, 500) << true << QSize(576, 360);
}

// Each refresh shows the output as it is now, looking as a snapshot of the
// whole window scaled down smoothly would.
void TestControlBehaviour::previewShowsCurrentOutput()
{
    QFETCH(QSize, outputSize);
    QFETCH(bool, withImage);
    QFETCH(QSize, pictureSize);

    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1000, 0x80));
    }
    QVERIFY(image.save(photo, "JPEG", 90));
    ControlFixture f([&](AppSettings &s) {
        s.bgImageEnabled = withImage;
        s.bgImagePath = photo;
    });
    QWidget *window = openPreview(f, outputSize);
    QVERIFY(window);
    auto *label = window->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->size(), QSize(640, 360));

    QImage before;
    for (const int seconds : {300, 42}) {
        f.output->onTimerTick(seconds);
        fire(previewRefresh(f));
        const QImage shown = label->pixmap().toImage();
        QCOMPARE(shown.size(), pictureSize);
        const QImage expected =
            f.output->grab()
                .scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .toImage();
        QVERIFY2(meanDifference(shown, expected) < 1.5,
                 qPrintable(QStringLiteral("at %1 s").arg(seconds)));
        if (!before.isNull())
            QVERIFY(meanDifference(shown, before) > 0.1);
        before = shown;
    }
}

// Messages pushed faster than the stage draws: a preview drawn in the same
// turn of the event loop shows the last of them, as the stage does, laid
// out once.
void TestControlBehaviour::previewShowsTheLastOfABurst()
{
    ControlFixture f([](AppSettings &s) { s.messageFontSize = 150; });
    QWidget *window = openPreview(f, QSize(1280, 720));
    QVERIFY(window);
    auto *label = window->findChild<QLabel *>();
    QTimer *refresh = previewRefresh(f);
    fire(refresh);
    const QImage empty = previewImage(window);
    const int layouts = f.output->messageLayouts();
    for (int i = 0; i < 99; ++i)
        f.output->setMessage(QStringLiteral("Push %1").arg(i));
    const QString last = QStringLiteral("Wrap up now please, the next speaker is waiting");
    f.output->setMessage(last);
    fire(refresh);
    QCOMPARE(f.output->messageLayouts(), layouts + 1);
    const auto *message = f.output->findChild<QLabel *>(QStringLiteral("outputMessageLabel"));
    QCOMPARE(message->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), last);
    const QImage shown = previewImage(window);
    const QImage expected =
        f.output->grab()
            .scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .toImage();
    QVERIFY2(meanDifference(shown, expected) < 1.5,
             qPrintable(QString::number(meanDifference(shown, expected))));
    // The comparison can tell: the message is a good part of the picture.
    QVERIFY2(meanDifference(empty, expected) > 3,
             qPrintable(QString::number(meanDifference(empty, expected))));
}

// A refresh with nothing new on the output keeps its picture; any change
// of what the output shows, in the same event-loop turn, brings a new one.
void TestControlBehaviour::previewDrawsOnlyWhatIsNew()
{
    ControlFixture f;
    QWidget *window = openPreview(f, QSize(1280, 720));
    QVERIFY(window);
    auto *label = window->findChild<QLabel *>();
    QVERIFY(label);
    QTimer *refresh = previewRefresh(f);
    fire(refresh);
    const qint64 first = label->pixmap().cacheKey();
    fire(refresh);
    QCOMPARE(label->pixmap().cacheKey(), first);

    const std::function<void()> changes[] = {
        [&] { f.output->onTimerTick(42); },
        [&] { f.output->setMessage(QStringLiteral("Hello")); },
        [&] { f.output->clearMessage(); },
        [&] { f.output->setViewMode(OutputWindow::Timer); },
        [&] { f.output->resize(1280, 800); },
    };
    qint64 before = first;
    for (const auto &change : changes) {
        change();
        fire(refresh);
        QVERIFY(label->pixmap().cacheKey() != before);
        before = label->pixmap().cacheKey();
    }
}

// The refresh timer is a floor under the stage's own changes: a refresh
// they bring sets it back a whole interval, so a running show does not
// wake the program for it between its ticks.
void TestControlBehaviour::previewRefreshWaitsAfterAStageChange()
{
    ControlFixture f;
    QVERIFY(openPreview(f, QSize(1280, 720)));
    QTimer *refresh = previewRefresh(f);
    QVERIFY(refresh->isActive());
    // A long interval, so that the time the test itself takes cannot blur
    // the difference between a timer set back and one left alone.
    // Precise, so that Qt's rounding of a coarse timer's expiry cannot either.
    refresh->setTimerType(Qt::PreciseTimer);
    refresh->setInterval(3600 * 1000);
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < 20)
        QCoreApplication::processEvents();
    const int before = refresh->remainingTime();
    f.output->onTimerTick(42);
    QCoreApplication::processEvents();
    QVERIFY2(refresh->remainingTime() > before, qPrintable(QString::number(before)));
}

void TestControlBehaviour::previewRedrawsOnlyWhatChanged_data()
{
    QTest::addColumn<QSize>("outputSize");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QString>("change");
    // A tick or the clock repaints a line of the output; a message or a
    // view may move everything.
    QTest::addColumn<bool>("partOnly");

    // Half size, a scale whose pixel edges fall between the output's, and
    // a picture narrower than the label, centred in it.
    for (const QSize size : {QSize(1280, 720), QSize(1366, 768), QSize(1280, 800)}) {
        for (const bool image : {false, true}) {
            const char *background = image ? "photo" : "colour";
            for (const char *change : {"ticks", "clock", "message", "view"})
                QTest::addRow("%dx%d, %s, %s", size.width(), size.height(), background, change)
                    << size << image << QString::fromLatin1(change)
                    << (qstrcmp(change, "ticks") == 0 || qstrcmp(change, "clock") == 0);
        }
    }
}

// The preview draws again only what the output painted, and each picture
// still looks exactly as a whole drawing of the output would: the pixels
// around the redrawn parts join up with the ones kept. The preview label
// repaints only the part of its picture that changed.
void TestControlBehaviour::previewRedrawsOnlyWhatChanged()
{
    QFETCH(QSize, outputSize);
    QFETCH(bool, withImage);
    QFETCH(QString, change);
    QFETCH(bool, partOnly);

    const QString photo = dir.filePath(QStringLiteral("stripes.png"));
    QImage image(1600, 900, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) / 3) % 256));
    }
    QVERIFY(image.save(photo));
    ControlFixture f([&](AppSettings &s) {
        s.bgImageEnabled = withImage;
        s.bgImagePath = photo;
        s.bgColor = QColor(0x20, 0x30, 0x60);
    });
    QWidget *window = openPreview(f, outputSize);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *label = window->findChild<QLabel *>();
    QTimer *refresh = previewRefresh(f);
    fire(refresh);
    QCoreApplication::processEvents();
    PaintSpy labelPaints(label);

    const std::function<void(int)> steps[] = {
        [&](int i) { f.output->onTimerTick(299 - 7 * i); },
        [&](int i) {
            // A new pattern gives the clock new text at once.
            f.settings.clock24hr = i % 2;
            QVERIFY(QMetaObject::invokeMethod(f.output.get(), "tickClock"));
        },
        [&](int i) {
            if (i % 2)
                f.output->clearMessage();
            else
                f.output->setMessage(QStringLiteral("Speaker %1: wrap up").arg(i));
        },
        [&](int i) { f.output->setViewMode((i + 1) % 3); },
    };
    const QStringList changes{QStringLiteral("ticks"), QStringLiteral("clock"),
                              QStringLiteral("message"), QStringLiteral("view")};
    const auto &step = steps[changes.indexOf(change)];
    for (int i = 0; i < 4; ++i) {
        step(i);
        fire(refresh);
        QCoreApplication::processEvents();
    }
    QVERIFY(!labelPaints.painted.isEmpty());
    if (partOnly) {
        QVERIFY2(
            area(labelPaints.painted) < qint64(label->width()) * label->height() / 2,
            qPrintable(QStringLiteral("label repainted %1 pixels").arg(area(labelPaints.painted))));
    }

    const QImage shown = previewImage(window);
    // What the window shows on the screen is the picture: the label's
    // repaints covered all that changed in it.
    const QPoint corner = label->mapTo(window, QPoint((label->width() - shown.width()) / 2,
                                                      (label->height() - shown.height()) / 2));
    const QImage onScreen = window->screen()
                                ->grabWindow(window->winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32)
                                .copy(QRect(corner, shown.size()));
    QCOMPARE(pixelsOff(onScreen, shown, 0), 0);
    const QImage whole = wholePicture(window, refresh);
    QCOMPARE(shown.size(), outputSize.scaled(label->size(), Qt::KeepAspectRatio));
    // Measured: not one channel of one pixel differs, on either background
    // at any of the scales; a seam or a stale edge would.
    QCOMPARE(pixelsOff(shown, whole, 0), 0);
}

// A change the output did not paint (its updates are off, as when it is
// not on screen) still reaches the preview.
void TestControlBehaviour::previewShowsChangeOutputDidNotPaint()
{
    ControlFixture f;
    QWidget *window = openPreview(f, QSize(1280, 720));
    QVERIFY(window);
    QTimer *refresh = previewRefresh(f);
    fire(refresh);
    const QImage before = previewImage(window);

    f.output->setUpdatesEnabled(false);
    f.output->setMessage(QStringLiteral("Hello"));
    f.output->onTimerTick(42);
    fire(refresh);
    const QImage shown = previewImage(window);
    QVERIFY(pixelsOff(shown, before, 0) > 0);
    QCOMPARE(pixelsOff(shown, wholePicture(window, refresh), 0), 0);
    f.output->setUpdatesEnabled(true);
}

// A hidden output leaves the preview open and saying so; shown again, the
// stage is back in it.
void TestControlBehaviour::previewSaysOutputHidden()
{
    ControlFixture f;
    f.output->show();
    QTest::mouseClick(f.button(QStringLiteral("Preview")), Qt::LeftButton);
    QWidget *window = previewWindow();
    QVERIFY(window);
    auto *label = window->findChild<QLabel *>();
    QTRY_VERIFY(!label->pixmap().isNull());

    f.output->hide();
    QTRY_COMPARE(label->text(), QStringLiteral("Output hidden"));
    QVERIFY(window->isVisible());
    QVERIFY(label->pixmap().isNull());

    f.output->show();
    QTRY_VERIFY(!label->pixmap().isNull());
    QVERIFY(label->text().isEmpty());
}

void TestControlBehaviour::closingEndsProgramWithPreviewOpen()
{
    ControlFixture f;
    f.control->show();
    QTest::mouseClick(f.named<QPushButton>("outputToggleBtn"), Qt::LeftButton);
    QTest::mouseClick(f.button(QStringLiteral("Preview")), Qt::LeftButton);

    // The real event loop ends once the last window has closed; a watchdog
    // fails the test instead of hanging it.
    QTimer::singleShot(0, f.control.get(), [&f] { f.control->close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!f.output->isVisible());
}

TESSARIN_TEST_MAIN(TestControlBehaviour)
#include "tst_controlbehaviour.moc"
