// What the paint tracker reports: every paint of a window and of the
// widgets inside it, in the window's coordinates, including widgets added
// after it started watching.

#include "painttracker.h"
#include "testsupport.h"

#include <QWidget>

#include <memory>

class TestPaintTracker : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearStore(); }

    void mapsPaintsIntoWindow_data();
    void mapsPaintsIntoWindow();
    void leavesOutWhatItIsNotTold();
    void outlivesWindow();
};

namespace {

// A window 400 x 300 with a panel at (50, 40) and, inside it, a box at
// (60, 40): widgets a paint must be mapped up through. They fill their own
// background, so that the window does not paint what they cover.
struct Scene
{
    Scene()
    {
        window->resize(400, 300);
        panel->setGeometry(50, 40, 200, 150);
        box->setGeometry(60, 40, 130, 100);
        panel->setAutoFillBackground(true);
        box->setAutoFillBackground(true);
    }
    // The window's paints so far run first, so that what is taken after
    // comes from the update under test alone.
    bool show()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        QCoreApplication::processEvents();
        return true;
    }
    void paintNow() { QCoreApplication::sendPostedEvents(window.get(), QEvent::UpdateRequest); }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget *panel = new QWidget(window.get());
    QWidget *box = new QWidget(panel);
};

// The widget of `scene` named `which`; "added later" is made now, once the
// tracker watches, with a child of its own built before it was added.
QWidget *sceneWidget(Scene &scene, const QString &which)
{
    if (which == QLatin1String("window"))
        return scene.window.get();
    if (which == QLatin1String("child"))
        return scene.panel;
    if (which == QLatin1String("grandchild"))
        return scene.box;
    auto *late = new QWidget;
    late->setGeometry(20, 10, 100, 100);
    auto *inner = new QWidget(late);
    inner->setGeometry(7, 8, 50, 50);
    late->setAutoFillBackground(true);
    inner->setAutoFillBackground(true);
    late->setParent(scene.box);
    late->show();
    return inner;
}

} // namespace

void TestPaintTracker::mapsPaintsIntoWindow_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QRect>("expected");

    // Each updates (5, 6) 30 x 20 of its own.
    QTest::newRow("window") << QStringLiteral("window") << QRect(5, 6, 30, 20);
    QTest::newRow("child") << QStringLiteral("child") << QRect(55, 46, 30, 20);
    QTest::newRow("grandchild") << QStringLiteral("grandchild") << QRect(115, 86, 30, 20);
    QTest::newRow("added later") << QStringLiteral("added later")
                                 << QRect(50 + 60 + 20 + 7 + 5, 40 + 40 + 10 + 8 + 6, 30, 20);
}

void TestPaintTracker::mapsPaintsIntoWindow()
{
    QFETCH(QString, which);
    QFETCH(QRect, expected);

    Scene scene;
    PaintTracker tracker(scene.window.get(), nullptr);
    QWidget *widget = sceneWidget(scene, which);
    QVERIFY(scene.show());
    tracker.take();

    widget->update(QRect(5, 6, 30, 20));
    scene.paintNow();
    QCOMPARE(tracker.take(), QRegion(expected));
    // Taking empties it.
    QCOMPARE(tracker.take(), QRegion());
}

// Paints while recording is off (the window rendered into a copy), and of
// a widget moved out to another window, are not the window's.
void TestPaintTracker::leavesOutWhatItIsNotTold()
{
    Scene scene;
    PaintTracker tracker(scene.window.get(), nullptr);
    QVERIFY(scene.show());
    tracker.take();

    tracker.setRecording(false);
    QImage copy(400, 300, QImage::Format_RGB32);
    scene.window->render(&copy);
    tracker.setRecording(true);
    QCOMPARE(tracker.take(), QRegion());

    QWidget other;
    other.resize(200, 200);
    scene.box->setParent(&other);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QCoreApplication::processEvents();
    tracker.take();
    scene.box->update();
    QCoreApplication::sendPostedEvents(&other, QEvent::UpdateRequest);
    QCOMPARE(tracker.take(), QRegion());
}

void TestPaintTracker::outlivesWindow()
{
    auto window = std::make_unique<QWidget>();
    PaintTracker tracker(window.get(), nullptr);
    window->resize(100, 100);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    QVERIFY(!tracker.take().isEmpty());
    window.reset();
    QCOMPARE(tracker.take(), QRegion());
}

TESSARIN_TEST_MAIN(TestPaintTracker)
#include "tst_painttracker.moc"
