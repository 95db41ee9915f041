// The operator's command of the stage, offscreen: blackout in every path,
// the preview in step with the stage, the quit question, a show taken up
// after an unexpected end, Return in the time fields, bad colours and the
// web view's copy of the background.

#include "controlfixture.h"
#include "liveremote.h"
#include "remoteactions.h"
#include "settingsdialog.h"
#include "showkeybindings.h"
#include "showrecorder.h"
#include "showstate.h"
#include "stagesettings.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// The stage's blink timer expiring.
void stageBlinkStep(OutputWindow *output)
{
    // Called by name, so tickBlink has to remain known to the meta-object system, or invokeMethod
    // returns false. A failure here leaves only this helper, not the test that called it.
    QVERIFY(QMetaObject::invokeMethod(output, "tickBlink"));
}

// Finds the window by its title, and returns null while there is none.
QWidget *previewWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->windowTitle() == QLatin1String("Output Preview"))
            return w;
    }
    return nullptr;
}

QString previewText(const ControlFixture &f)
{
    return f.named<QLabel>("timerPreview")->text();
}

// The mark beside the control window's time that says the stage is black.
QPushButton *blackoutMark(const ControlFixture &f)
{
    return f.named<QPushButton>("blackoutMark");
}

bool blackoutMarked(const ControlFixture &f)
{
    return blackoutMark(f) && !blackoutMark(f)->isHidden();
}

// The rightmost column of the control window's time that its text colours,
// drawn without the mark.
int timeRightEdge(const ControlFixture &f)
{
    auto *time = f.named<QLabel>("timerPreview");
    QImage image(time->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    time->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QRgb background = image.pixel(0, 0);
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = right + 1; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                right = x;
        }
    }
    return right;
}

// How many pixels of `picture` are not black.
int litPixels(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            lit += (line[x] & 0xffffff) != 0;
    }
    return lit;
}

// The dark half of the blink is read from the style sheet: if the label is ever hidden in another
// way, this has to change with it.
bool previewLit(const ControlFixture &f)
{
    return !f.named<QLabel>("timerPreview")->styleSheet().contains(QLatin1String("transparent"));
}

// Returns null until the box is on screen. Asking for visibility also passes over a box that has
// closed but is not deleted yet.
QMessageBox *openQuitQuestion()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->objectName() == QLatin1String("quitQuestion") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    }
    return nullptr;
}

} // namespace

class TestStage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void blackoutInEveryPath_data();
    void blackoutInEveryPath();
    void previewShowsTheBlackStage();
    void previewFollowsTheStageBlink();
    void quitQuestion_data();
    void quitQuestion();
    void resumesWhereRealTimePutsIt_data();
    void resumesWhereRealTimePutsIt();
    void damagedStateFileIsSetAside();
    void cleanQuitMarksTheShowFinished();
    void blackoutWhileStoppedIsKept_data();
    void blackoutWhileStoppedIsKept();
    void returnSetsTheTime();
    void badColourDrawsTheDefault();
    void backgroundIsServedDecodedAndBounded();
    void extraKeyRowsFollowTheFive();
    void previewStepsAsideForDialogs();
    void stageTabNamesTheControlScreen();
};

// Runs before every test and every row, so neither settings nor a state file left by one case can
// reach the next.
void TestStage::init()
{
    TestSupport::clearStore();
    QFile::remove(ShowStateFile::path());
    QFile::remove(ShowStateFile::damagedPath());
}

void TestStage::blackoutInEveryPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("the control window") << "control";
    QTest::newRow("a show key") << "key";
    QTest::newRow("the remote, on") << "remote";
    QTest::newRow("the remote, toggle") << "remote toggle";
    QTest::newRow("lifted with the control window's mark") << "mark";
}

// Every path blacks out the same stage; the control window goes on showing
// the time, which runs on underneath, with a mark beside it; the remote
// state reports it; lifted, all is back.
void TestStage::blackoutInEveryPath()
{
    QFETCH(QString, path);
    ShowKeyBindings keys;
    keys.setKey(QStringLiteral("blackout"), QStringLiteral("B"));
    keys.save();
    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    const RemoteActions actions(&remote);
    f.control->show();
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    f.engine.start();

    const auto blackout = [&](bool on) {
        if (path == QLatin1String("mark") && !on) {
            QTest::mouseClick(blackoutMark(f), Qt::LeftButton);
        } else if (path == QLatin1String("control") || path == QLatin1String("mark")) {
            f.control->setBlackout(on);
        } else if (path == QLatin1String("key")) {
            QTest::keyClick(f.control->windowHandle(), Qt::Key_B);
        } else {
            const QString value = path.endsWith(QLatin1String("toggle")) ? QStringLiteral("toggle")
                                  : on                                   ? QStringLiteral("1")
                                                                         : QStringLiteral("0");
            QVERIFY(actions.run(QStringLiteral("blackout"), {{QStringLiteral("on"), value}}).ok());
        }
    };

    QVERIFY(!blackoutMarked(f));
    blackout(true);
    QVERIFY(f.output->isBlackout());
    QVERIFY(f.output->findChild<QLabel *>(QStringLiteral("outputBlackout"))->isVisible());
    QCOMPARE(previewText(f), QStringLiteral("05:00"));
    QVERIFY(blackoutMarked(f));
    QVERIFY(blackoutMark(f)->isVisible());
    QVERIFY(remote.state().blackout);
    QVERIFY(remote.state().toJson().value(QStringLiteral("blackout")).toBool());
    QVERIFY(f.engine.isRunning());
    QVERIFY(f.output->isVisible());
    // The operator keeps the count while the stage is black.
    QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
    QCOMPARE(previewText(f), QStringLiteral("04:59"));
    // Beside the time, not over it, however long the time, in the narrowest
    // window.
    f.control->resize(f.control->minimumSize());
    f.engine.setDuration(-(999 * 60 + 59));
    QCOMPARE(previewText(f), QStringLiteral("-999:59"));
    const int timeEnd = timeRightEdge(f);
    QVERIFY2(timeEnd < blackoutMark(f)->geometry().left(),
             qPrintable(QStringLiteral("the time ends at %1, the mark begins at %2")
                            .arg(timeEnd)
                            .arg(blackoutMark(f)->geometry().left())));
    f.engine.setDuration(299);

    blackout(false);
    QVERIFY(!f.output->isBlackout());
    QVERIFY(!f.output->findChild<QLabel *>(QStringLiteral("outputBlackout"))->isVisible());
    QCOMPARE(previewText(f), QStringLiteral("04:59"));
    QVERIFY(!blackoutMarked(f));
    QVERIFY(!remote.state().blackout);
}

// The preview shows the black stage as it is, with a mark that says why it
// is black; lifted, the stage is back in it and the mark gone.
void TestStage::previewShowsTheBlackStage()
{
    ControlFixture f;
    f.control->show();
    f.output->resize(960, 540);
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));
    QTest::mouseClick(f.button(QStringLiteral("Preview")), Qt::LeftButton);
    QWidget *window = previewWindow();
    QVERIFY(window);
    auto *picture = window->findChild<QLabel *>();
    auto *mark = window->findChild<QLabel *>(QStringLiteral("previewBlackoutMark"));
    QVERIFY(mark);
    QTRY_VERIFY(!picture->pixmap().isNull());
    QVERIFY(litPixels(picture->pixmap().toImage()) > 0);
    QVERIFY(!mark->isVisible());

    f.control->setBlackout(true);
    QTRY_COMPARE(litPixels(picture->pixmap().toImage()), 0);
    QVERIFY(!picture->pixmap().isNull());
    QVERIFY(picture->text().isEmpty());
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("BLACKOUT"));

    f.control->setBlackout(false);
    QTRY_VERIFY(litPixels(picture->pixmap().toImage()) > 0);
    QVERIFY(!mark->isVisible());
}

// At zero the control window's copy of the time blinks in the stage's
// phase, whichever timer fires first; the preview window redraws on the
// stage's own step.
void TestStage::previewFollowsTheStageBlink()
{
    // One second and no overtime: a single step of the engine brings the time to zero, where the
    // blinking starts.
    ControlFixture f([](AppSettings &s) {
        s.defaultDuration = 1;
        s.overtimeEnabled = false;
    });
    // The stage learns the time from this connection; without it the engine would reach zero and
    // the stage would not blink.
    connect(&f.engine, &TimerEngine::tick, f.output.get(), &OutputWindow::onTimerTick);
    f.control->show();
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));
    QTest::mouseClick(f.button(QStringLiteral("Preview")), Qt::LeftButton);
    f.engine.start();
    // Steps the engine directly, which saves waiting for a real second.
    QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
    QVERIFY(f.output->isBlinking());

    // Compared over several steps, since agreement in one phase alone could be chance.
    for (int step = 0; step < 4; ++step) {
        stageBlinkStep(f.output.get());
        QCOMPARE(previewLit(f), f.output->isBlinkLit());
    }
    // The preview window's picture is of this phase too: drawn on the turn.
    QWidget *window = previewWindow();
    QVERIFY(window);
    auto *label = window->findChild<QLabel *>();
    // The image is kept before the step, as the label's picture is replaced. Its redraw may come a
    // little later, so the check below retries.
    const QImage before = label->pixmap().toImage();
    stageBlinkStep(f.output.get());
    QTRY_VERIFY(label->pixmap().toImage() != before);
}

void TestStage::quitQuestion_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("key"); // 0: no key, the question must not come
    QTest::addColumn<bool>("quits");
    QTest::newRow("standing: quits at once") << false << true << 0 << true;
    // Three keys, one outcome: Return goes to the default button, Space to the button with the
    // focus, Escape cancels the box.
    QTest::newRow("running, Return keeps it") << true << true << int(Qt::Key_Return) << false;
    QTest::newRow("running, Space keeps it") << true << true << int(Qt::Key_Space) << false;
    QTest::newRow("running, Escape keeps it") << true << true << int(Qt::Key_Escape) << false;
    QTest::newRow("running, asking switched off") << true << false << 0 << true;
}

void TestStage::quitQuestion()
{
    QFETCH(bool, running);
    QFETCH(bool, ask);
    QFETCH(int, key);
    QFETCH(bool, quits);
    StageSettings stage;
    stage.askBeforeQuit = ask;
    stage.save();
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    if (running)
        f.engine.start();

    // Answers the question from inside its own loop; dies with the case.
    bool asked = false;
    // The question keeps close() from returning until it is answered, so the answer has to come
    // from a timer that fires inside the box's event loop.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        QMessageBox *box = openQuitQuestion();
        // No box yet means try again at the next timeout. Once asked is set, a box still closing
        // does not get a second key.
        if (!box || asked)
            return;
        asked = true;
        QCOMPARE(box->text(), QLatin1String(ControlWindow::kQuitQuestion));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        // Space presses the button that has the focus: Cancel too.
        QCOMPARE(box->focusWidget(), static_cast<QWidget *>(box->defaultButton()));
        QTest::keyClick(box->focusWidget(), Qt::Key(key));
    });
    // Started before close(), which would otherwise wait for an answer that nobody gives.
    answer.start();
    const bool closed = f.control->close();
    QCOMPARE(closed, quits);
    // The key column doubles as the expectation: 0 means the question must not have appeared at
    // all.
    QCOMPARE(asked, key != 0);
    // Neither keeping nor closing the window touches the engine's running state.
    QCOMPARE(f.engine.isRunning(), running);
}

void TestStage::resumesWhereRealTimePutsIt_data()
{
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<bool>("overtime");
    QTest::addColumn<int>("goneSeconds");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("runsOn");
    QTest::newRow("running countdown") << 300 << true << false << true << 20 << 280 << true;
    // 10 seconds left and 20 gone make -10, and the timer runs on. The next row has the same
    // numbers without overtime, where it stops at 0.
    QTest::newRow("into overtime") << 10 << true << false << true << 20 << -10 << true;
    QTest::newRow("stopped at zero") << 10 << true << false << false << 20 << 0 << false;
    QTest::newRow("counting up") << 5 << true << true << true << 20 << 25 << true;
    // A paused show ignores the ten minutes that went by and stays paused.
    QTest::newRow("paused") << 120 << false << false << true << 600 << 120 << false;
}

void TestStage::resumesWhereRealTimePutsIt()
{
    QFETCH(int, remaining);
    QFETCH(bool, running);
    QFETCH(bool, countUp);
    QFETCH(bool, overtime);
    QFETCH(int, goneSeconds);
    QFETCH(int, expected);
    QFETCH(bool, runsOn);

    ShowState state;
    state.finished = false;
    state.duration = 300;
    state.remaining = remaining;
    state.running = running;
    // The extra 300 ms put the moment at 20.3 seconds ago for a row with 20. The elapsed time
    // cannot fall just short of 20, and the test has some room before it would count as 21.
    state.at = QDateTime::currentMSecsSinceEpoch() - goneSeconds * 1000 - 300;
    state.countUp = countUp;
    state.overtime = overtime;
    state.message = QStringLiteral("Back soon");
    state.view = OutputWindow::Timer;
    state.blackout = true;
    // The state goes through the file and back, so a field lost in writing or reading shows up in
    // the checks below.
    QVERIFY(ShowStateFile::write(state));
    const std::optional<ShowState> read = ShowStateFile::read();
    QVERIFY(read);

    // Overtime is set in the settings as well as in the state, so the two agree.
    ControlFixture f([&](AppSettings &s) { s.overtimeEnabled = overtime; });
    f.control->resumeShow(*read);
    QCOMPARE(f.engine.remaining(), expected);
    QCOMPARE(f.engine.isRunning(), runsOn);
    QCOMPARE(f.engine.duration(), 300);
    QCOMPARE(f.engine.isCountUp(), countUp);
    QCOMPARE(f.output->message(), QStringLiteral("Back soon"));
    QCOMPARE(f.output->currentViewMode(), int(OutputWindow::Timer));
    QVERIFY(f.output->isBlackout());
    auto *note = f.named<QLabel>("resumeNote");
    QVERIFY(note);
    QCOMPARE(note->text(), QLatin1String(ControlWindow::kResumedText));
}

void TestStage::damagedStateFileIsSetAside()
{
    // Four kinds of damage: broken syntax, valid JSON that is not an object, a field of the wrong
    // type, and a file of 200 KiB.
    const QList<QByteArray> damaged{"{not json", "[]", R"({"format":1,"duration":"x"})",
                                    QByteArray(200 * 1024, '{')};
    for (const QByteArray &bytes : damaged) {
        QFile file(ShowStateFile::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Reading is what moves the file away. From the second round on a damaged copy already
        // exists, and the new file must still leave its place.
        QVERIFY(!ShowStateFile::read());
        QVERIFY(!QFile::exists(ShowStateFile::path()));
        QVERIFY(QFile::exists(ShowStateFile::damagedPath()));
    }
}

// Recording writes the live show; a clean close marks it finished.
void TestStage::cleanQuitMarksTheShowFinished()
{
    ControlFixture f;
    f.control->show();
    f.control->startRecording();
    f.engine.start();
    // The file is written some time after the start, so this retries, and it asks for a state
    // before looking into it.
    QTRY_VERIFY(ShowStateFile::read() && ShowStateFile::read()->running);
    QVERIFY(!ShowStateFile::read()->finished);
    // Paused first, because closing with a running timer would raise the quit question and wait
    // for an answer.
    f.engine.pause();
    QVERIFY(f.control->close());
    const std::optional<ShowState> state = ShowStateFile::read();
    QVERIFY(state);
    QVERIFY(state->finished);
}

void TestStage::blackoutWhileStoppedIsKept_data()
{
    QTest::addColumn<bool>("paused"); // else never started
    QTest::newRow("before the first start") << false;
    QTest::newRow("paused") << true;
}

// With the timer standing nothing ticks: the blackout alone must reach the
// state file, and a start after an unexpected end brings it back; lifted,
// the file says so too.
void TestStage::blackoutWhileStoppedIsKept()
{
    QFETCH(bool, paused);
    {
        ControlFixture f;
        f.control->show();
        f.output->show();
        f.control->startRecording();
        auto *recorder = f.control->findChild<ShowRecorder *>();
        QVERIFY(recorder);
        if (paused) {
            f.engine.start();
            QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
            f.engine.pause();
        }
        recorder->flush();
        QVERIFY(ShowStateFile::read());
        QVERIFY(!ShowStateFile::read()->blackout);

        f.control->setBlackout(true);
        recorder->flush();
        const std::optional<ShowState> written = ShowStateFile::read();
        QVERIFY(written);
        QVERIFY(written->blackout);
        QVERIFY(!written->running);
        QVERIFY(!written->finished);
        QCOMPARE(written->remaining, paused ? 299 : 300);
        // The windows go without a clean quit, as in a crash.
    }

    const std::optional<ShowState> left = ShowStateFile::read();
    QVERIFY(left && !left->finished);
    ControlFixture again;
    again.control->resumeShow(*left);
    again.control->startRecording();
    QVERIFY(again.output->isBlackout());
    QVERIFY(!again.output->findChild<QLabel *>(QStringLiteral("outputBlackout"))->isHidden());
    QCOMPARE(previewText(again), paused ? QStringLiteral("04:59") : QStringLiteral("05:00"));
    QVERIFY(blackoutMarked(again));
    QCOMPARE(again.engine.remaining(), paused ? 299 : 300);
    QVERIFY(!again.engine.isRunning());

    auto *recorder = again.control->findChild<ShowRecorder *>();
    QVERIFY(recorder);
    recorder->flush();
    QVERIFY(ShowStateFile::read()->blackout);
    again.control->setBlackout(false);
    recorder->flush();
    QVERIFY(!ShowStateFile::read()->blackout);
}

// Return in either field sets the time and leaves the field: the next Space
// starts the new time.
void TestStage::returnSetsTheTime()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    // Keyboard focus needs an active window; the hasFocus check below would mean nothing without
    // it.
    QApplication::setActiveWindow(f.control.get());
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    QSpinBox *minutes = nullptr;
    // The field is known by its suffix alone, so renaming " min" in the window breaks this search.
    for (QSpinBox *spin : spins) {
        if (spin->suffix() == QLatin1String(" min"))
            minutes = spin;
    }
    QVERIFY(minutes);
    minutes->setFocus();
    // Selected so that the typed 2 replaces the old number; otherwise a 5 would turn into 25 or
    // 52.
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("2"));
    QTest::keyClick(minutes, Qt::Key_Return);
    QCOMPARE(f.engine.duration(), 120);
    QVERIFY(!minutes->hasFocus());
    // Sent to the window, which hands the key to whatever has the focus. A field that had kept it
    // would take the Space, and the timer would not start.
    QTest::keyClick(f.control->windowHandle(), Qt::Key_Space);
    QVERIFY(f.engine.isRunning());
    QCOMPARE(f.engine.remaining(), 120);
}

// A colour the store could not parse stays invalid in the record, but the
// stage draws the default and a save stores it.
void TestStage::badColourDrawsTheDefault()
{
    TestSupport::store().setValue(QStringLiteral("timerColorNormal"), QStringLiteral("nonsense"));
    // A colour written with '#' needs at least three digits, so this one is invalid as well and
    // the background falls back to black.
    TestSupport::store().setValue(QStringLiteral("bgColor"), QStringLiteral("#12"));
    TestSupport::store().sync();
    AppSettings record;
    record.load();
    QVERIFY(!record.timerColorNormal.isValid());
    // The member pointer tells colorOrDefault which field is meant, and so which default belongs
    // to it.
    QCOMPARE(record.colorOrDefault(&AppSettings::timerColorNormal), QColor(0x00, 0xcc, 0x00));

    OutputWindow output(&record);
    output.resize(800, 500);
    // With 200 seconds left the stage uses the normal colour, the one that was stored badly.
    output.onTimerTick(200);
    QVERIFY(output.findChild<QLabel *>(QStringLiteral("outputTimerLabel"))
                ->styleSheet()
                .contains(QLatin1String("#00cc00")));
    QCOMPARE(output.palette().color(QPalette::Window), QColor(0, 0, 0));

    QVERIFY(record.save().ok);
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().value(QStringLiteral("timerColorNormal")).toString(),
             QStringLiteral("#00cc00"));
}

// The web view gets the picture the stage shows, at most 3840 pixels
// either way, encoded once for as long as the picture stands.
void TestStage::backgroundIsServedDecodedAndBounded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(5000, 400, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x40, 0x60));
    QVERIFY(wide.save(path));

    ControlFixture f([&](AppSettings &s) {
        s.bgImagePath = path;
        s.bgImageEnabled = true;
    });
    f.output->refreshSettings();
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    const RemoteTarget::EncodedImage first = remote.backgroundImage();
    QVERIFY(!first.data.isEmpty());
    QBuffer buffer;
    buffer.setData(first.data);
    QImageReader reader(&buffer);
    QCOMPARE(reader.size().width(), LiveRemote::kMaxServedSide);
    QVERIFY(!remote.state().look.backgroundTag.isEmpty());

    // The file is gone: what the stage shows is still served, unchanged.
    QVERIFY(QFile::remove(path));
    const RemoteTarget::EncodedImage again = remote.backgroundImage();
    QVERIFY(again.data.isSharedWith(first.data));

    f.settings.bgImageEnabled = false;
    f.output->refreshSettings();
    QVERIFY(remote.backgroundImage().data.isEmpty());
    QVERIFY(remote.state().look.backgroundTag.isEmpty());
}

// The five rows stay; the extra show keys follow, unassigned, and a clash
// with one of the five is marked on both.
void TestStage::extraKeyRowsFollowTheFive()
{
    AppSettings record;
    const QList<ShowKeyRow> rows = ControlWindow::extraKeyRows();
    QCOMPARE(rows.size(), 31);
    QCOMPARE(rows.first().label, QStringLiteral("Blackout"));
    // This label starts with the minus sign U+2212, while "-1 Minute" among the five has a plain
    // hyphen. The two do not compare equal.
    QCOMPARE(rows.at(16).label, QStringLiteral("\u221210 Seconds"));
    QCOMPARE(rows.at(26).label, QStringLiteral("Flash Message"));
    QCOMPARE(rows.last().label, QStringLiteral("Open Running Order"));
    ShowKeyBindings keys;
    // R is already the key for Reset, which makes the clash that both rows have to report.
    keys.setKey(QStringLiteral("viewClock"), QStringLiteral("R"));
    keys.save();

    SettingsDialog dialog(&record, nullptr, rows);
    QStringList names;
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    for (QLabel *label : labels)
        names << label->text();
    for (const char *name : {"Start / Pause", "Reset", "+1 Minute", "-1 Minute", "Toggle Output",
                             "Blackout", "Preset 9", "+10 Seconds", "Message 9", "Flash Message"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY(names.contains(QStringLiteral("also used by View Clock")));
    QVERIFY(names.contains(QStringLiteral("also used by Reset")));
    // Of the 31 extra rows one has just been given R, which leaves 30; the five rows all have keys
    // and add none.
    QCOMPARE(names.count(QStringLiteral("(none)")), 30);
}

// The always-on-top preview never covers the program's own boxes: it
// steps aside while one is open and comes back after.
void TestStage::previewStepsAsideForDialogs()
{
    ControlFixture f;
    f.control->show();
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));
    QTest::mouseClick(f.button(QStringLiteral("Preview")), Qt::LeftButton);
    // The pointer is used to the end of the test: the window may only be hidden while the box is
    // open, not destroyed and made anew.
    QWidget *window = previewWindow();
    QVERIFY(window && window->isVisible());

    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessarin"),
                                QStringLiteral("A warning"), QMessageBox::Ok, f.control.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, where exec() would hold the test until the box closed. After accept
    // the box deletes itself and must not be used again.
    box->open();
    QTRY_VERIFY(!window->isVisible());
    box->accept();
    QTRY_VERIFY(window->isVisible());
}

// Choosing the screen the control window is on says so; Automatic does not.
void TestStage::stageTabNamesTheControlScreen()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    StageSettings chosen;
    chosen.screenName = f.control->screen()->name();
    chosen.save();

    SettingsDialog dialog(&f.settings, f.control.get());
    dialog.show();
    auto *tabs = dialog.findChild<QTabWidget *>();
    // The note counts as visible only while its tab is the current one, so the tab is chosen
    // before the note is checked.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String("Stage"))
            tabs->setCurrentIndex(i);
    }
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("outputScreen"));
    auto *note = dialog.findChild<QLabel *>(QStringLiteral("sameScreenNote"));
    QVERIFY(box && note);
    QCOMPARE(box->itemText(0), QStringLiteral("Automatic"));
    // The entry may carry more text after the name, so only its beginning is compared.
    QVERIFY(box->currentText().startsWith(chosen.screenName));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("The control window is on this screen"));
    box->setCurrentIndex(0);
    QVERIFY(!note->isVisible());

    // OK stores Automatic again.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "accept"));
    // Loaded into a fresh object, because chosen still holds the screen name from before.
    StageSettings stored;
    stored.load();
    QVERIFY(stored.isAutomatic());
}

TESSARIN_TEST_MAIN(TestStage)
#include "tst_stage.moc"
