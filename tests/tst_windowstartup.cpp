// Start-up of the two windows and the output's screen rule, run once per
// screen layout (one, two and three offscreen screens).

#include "controlfixture.h"
#include "liveremote.h"
#include "outputplacement.h"
#include "testsupport.h"
#include "windowstartup.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>

class TestWindowStartup : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearStore(); }

    void placement_data();
    void placement();
    void screenAppearingTakesOutputBack_data();
    void screenAppearingTakesOutputBack();
    void outputShowsDefaultDurationAtOnce();
    void controlReceivesTicksBeforeOutput();
};

namespace {

void putOnScreen(QWidget *window, QScreen *screen)
{
    window->move(screen->geometry().topLeft() + QPoint(40, 40));
}

} // namespace

void TestWindowStartup::placement_data()
{
    QTest::addColumn<int>("controlScreen");
    QTest::addColumn<bool>("viaToggle");

    const int count = int(QGuiApplication::screens().size());
    for (int i = 0; i < count; ++i) {
        QTest::addRow("control on screen %d, start-up", i) << i << false;
        QTest::addRow("control on screen %d, toggle", i) << i << true;
    }
}

void TestWindowStartup::placement()
{
    QFETCH(int, controlScreen);
    QFETCH(bool, viaToggle);

    const QList<QScreen *> screens = QGuiApplication::screens();
    ControlFixture f;
    putOnScreen(f.control.get(), screens.at(controlScreen));
    WindowStartup::run(f.settings, f.live, *f.output, *f.control);
    // A remote client asking at once hears what the output is about to be.
    QVERIFY(LiveRemote(&f.live, &f.settings, f.control->stageFeed()).state().outputVisible);
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    QCOMPARE(f.control->screen(), screens.at(controlScreen));
    // On one screen the output waits until the control window is placed.
    QTRY_VERIFY(f.output->isVisible());

    if (viaToggle) {
        auto *toggle = f.named<QPushButton>("outputToggleBtn");
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!f.output->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(f.output->isVisible());
    }

    if (screens.size() == 1) {
        QVERIFY(!f.output->isFullScreen());
        QCOMPARE(f.output->size(), QSize(800, 500));
        QCOMPARE(OutputPlacement::targetScreen(f.control.get()), nullptr);
        // Beside the operator's window, never on top of it.
        QVERIFY(!f.output->frameGeometry().intersects(f.control->frameGeometry()));
        QVERIFY(screens.first()->availableGeometry().contains(f.output->frameGeometry()));
        return;
    }
    // The first screen in Qt's list that is not the operator's.
    QScreen *expected = screens.at(controlScreen == 0 ? 1 : 0);
    QVERIFY(f.output->isFullScreen());
    QTRY_COMPARE(f.output->screen(), expected);
    QTRY_COMPARE(f.output->geometry(), expected->geometry());
    QVERIFY(f.output->screen() != f.control->screen());
}

void TestWindowStartup::screenAppearingTakesOutputBack_data()
{
    QTest::addColumn<bool>("hidden");

    QTest::newRow("output shown as a window") << false;
    QTest::newRow("output hidden by the operator") << true;
}

// The state after the stage screen was lost: the output shows as a window
// (or the operator hid it). The screen's return is announced by Qt; real
// screens coming and going are tested on X by dualscreen.sh.
void TestWindowStartup::screenAppearingTakesOutputBack()
{
    QFETCH(bool, hidden);

    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("Needs a second screen to come back.");
    ControlFixture f;
    putOnScreen(f.control.get(), screens.at(0));
    WindowStartup::run(f.settings, f.live, *f.output, *f.control);
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    QTRY_VERIFY(f.output->isFullScreen());
    f.output->showNormal();
    f.output->setGeometry(screens.at(0)->geometry().topLeft().x() + 600, 40, 800, 500);
    if (hidden)
        f.output->hide();
    auto *toggle = f.named<QPushButton>("outputToggleBtn");

    emit qApp->screenAdded(screens.at(1));
    if (hidden) {
        QTest::qWait(50);
        QVERIFY(!f.output->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("\u25B6  Show Output Window"));
        return;
    }
    QTRY_VERIFY(f.output->isFullScreen());
    QTRY_COMPARE(f.output->geometry(), screens.at(1)->geometry());
    QCOMPARE(toggle->text(), QStringLiteral("\u25A0  Hide Output Window"));
}

void TestWindowStartup::outputShowsDefaultDurationAtOnce()
{
    ControlFixture f([](AppSettings &s) { s.defaultDuration = 300; });
    WindowStartup::run(f.settings, f.live, *f.output, *f.control);
    const QList<QLabel *> labels = f.output->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [](QLabel *l) { return l->text() == QLatin1String("05:00"); }));
    auto *bar = f.output->findChild<QProgressBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->value(), 1000);
}

void TestWindowStartup::controlReceivesTicksBeforeOutput()
{
    ControlFixture f;
    WindowStartup::run(f.settings, f.live, *f.output, *f.control);
    auto *bar = f.output->findChild<QProgressBar *>();
    QVERIFY(bar);
    auto *preview = f.named<QLabel>("timerPreview");
    QStringList order;
    // Observe the two windows from inside the tick: when the output sees
    // the new value, the control window must already show it.
    connect(&f.engine, &TimerEngine::tick, bar, [&, preview] { order << preview->text(); });
    f.engine.setDuration(90);
    QCOMPARE(order, QStringList({"01:30"}));
}

TESSARIN_TEST_MAIN(TestWindowStartup)
#include "tst_windowstartup.moc"
