// The stage's screens, offscreen on two and three screens: the screen the
// operator picks from the output's menu is the one the Stage tab and the
// next start read; the control window's own screen keeps the output beside
// the controls whatever asks for full screen; and a blackout covers the
// whole output at every size it takes.

#include "controlfixture.h"
#include "outputplacement.h"
#include "runningorderwindow.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "showdesk.h"
#include "stagescreens.h"
#include "stagesettings.h"
#include "testsupport.h"
#include "windowstartup.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace {

const QColor kStageColour(0x20, 0x40, 0x60);
// Offscreen, the windows are placed within an event-loop turn or two; a
// failing wait should not cost the default fifteen seconds per row.
constexpr int kSettleMs = 2000;

QScreen *screenAt(int index)
{
    return QGuiApplication::screens().at(index);
}

// The program's start-up with the control window on screen `index`.
void startOn(ControlFixture &f, int index)
{
    f.control->move(screenAt(index)->geometry().topLeft() + QPoint(40, 40));
    WindowStartup::run(f.settings, f.live, *f.output, *f.control);
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    QTRY_VERIFY_WITH_TIMEOUT(f.output->isVisible(), kSettleMs);
}

// Empty while the output shows as a window beside the control window on
// its screen; otherwise what is wrong.
QString besideProblem(const ControlFixture &f)
{
    const QWidget *output = f.output.get();
    if (!output->isVisible())
        return QStringLiteral("the output is hidden");
    if (output->isFullScreen())
        return QStringLiteral("the output is full screen on %1").arg(output->screen()->name());
    if (output->frameGeometry().intersects(f.control->frameGeometry()))
        return QStringLiteral("the output covers the controls");
    if (!f.control->screen()->availableGeometry().contains(output->frameGeometry()))
        return QStringLiteral("the output is off the control window's screen");
    return QString();
}

// Empty while the output covers none of the operator's windows and stays
// on a screen; otherwise what is wrong.
QString coverProblem(const ControlFixture &f, const QWidget *order)
{
    const QWidget *output = f.output.get();
    if (!output->isVisible())
        return QStringLiteral("the output is hidden");
    const QRect covered = output->frameGeometry();
    if (covered.intersects(f.control->frameGeometry()))
        return QStringLiteral("the output covers the controls");
    if (covered.intersects(order->frameGeometry()))
        return QStringLiteral("the output (%1, %2 %3x%4) covers the Running Order window")
            .arg(covered.x())
            .arg(covered.y())
            .arg(covered.width())
            .arg(covered.height());
    if (!output->screen()->geometry().contains(covered))
        return QStringLiteral("the output is off its screen");
    return QString();
}

QList<QMenu *> openMenus()
{
    QList<QMenu *> menus;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *menu = qobject_cast<QMenu *>(window); menu && menu->isVisible())
            menus.append(menu);
    }
    return menus;
}

// The output's right-click menu as the operator opens it: says which entry
// of "Show on" was checked and picks `entry` there (an entry's text starts
// with the screen's name, or is "Automatic"); an empty `entry` picks none.
// The menu is closed in any case, at the latest after three seconds.
QString pickFromShowOn(ControlFixture &f, const QString &entry)
{
    QString checked = QStringLiteral("(menu never opened)");
    int polls = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        const QList<QMenu *> menus = openMenus();
        if (menus.isEmpty() && ++polls < 300)
            return;
        answer.stop();
        for (QMenu *menu : menus) {
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                if (action->text() != QLatin1String("Show on") || !action->menu())
                    continue;
                checked.clear();
                QAction *wanted = nullptr;
                const QList<QAction *> screens = action->menu()->actions();
                for (QAction *choice : screens) {
                    if (choice->isChecked())
                        checked = choice->text();
                    if (!entry.isEmpty() && choice->text().startsWith(entry))
                        wanted = choice;
                }
                if (wanted)
                    wanted->trigger();
            }
        }
        for (QMenu *menu : openMenus())
            menu->close();
    });
    answer.start();
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.output->mapToGlobal(at));
    QCoreApplication::sendEvent(f.output.get(), &event);
    return checked;
}

// The screen list on the settings dialog's Stage tab, the tab brought up.
QComboBox *stageScreenBox(SettingsDialog &dialog)
{
    auto *tabs = dialog.findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String("Stage"))
            tabs->setCurrentIndex(i);
    }
    return dialog.findChild<QComboBox *>(QStringLiteral("outputScreen"));
}

// Empty when every pixel of `picture` is black, else the first that is not.
QString firstLitPixel(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) != 0)
                return QStringLiteral("%1 at %2,%3 of %4x%5")
                    .arg(QColor(line[x]).name())
                    .arg(x)
                    .arg(y)
                    .arg(image.width())
                    .arg(image.height());
        }
    }
    return QString();
}

} // namespace

class TestStageScreens : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearStore(); }

    void controlScreenKeepsOutputBeside_data();
    void controlScreenKeepsOutputBeside();
    void menuChoiceIsWhatIsRead_data();
    void menuChoiceIsWhatIsRead();
    void blackoutCoversTheWholeOutput_data();
    void blackoutCoversTheWholeOutput();
    void outputNeverCoversTheOperatorsWindows_data();
    void outputNeverCoversTheOperatorsWindows();
};

void TestStageScreens::controlScreenKeepsOutputBeside_data()
{
    QTest::addColumn<int>("controlScreen");
    QTest::addColumn<QString>("path");

    const int count = int(QGuiApplication::screens().size());
    for (int i = 0; i < count; ++i) {
        for (const char *path : {"output's menu", "Stage tab", "next start"})
            QTest::addRow("control on %s, %s", qPrintable(screenAt(i)->name()), path) << i << path;
    }
}

// The operator picks the screen the control window is on: the output shows
// as a window beside the controls, and neither F11, a second look at the
// placement nor a screen coming makes it full screen over them.
void TestStageScreens::controlScreenKeepsOutputBeside()
{
    QFETCH(int, controlScreen);
    QFETCH(QString, path);
    QScreen *own = screenAt(controlScreen);

    if (path == QLatin1String("next start")) {
        StageSettings stored;
        StageScreens::choose(stored, own);
        QVERIFY(stored.save());
    }
    ControlFixture f;
    startOn(f, controlScreen);
    QCOMPARE(OutputPlacement::controlScreen(f.control.get()), own);

    if (path == QLatin1String("output's menu")) {
        QTRY_VERIFY_WITH_TIMEOUT(f.output->isFullScreen(), kSettleMs);
        pickFromShowOn(f, own->name());
    } else if (path == QLatin1String("Stage tab")) {
        QTRY_VERIFY_WITH_TIMEOUT(f.output->isFullScreen(), kSettleMs);
        bool picked = false;
        SettingsDialogProbe::answerNextModal<SettingsDialog>([&](SettingsDialog *dialog) {
            QComboBox *box = stageScreenBox(*dialog);
            const int index = box ? box->findData(own->name()) : -1;
            picked = index > 0;
            if (picked)
                box->setCurrentIndex(index);
            SettingsDialogProbe::click(
                SettingsDialogProbe::standardButton(dialog, QDialogButtonBox::Ok));
        });
        QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);
        QVERIFY(picked);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(besideProblem(f).isEmpty(), qPrintable(besideProblem(f)), kSettleMs);

    QTest::keyClick(f.output->windowHandle(), Qt::Key_F11);
    QVERIFY2(besideProblem(f).isEmpty(), qPrintable("after F11: " + besideProblem(f)));
    QTest::mouseDClick(f.output.get(), Qt::LeftButton);
    QVERIFY2(besideProblem(f).isEmpty(), qPrintable("after a double-click: " + besideProblem(f)));
    OutputPlacement::recheck(f.output.get(), f.control.get());
    QVERIFY2(besideProblem(f).isEmpty(), qPrintable("after a recheck: " + besideProblem(f)));
    emit qApp->screenAdded(screenAt(controlScreen == 0 ? 1 : 0));
    QCoreApplication::sendPostedEvents();
    QVERIFY2(besideProblem(f).isEmpty(), qPrintable("after a new screen: " + besideProblem(f)));
    // Hidden and shown again, it comes back beside.
    QTest::mouseClick(f.named<QPushButton>("outputToggleBtn"), Qt::LeftButton);
    QTest::mouseClick(f.named<QPushButton>("outputToggleBtn"), Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(besideProblem(f).isEmpty(),
                              qPrintable("shown again: " + besideProblem(f)), kSettleMs);
}

void TestStageScreens::menuChoiceIsWhatIsRead_data()
{
    QTest::addColumn<int>("chosen");

    const int count = int(QGuiApplication::screens().size());
    for (int i = 0; i < count; ++i)
        QTest::addRow("%s", qPrintable(screenAt(i)->name())) << i;
}

// A screen picked from the output's menu is stored in the stage group; the
// menu, the Stage tab and the next start all read that screen, and
// Automatic picked again clears it.
void TestStageScreens::menuChoiceIsWhatIsRead()
{
    QFETCH(int, chosen);
    QScreen *screen = screenAt(chosen);
    const QString label = StageScreens::label(screen);
    // The control window on the first screen; there the output goes beside.
    const auto placedAsChosen = [&](const ControlFixture &f) {
        if (chosen == 0)
            return besideProblem(f);
        if (!f.output->isFullScreen() || f.output->geometry() != screen->geometry())
            return QStringLiteral("not full screen on %1").arg(screen->name());
        return QString();
    };

    {
        ControlFixture f;
        startOn(f, 0);
        QCOMPARE(pickFromShowOn(f, screen->name()), QStringLiteral("Automatic"));
        QTRY_VERIFY2_WITH_TIMEOUT(placedAsChosen(f).isEmpty(), qPrintable(placedAsChosen(f)),
                                  kSettleMs);
        QCOMPARE(SettingsDialogProbe::stored(QStringLiteral("stage/screenName")).toString(),
                 screen->name());
        StageSettings stored;
        stored.load();
        QCOMPARE(StageScreens::chosen(stored), screen);
        QCOMPARE(pickFromShowOn(f, QString()), label);

        SettingsDialog dialog(&f.settings, f.control.get());
        QComboBox *box = stageScreenBox(dialog);
        QVERIFY(box);
        QCOMPARE(box->currentText(), label);
        QCOMPARE(box->currentData().toString(), screen->name());
        // Cancel keeps the choice as it is.
        dialog.reject();
        QCOMPARE(SettingsDialogProbe::stored(QStringLiteral("stage/screenName")).toString(),
                 screen->name());
    }

    ControlFixture next;
    startOn(next, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(placedAsChosen(next).isEmpty(),
                              qPrintable("next start: " + placedAsChosen(next)), kSettleMs);
    QCOMPARE(pickFromShowOn(next, QStringLiteral("Automatic")), label);
    QVERIFY(SettingsDialogProbe::stored(QStringLiteral("stage/screenName")).toString().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(next.output->geometry(), screenAt(1)->geometry(), kSettleMs);
    QVERIFY(next.output->isFullScreen());
}

void TestStageScreens::blackoutCoversTheWholeOutput_data()
{
    // Each step after the blackout went on: "f11" (full screen on and off),
    // "text" (a cue title, a message, both readouts and overtime underneath),
    // "resize W H", "move" (the output's menu sends it to the last screen it
    // is not on: beside the controls when that is theirs). "pre f11" makes
    // it a window before the blackout.
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("full screen, then a window") << QStringList{"f11"};
    QTest::newRow("a window, then full screen") << QStringList{"pre f11", "f11"};
    QTest::newRow("a window made larger") << QStringList{"pre f11", "resize 1100 700"};
    QTest::newRow("a window made smaller") << QStringList{"pre f11", "resize 420 260"};
    QTest::newRow("a window made larger, then full screen")
        << QStringList{"pre f11", "resize 1000 640", "f11"};
    QTest::newRow("full screen, sent to another screen") << QStringList{"move"};
    QTest::newRow("new text underneath, then a window") << QStringList{"text", "f11"};
}

// Whatever size or place the output takes while blacked out, every pixel
// of it is black: on the window's own picture and on the screen.
void TestStageScreens::blackoutCoversTheWholeOutput()
{
    QFETCH(QStringList, steps);

    ControlFixture f([](AppSettings &s) { s.bgColor = kStageColour; });
    startOn(f, 0);
    QTRY_VERIFY_WITH_TIMEOUT(f.output->isFullScreen(), kSettleMs);
    f.output->setMessage(QStringLiteral("Back in five"));
    // The window's own picture at once; the screen once the event loop
    // has drawn what is pending.
    const auto onScreen = [&] {
        const QImage screen = f.output->screen()->grabWindow(f.output->winId()).toImage();
        if (screen.size() != f.output->size() * f.output->devicePixelRatio())
            return QStringLiteral("a grab of %1x%2").arg(screen.width()).arg(screen.height());
        return firstLitPixel(screen);
    };
    const auto check = [&](const QString &when) {
        const QImage own = f.output->grab().toImage();
        QCOMPARE(own.size(), f.output->size() * f.output->devicePixelRatio());
        const QString lit = firstLitPixel(own);
        QVERIFY2(lit.isEmpty(), qPrintable(when + QStringLiteral(": ") + lit));
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen().isEmpty(),
                                  qPrintable(when + QStringLiteral(", on screen: ") + onScreen()),
                                  kSettleMs);
    };

    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("pre "))) {
            QTest::keyClick(f.output->windowHandle(), Qt::Key_F11);
            QTRY_VERIFY_WITH_TIMEOUT(!f.output->isFullScreen(), kSettleMs);
        }
    }
    // Before it: not black, so the picture is worth looking at.
    QVERIFY(!firstLitPixel(f.output->grab().toImage()).isEmpty());
    f.control->setBlackout(true);
    check(QStringLiteral("at once"));

    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        if (words.first() == QLatin1String("pre"))
            continue;
        if (words.first() == QLatin1String("f11")) {
            const bool wasFull = f.output->isFullScreen();
            QTest::keyClick(f.output->windowHandle(), Qt::Key_F11);
            QTRY_COMPARE_WITH_TIMEOUT(f.output->isFullScreen(), !wasFull, kSettleMs);
            if (!wasFull)
                QTRY_COMPARE_WITH_TIMEOUT(f.output->geometry(), f.output->screen()->geometry(),
                                          kSettleMs);
        } else if (words.first() == QLatin1String("text")) {
            f.output->setCueTitle(QStringLiteral("Keynote"));
            f.output->setMessage(QStringLiteral("Two minutes, please"));
            f.output->setViewMode(OutputWindow::Both);
            f.output->onTimerTick(-5);
        } else if (words.first() == QLatin1String("resize")) {
            const QSize size(words.at(1).toInt(), words.at(2).toInt());
            f.output->resize(size);
            QTRY_COMPARE_WITH_TIMEOUT(f.output->size(), size, kSettleMs);
        } else {
            QScreen *other = nullptr;
            const QList<QScreen *> screens = QGuiApplication::screens();
            for (QScreen *screen : screens) {
                if (screen != f.output->screen())
                    other = screen;
            }
            pickFromShowOn(f, other->name());
            if (other == OutputPlacement::controlScreen(f.control.get()))
                QTRY_VERIFY_WITH_TIMEOUT(besideProblem(f).isEmpty(), kSettleMs);
            else
                QTRY_COMPARE_WITH_TIMEOUT(f.output->geometry(), other->geometry(), kSettleMs);
        }
        check(step);
    }
    QVERIFY(f.output->isBlackout());
    f.control->setBlackout(false);
    QVERIFY(!firstLitPixel(f.output->grab().toImage()).isEmpty());
}

void TestStageScreens::outputNeverCoversTheOperatorsWindows_data()
{
    QTest::addColumn<int>("orderScreen"); // where the Running Order window is
    QTest::addColumn<QString>("entry");   // what "Show on" picks
    QTest::addColumn<bool>("fullScreen"); // a screen is left for the output

    const int count = int(QGuiApplication::screens().size());
    for (int i = 1; i < count; ++i) {
        const QByteArray name = screenAt(i)->name().toUtf8();
        QTest::addRow("the order on %s, Show on it", name.constData())
            << i << screenAt(i)->name() << false;
        QTest::addRow("the order on %s, Automatic", name.constData())
            << i << QStringLiteral("Automatic") << (count > 2);
    }
}

// "Show on" never puts the output over the Running Order window: on a free
// screen it goes full screen, else it shows as a window in the room left.
void TestStageScreens::outputNeverCoversTheOperatorsWindows()
{
    QFETCH(int, orderScreen);
    QFETCH(QString, entry);
    QFETCH(bool, fullScreen);

    ControlFixture f;
    startOn(f, 0);
    QTRY_VERIFY_WITH_TIMEOUT(f.output->isFullScreen(), kSettleMs);
    RunningOrderWindow *order = f.control->showDesk()->orderWindow();
    order->move(screenAt(orderScreen)->geometry().topLeft() + QPoint(60, 60));
    order->show();
    QVERIFY(QTest::qWaitForWindowExposed(order));

    pickFromShowOn(f, entry);
    QTRY_VERIFY2_WITH_TIMEOUT(coverProblem(f, order).isEmpty() &&
                                  f.output->isFullScreen() == fullScreen,
                              qPrintable(coverProblem(f, order)), kSettleMs);
    if (!fullScreen) {
        // Beside the window on the screen it was meant for.
        QCOMPARE(f.output->screen(), screenAt(orderScreen));
    }
    OutputPlacement::recheck(f.output.get(), f.control.get());
    QVERIFY2(coverProblem(f, order).isEmpty(),
             qPrintable("after a recheck: " + coverProblem(f, order)));

    // The window gone, the output fills the screen again.
    order->close();
    pickFromShowOn(f, entry);
    QTRY_VERIFY_WITH_TIMEOUT(f.output->isFullScreen(), kSettleMs);
}

TESSARIN_TEST_MAIN(TestStageScreens)
#include "tst_stagescreens.moc"
