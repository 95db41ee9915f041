#include "controlfixture.h"
#include "cuestrip.h"
#include "cuetablemodel.h"
#include "liveremote.h"
#include "runningorderwindow.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "showfile.h"
#include "showkeybindings.h"
#include "showtime.h"
#include "stagesettings.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

// The running order at the control window: the strip exists only with a
// running order, the Running Order window runs the cues, the files open
// from the menu, the command line and the last run.
class TestRunningOrderWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutUnchangedWithoutRunningOrder();
    void stripShowsNowNextAndOffset_data();
    void stripShowsNowNextAndOffset();
    void stripButtonsStep();
    void tableGoesAndEdits();
    void menuOpensWindow();
    void filesOpenOrSaySo();
    void remoteSeesTheCue();
    void showKeysStepTheCues();
    void stageShowsCueTitleWhenAsked_data();
    void stageShowsCueTitleWhenAsked();
    void unsavedEditsAreAsked_data();
    void unsavedEditsAreAsked();
    void undoKeysInTheWindow();

private:
    void setNow(const QString &time)
    {
        now = QDateTime(QDate(2026, 5, 1), *ShowTime::parseTimeOfDay(time));
    }
    static RunningOrder gala();
    static QStringList layoutOf(const ControlWindow &window);

    QDateTime now;
};

RunningOrder TestRunningOrderWindow::gala()
{
    RunningOrder order;
    order.title = QStringLiteral("Gala");
    order.plannedStart = QTime(19, 0);
    const std::pair<const char *, int> cues[] = {
        {"Doors", 600}, {"Welcome", 300}, {"Keynote", 1800}};
    for (const auto &[title, seconds] : cues) {
        Cue cue;
        cue.title = QString::fromLatin1(title);
        cue.duration = seconds;
        order.cues.append(cue);
    }
    return order;
}

// The main column's items in order, by class and object name.
QStringList TestRunningOrderWindow::layoutOf(const ControlWindow &window)
{
    QStringList items;
    QLayout *column = window.centralWidget()->layout();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem *item = column->itemAt(i);
        if (QWidget *w = item->widget())
            items << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
        else
            items << QStringLiteral("layout");
    }
    return items;
}

void TestRunningOrderWindow::init()
{
    TestSupport::clearStore();
    setNow(QStringLiteral("19:00"));
}

void TestRunningOrderWindow::layoutUnchangedWithoutRunningOrder()
{
    ControlFixture f;
    f.control->show();
    const QStringList before = layoutOf(*f.control);
    const QSize sizeBefore = f.control->size();
    QVERIFY(!f.control->findChild<CueStrip *>());

    ShowDesk *desk = f.control->showDesk();
    desk->controller()->load(gala());
    QStringList with = before;
    with.insert(1, QStringLiteral("CueStrip#cueStrip"));
    QCOMPARE(layoutOf(*f.control), with);

    desk->closeShow();
    QCOMPARE(layoutOf(*f.control), before);
    QVERIFY(!f.control->findChild<CueStrip *>());
    QCOMPARE(f.control->size(), sizeBefore);
}

void TestRunningOrderWindow::stripShowsNowNextAndOffset_data()
{
    QTest::addColumn<bool>("planned");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("startedAt"); // the current cue's start; empty: not started
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("text");

    QTest::newRow("on time") << true << 0 << "19:00"
                             << "19:00"
                             << "NOW Doors \u00B7 NEXT Welcome \u00B7 on time";
    QTest::newRow("behind") << true << 0 << "19:01:20"
                            << "19:01:20"
                            << "NOW Doors \u00B7 NEXT Welcome \u00B7 +01:20 behind";
    QTest::newRow("ahead") << true << 1 << "19:08"
                           << "19:08"
                           << "NOW Welcome \u00B7 NEXT Keynote \u00B7 -02:00 ahead";
    QTest::newRow("the last cue") << true << 2 << "19:15"
                                  << "19:15"
                                  << "NOW Keynote \u00B7 NEXT \u2014 \u00B7 on time";
    QTest::newRow("no planned start, within time") << false << 0 << "19:00"
                                                   << "19:05"
                                                   << "NOW Doors \u00B7 NEXT Welcome";
}

void TestRunningOrderWindow::stripShowsNowNextAndOffset()
{
    QFETCH(bool, planned);
    QFETCH(int, current);
    QFETCH(QString, startedAt);
    QFETCH(QString, at);
    QFETCH(QString, text);

    ControlFixture f;
    ShowController *show = f.control->showDesk()->controller();
    show->setClock([this] { return now; });
    RunningOrder order = gala();
    if (!planned)
        order.plannedStart.reset();
    show->load(order);
    setNow(startedAt);
    show->go(current);
    f.engine.start();
    setNow(at);
    f.control->showDesk()->strip()->refresh();
    QCOMPARE(f.control->showDesk()->strip()->text(), text);
    f.engine.pause();
}

void TestRunningOrderWindow::stripButtonsStep()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    desk->controller()->load(gala());
    auto *next = f.control->findChild<QPushButton *>(QStringLiteral("cueNextBtn"));
    auto *previous = f.control->findChild<QPushButton *>(QStringLiteral("cuePreviousBtn"));
    QTest::mouseClick(next, Qt::LeftButton);
    // As Set with 5:00: the engine and the fields.
    QCOMPARE(f.engine.remaining(), 300);
    QCOMPARE(f.engine.duration(), 300);
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    QCOMPARE(spins.at(0)->value(), 5);
    QCOMPARE(spins.at(1)->value(), 0);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(desk->controller()->order().current, 2);
    QCOMPARE(desk->strip()->text(), QStringLiteral("This is the last cue."));
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(desk->controller()->order().current, 1);
}

void TestRunningOrderWindow::tableGoesAndEdits()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->setClock([this] { return now; });
    show->load(gala());
    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Tessarin \u2014 Running Order"));
    CueTableModel *model = window->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, CueTableModel::PlannedStart).data().toString(),
             QStringLiteral("19:10:00"));
    QVERIFY(model->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());

    // Return on a row goes there.
    QTableView *view = window->table();
    view->setFocus();
    view->setCurrentIndex(model->index(2, CueTableModel::Title));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(show->order().current, 2);
    QCOMPARE(f.engine.remaining(), 1800);
    QVERIFY(model->index(2, 0).data(Qt::BackgroundRole).isValid());

    // Edits in place: a title, a length, an end time; bad text changes nothing.
    QVERIFY(model->setData(model->index(0, CueTableModel::Title), QStringLiteral("Doors open")));
    QVERIFY(model->setData(model->index(0, CueTableModel::Length), QStringLiteral("12:30")));
    QVERIFY(model->setData(model->index(1, CueTableModel::Length), QStringLiteral("until 19:30")));
    QVERIFY(!model->setData(model->index(1, CueTableModel::Length), QStringLiteral("soon")));
    QVERIFY(!model->setData(model->index(0, CueTableModel::Title), QStringLiteral("  ")));
    QCOMPARE(show->order().cues.at(0).title, QStringLiteral("Doors open"));
    QCOMPARE(show->order().cues.at(0).duration, 750);
    QCOMPARE(model->index(1, CueTableModel::Length).data().toString(),
             QStringLiteral("until 19:30"));
    QCOMPARE(model->index(2, CueTableModel::PlannedStart).data().toString(),
             QStringLiteral("19:30:00"));
    // Keynote is current and planned for 19:30; the show has not begun.
    QCOMPARE(window->offsetText(), QStringLiteral("starts in 30:00"));

    // A drag's drop moves the row; the current cue moves with it.
    QMimeData *data = model->mimeData({model->index(2, 0)});
    QVERIFY(model->dropMimeData(data, Qt::MoveAction, 0, 0, QModelIndex()));
    delete data;
    QCOMPARE(show->order().cues.at(0).title, QStringLiteral("Keynote"));
    QCOMPARE(show->order().current, 0);

    // The ahead/behind follows the clock.
    f.engine.start();
    setNow(QStringLiteral("19:02"));
    window->refreshTime();
    QVERIFY2(window->offsetText().endsWith(QStringLiteral("behind")),
             qPrintable(window->offsetText()));
    f.engine.pause();
    QVERIFY(
        window->grab().save(QDir::temp().filePath(QStringLiteral("tessarin-runningorder.png"))));
}

void TestRunningOrderWindow::menuOpensWindow()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    bool found = false;
    QTimer::singleShot(0, f.control.get(), [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        found = true;
        menu->actions().first()->trigger();
        menu->close();
    });
    emit f.control->customContextMenuRequested(QPoint(20, 20));
    QVERIFY(found);
    QTRY_VERIFY(f.control->showDesk()->orderWindow()->isVisible());
}

void TestRunningOrderWindow::filesOpenOrSaySo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.tessarin-show"));
    QString error;
    QVERIFY(ShowFile::write(gala(), path, &error));
    const QString damaged = dir.filePath(QStringLiteral("damaged.tessarin-show"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"format\":\"tessarin-show\",");
    file.close();
    {
        // On the command line; it is remembered for the next start.
        ControlFixture f;
        f.control->showDesk()->openAtStart({QStringLiteral("--flag"), path});
        QCOMPARE(f.control->showDesk()->controller()->order().count(), 3);
        QVERIFY(f.control->findChild<CueStrip *>());
    }
    {
        ControlFixture f;
        f.control->showDesk()->openAtStart({});
        QCOMPARE(f.control->showDesk()->controller()->order().title, QStringLiteral("Gala"));
        // A damaged file loads nothing, says so and leaves the show as it was.
        QVERIFY(!f.control->showDesk()->openFile(damaged));
        QVERIFY(f.control->showDesk()->lastError().contains(QStringLiteral("damaged")));
        QCOMPARE(f.control->showDesk()->controller()->order().title, QStringLiteral("Gala"));
    }
    QFile::remove(path);
    {
        // The last file gone: the program starts without one, says so once.
        ControlFixture f;
        f.control->showDesk()->openAtStart({});
        QVERIFY(!f.control->showDesk()->controller()->isLoaded());
        QVERIFY(!f.control->showDesk()->lastError().isEmpty());
        QVERIFY(!f.control->findChild<CueStrip *>());
    }
    ControlFixture f;
    f.control->showDesk()->openAtStart({});
    QVERIFY(f.control->showDesk()->lastError().isEmpty());
    const QList<QWidget *> boxes = QApplication::topLevelWidgets();
    for (QWidget *w : boxes) {
        if (w->inherits("QMessageBox"))
            w->close();
    }
}

void TestRunningOrderWindow::remoteSeesTheCue()
{
    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    QCOMPARE(remote.cueCount(), 0);
    QCOMPARE(remote.show().loaded, false);
    QVERIFY(!remote.state().show.loaded);

    ShowController *show = f.control->showDesk()->controller();
    show->setClock([this] { return now; });
    show->load(gala());
    remote.goToCue(1);
    const RemoteState state = remote.state();
    QCOMPARE(state.cue.index, 1);
    QCOMPARE(state.cue.title, QStringLiteral("Welcome"));
    QCOMPARE(state.cue.next, QStringLiteral("Keynote"));
    QCOMPARE(state.cue.plannedStart, QStringLiteral("19:10:00"));
    QCOMPARE(state.show.title, QStringLiteral("Gala"));
    QCOMPARE(state.show.plannedEnd, QStringLiteral("19:45:00"));
    QVERIFY(state.show.hasOffset);
    QCOMPARE(state.duration, 300);
    const RemoteShow list = remote.show();
    QCOMPARE(list.cues.size(), 3);
    QCOMPARE(list.cues.at(2).plannedStart, QStringLiteral("19:15:00"));
    remote.nextCue();
    QCOMPARE(remote.cueIndex(), 2);
    remote.previousCue();
    QCOMPARE(remote.cueIndex(), 1);
}

// The running order's show keys, as the Shortcuts tab assigns them; they do
// nothing while no running order is loaded.
void TestRunningOrderWindow::showKeysStepTheCues()
{
    ShowKeyBindings keys;
    keys.setKey(QStringLiteral("nextCue"), QStringLiteral("N"));
    keys.setKey(QStringLiteral("previousCue"), QStringLiteral("P"));
    keys.setKey(QStringLiteral("restartCue"), QStringLiteral("Shift+R"));
    keys.setKey(QStringLiteral("openRunningOrder"), QStringLiteral("Ctrl+L"));
    QVERIFY(keys.save());
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    QWindow *window = f.control->windowHandle();
    ShowController *show = f.control->showDesk()->controller();
    QTest::keyClick(window, Qt::Key_N);
    QVERIFY(!show->isLoaded());
    QCOMPARE(f.engine.remaining(), 300);

    show->load(gala());
    QTest::keyClick(window, Qt::Key_N);
    QTest::keyClick(window, Qt::Key_N);
    QCOMPARE(show->order().current, 2);
    QCOMPARE(f.engine.remaining(), 1800);
    QTest::keyClick(window, Qt::Key_P);
    QCOMPARE(show->order().current, 1);
    f.engine.addSeconds(-60);
    QTest::keyClick(window, Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(f.engine.remaining(), 300);
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(f.control->showDesk()->orderWindow()->isVisible());
}

void TestRunningOrderWindow::stageShowsCueTitleWhenAsked_data()
{
    QTest::addColumn<bool>("option");
    QTest::newRow("by default the stage is unchanged") << false;
    QTest::newRow("Show the cue title") << true;
}

// The Stage tab's option puts the current cue's title above the time, and
// never its notes; without it the stage shows nothing of the running order.
void TestRunningOrderWindow::stageShowsCueTitleWhenAsked()
{
    QFETCH(bool, option);
    StageSettings stage;
    stage.showCueTitle = option;
    QVERIFY(stage.save());
    ControlFixture f;
    f.output->resize(960, 540);
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));
    auto *title = f.output->findChild<QLabel *>(QStringLiteral("outputCueTitleLabel"));
    QVERIFY(title);
    const QRect timerBefore =
        f.output->findChild<QWidget *>(QStringLiteral("outputTimerLabel"))->geometry();

    RunningOrder order = gala();
    order.cues[0].notes = QStringLiteral("crew only: mic 2");
    f.control->showDesk()->controller()->load(order);
    f.control->showDesk()->controller()->next();
    QCOMPARE(title->isVisible(), option);
    QCOMPARE(f.output->cueTitle(), option ? QStringLiteral("Welcome") : QString());
    if (option) {
        QCOMPARE(title->text(), QStringLiteral("Welcome"));
        QVERIFY(
            f.output->grab().save(QDir::temp().filePath(QStringLiteral("tessarin-stage-cue.png"))));
    } else {
        QTest::qWait(20);
        QCOMPARE(f.output->findChild<QWidget *>(QStringLiteral("outputTimerLabel"))->geometry(),
                 timerBefore);
    }
    const QList<QLabel *> labels = f.output->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        QVERIFY(!label->text().contains(QStringLiteral("crew only")));
    f.control->showDesk()->closeShow();
    QVERIFY(!title->isVisible());
    StageSettings().save();
}

void TestRunningOrderWindow::unsavedEditsAreAsked_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer"); // the button pressed, if asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    QTest::newRow("unedited: no question") << false << int(QMessageBox::Cancel) << false << true;
    QTest::newRow("edited, cancel") << true << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("edited, discard") << true << int(QMessageBox::Discard) << true << true;
}

// Quitting the program with unsaved edits to the running order asks first.
void TestRunningOrderWindow::unsavedEditsAreAsked()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);

    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    ShowController *show = f.control->showDesk()->controller();
    show->load(gala());
    if (edited)
        show->setTitle(QStringLiteral("Gala, revised"));
    bool sawQuestion = false;
    QTimer::singleShot(0, f.control.get(), [&] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                sawQuestion = true;
                box->button(QMessageBox::StandardButton(answer))->click();
            }
        }
    });
    QCOMPARE(f.control->close(), closed);
    QCOMPARE(sawQuestion, asked);
    QCOMPARE(f.control->isVisible(), !closed);
}

// Ctrl+Z and Ctrl+Shift+Z undo and redo the show's steps anywhere in the
// Running Order window; a text field keeps them for its own text.
void TestRunningOrderWindow::undoKeysInTheWindow()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->load(gala());
    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *next = window->findChild<QPushButton *>(QStringLiteral("nextCueBtn"));
    next->click();
    next->click();
    QCOMPARE(show->order().current, 2);
    window->table()->setFocus();
    QWindow *handle = window->windowHandle();
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(show->order().current, 1);
    QCOMPARE(f.engine.remaining(), 300);
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(show->order().current, 2);
    QCOMPARE(f.engine.remaining(), 1800);

    QLineEdit *title = nullptr;
    const QList<QLineEdit *> fields = window->findChildren<QLineEdit *>();
    for (QLineEdit *field : fields) {
        if (field->placeholderText() == QLatin1String("Show title"))
            title = field;
    }
    QVERIFY(title);
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("!"));
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(title->text(), QStringLiteral("Gala"));
    QCOMPARE(show->order().current, 2);
}

TESSARIN_TEST_MAIN(TestRunningOrderWindow)
#include "tst_runningorderwindow.moc"
