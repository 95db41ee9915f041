/*
 * Drives the running order through its widgets, its controller and a remote, and checks what the
 * operator and the stage would see. Each test builds a ControlFixture and goes from the control
 * window's show desk to the controller, the strip and the Running Order window. Most then load the
 * gala, act by click, key or call, and read back the current cue, the engine's seconds and the
 * shown texts. Where a result hangs on the time of day, the controller gets a clock that reads the
 * member `now`, and the test moves `now` by hand. Settings live in a store that outlasts a
 * fixture, so it is cleared before each test, and tests that mean to restart the program build one
 * fixture after another.
 */
#include "controlfixture.h"
#include "cuerowdelegate.h"
#include "cuestrip.h"
#include "cuetablemodel.h"
#include "galashow.h"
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
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

// The running order at the control window: the strip exists only with a
// running order, the Running Order window runs the cues, the files open
// from the menu, the command line and the last run.
class TestRunningOrderWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and again before each data row. A slot whose
    // name ends in _data fills the table for the slot named without it, so the two have to be
    // renamed together.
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
    void typingInTheTableNeverReachesShowKeys_data();
    void typingInTheTableNeverReachesShowKeys();
    void goIsItsOwnCommand();
    void currentRowStandsOut();
    void expectedStartsAndSkippedCues_data();
    void expectedStartsAndSkippedCues();
    void detailsFollowTheCurrentCue();
    void stripCutsTitlesInTheMiddle();
    void blackoutShowsOnTheOrderAndTheStrip();
    void placeIsRemembered();
    void plannedStartTakesTypedDigits_data();
    void plannedStartTakesTypedDigits();
    void undoKeysInTheWindow();

private:
    // Sets the time that the injected clocks return. The parse result is dereferenced unchecked,
    // so `time` has to be a valid time of day; a test whose data may hold an empty text has to
    // test for that before calling.
    void setNow(const QString &time)
    {
        // The date is fixed, so no result depends on the day the test runs.
        now = QDateTime(QDate(2026, 5, 1), *ShowTime::parseTimeOfDay(time));
    }
    static QStringList layoutOf(const ControlWindow &window);
    // The Running Order window of `f`, shown and active, with the clock of
    // this test and the gala loaded; null if it never became active.
    RunningOrderWindow *openActive(ControlFixture &f);

    // The clock lambdas capture `this` and read the member at each call, so a controller sees a
    // later setNow() without a new setClock().
    QDateTime now;
};

// The main column's items in order, by class and object name.
QStringList TestRunningOrderWindow::layoutOf(const ControlWindow &window)
{
    QStringList items;
    QLayout *column = window.centralWidget()->layout();
    for (int i = 0; i < column->count(); ++i) {
        // An item without a widget, such as a nested layout, is listed as plain "layout". A change
        // inside it does not show in the list; one that adds, removes or moves an item of the
        // column does.
        QLayoutItem *item = column->itemAt(i);
        if (QWidget *w = item->widget())
            items << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
        else
            items << QStringLiteral("layout");
    }
    return items;
}

namespace {

// Keys as the window system delivers them: Qt's shortcut map first, then
// the focus widget.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The click goes to the native window and not to a widget, so that shortcuts get their turn.
    // windowHandle() is null until the window has been created natively, so the window has to be
    // shown first.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Types `text` one key click at a time, by the same route as press(), so a letter that is also a
// show key could trigger it. Only Latin-1 text works: toLatin1() gives 0 for other characters.
void type(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// An editor of one of the table's cells has the keyboard.
bool editing(const QTableView *view)
{
    QWidget *focus = QApplication::focusWidget();
    // The detail fields of the same window are line edits too; the ancestor check keeps them from
    // counting as a cell's editor.
    return focus && qobject_cast<QLineEdit *>(focus) && view->isAncestorOf(focus);
}

// `cell` comes from visualRect(), which counts from the viewport's corner, so `image` has to be a
// grab of the viewport and not of the window. For a cell from x = 100 that is 200 wide, right() is
// 299 and the pixel is taken at x = 296.
QColor pixelIn(const QImage &image, const QRect &cell)
{
    // Near the cell's right end, clear of its text.
    return image.pixelColor(cell.right() - 3, cell.center().y());
}

} // namespace

// Callers check the result before they use it: without an active window there is no focus widget
// in it, and keys sent there would test nothing.
RunningOrderWindow *TestRunningOrderWindow::openActive(ControlFixture &f)
{
    ShowDesk *desk = f.control->showDesk();
    // The clock goes in before the load, so that whatever is worked out from the time on loading
    // uses `now` and not the real time.
    desk->controller()->setClock([this] { return now; });
    desk->controller()->load(galaShow());
    f.control->show();
    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

void TestRunningOrderWindow::init()
{
    // Shortcuts, stage options, the last file and the window's place are all kept in the store.
    // Left there, one test's values would be picked up by the next test's fixture.
    TestSupport::clearStore();
    // This is the gala's planned start, so a test that uses the clock and leaves it alone is
    // exactly on time.
    setNow(QStringLiteral("19:00"));
}

// Compares the main column before loading, with a show and after closing it. The strip may add
// itself at one place and nothing else may move; closing has to give back both the old list and
// the old window size.
void TestRunningOrderWindow::layoutUnchangedWithoutRunningOrder()
{
    ControlFixture f;
    f.control->show();
    const QStringList before = layoutOf(*f.control);
    const QSize sizeBefore = f.control->size();
    QVERIFY(!f.control->findChild<CueStrip *>());

    ShowDesk *desk = f.control->showDesk();
    desk->controller()->load(galaShow());
    QStringList with = before;
    // The strip is expected as the second item: a column of A, B, C becomes A, CueStrip#cueStrip,
    // B, C.
    with.insert(1, QStringLiteral("CueStrip#cueStrip"));
    QCOMPARE(layoutOf(*f.control), with);

    desk->closeShow();
    QCOMPARE(layoutOf(*f.control), before);
    // findChild() finds hidden children as well, so the strip has to be out of the object tree
    // when closeShow() returns; hiding it would not be enough.
    QVERIFY(!f.control->findChild<CueStrip *>());
    QCOMPARE(f.control->size(), sizeBefore);
}

// The gala's cues are planned for 19:00, 19:10 and 19:15. The offset in each row is the difference
// between the current cue's start and its planned time.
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
    // Doors is planned for 19:00 and starts at 19:01:20, 80 seconds late, which reads +01:20.
    QTest::newRow("behind") << true << 0 << "19:01:20"
                            << "19:01:20"
                            << "NOW Doors \u00B7 NEXT Welcome \u00B7 +01:20 behind";
    // Welcome is planned for 19:10 and starts at 19:08, 120 seconds early, which reads -02:00.
    QTest::newRow("ahead") << true << 1 << "19:08"
                           << "19:08"
                           << "NOW Welcome \u00B7 NEXT Keynote \u00B7 -02:00 ahead";
    // With no cue after it, a dash stands in the place of the next title.
    QTest::newRow("the last cue") << true << 2 << "19:15"
                                  << "19:15"
                                  << "NOW Keynote \u00B7 NEXT \u2014 \u00B7 on time";
    // Without a planned start there is nothing to compare with, so the text ends after the next
    // title. Doors has 10:00 and only five minutes have passed.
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
    RunningOrder order = galaShow();
    // `order` is this test's own copy, so taking out the planned start has to happen before
    // load().
    if (!planned)
        order.plannedStart.reset();
    show->load(order);
    // The clock is moved before go() and start(), since starting the engine is what records the
    // cue's actual start. Moved afterwards, the rows would have 19:00 as their start.
    setNow(startedAt);
    show->go(current);
    f.engine.start();
    setNow(at);
    // The clock jumped without any event that tells the strip, so it is refreshed by hand before
    // its text is read.
    f.control->showDesk()->strip()->refresh();
    QCOMPARE(f.control->showDesk()->strip()->text(), text);
    f.engine.pause();
}

// Steps with the strip's own buttons: forward to the end, once more against the end, then back.
void TestRunningOrderWindow::stripButtonsStep()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    desk->controller()->load(galaShow());
    auto *next = f.control->findChild<QPushButton *>(QStringLiteral("cueNextBtn"));
    auto *previous = f.control->findChild<QPushButton *>(QStringLiteral("cuePreviousBtn"));
    QTest::mouseClick(next, Qt::LeftButton);
    // As Set with 5:00: the engine and the fields.
    QCOMPARE(f.engine.remaining(), 300);
    QCOMPARE(f.engine.duration(), 300);
    // The fields are found by their order among the window's children: minutes first, then
    // seconds, so 300 seconds reads as 5 and 0. A spin box added before them would shift these
    // indexes.
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    QCOMPARE(spins.at(0)->value(), 5);
    QCOMPARE(spins.at(1)->value(), 0);
    // The first of these clicks goes from cue 1 to cue 2, the last one. The second has nowhere to
    // go: the index stays and the strip says why.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(desk->controller()->order().current, 2);
    QCOMPARE(desk->strip()->text(), QStringLiteral("This is the last cue."));
    // One step back from 2 gives 1, so the click that had no cue to go to was not counted as a
    // step.
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(desk->controller()->order().current, 1);
}

// One show is carried through the whole test, so each part starts from what the part before left:
// going to a cue, editing cells, moving a row, then the offset. A change to an early edit alters
// the planned times checked further down.
void TestRunningOrderWindow::tableGoesAndEdits()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->setClock([this] { return now; });
    show->load(galaShow());
    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Tessarin \u2014 Running Order"));
    CueTableModel *model = window->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, CueTableModel::PlannedStart).data().toString(),
             QStringLiteral("19:10:00"));
    // Only the current cue's row has a background from the model, which is how these checks tell
    // which row the table takes for the current one.
    QVERIFY(model->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());

    // Ctrl+Return on a row goes there.
    QTableView *view = window->table();
    // A key sent to the window reaches the table only while the window is active and the table has
    // the focus, so both are arranged before the key click.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    view->setFocus();
    view->setCurrentIndex(model->index(2, CueTableModel::Title));
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(show->order().current, 2);
    QCOMPARE(f.engine.remaining(), 1800);
    QVERIFY(model->index(2, 0).data(Qt::BackgroundRole).isValid());

    // Edits in place: a title, a length, an end time; bad text changes nothing.
    QVERIFY(model->setData(model->index(0, CueTableModel::Title), QStringLiteral("Doors open")));
    // Lengths are kept in seconds: 12:30 becomes 12 * 60 + 30 = 750.
    QVERIFY(model->setData(model->index(0, CueTableModel::Length), QStringLiteral("12:30")));
    // This gives Welcome a fixed end instead of a length. The refused "soon" below has to leave it
    // in place, as the refused blank title has to leave "Doors open".
    QVERIFY(model->setData(model->index(1, CueTableModel::Length), QStringLiteral("until 19:30")));
    QVERIFY(!model->setData(model->index(1, CueTableModel::Length), QStringLiteral("soon")));
    QVERIFY(!model->setData(model->index(0, CueTableModel::Title), QStringLiteral("  ")));
    QCOMPARE(show->order().cues.at(0).title, QStringLiteral("Doors open"));
    QCOMPARE(show->order().cues.at(0).duration, 750);
    QCOMPARE(model->index(1, CueTableModel::Length).data().toString(),
             QStringLiteral("until 19:30"));
    // Doors now ends at 19:12:30. With its old five minutes Welcome would end at 19:17:30, but its
    // fixed end counts, so Keynote is planned for 19:30.
    QCOMPARE(model->index(2, CueTableModel::PlannedStart).data().toString(),
             QStringLiteral("19:30:00"));
    // Keynote is current and planned for 19:30; the show has not begun.
    QCOMPARE(window->offsetText(), QStringLiteral("starts in 30:00"));

    // A drag's drop moves the row; the current cue moves with it.
    QMimeData *data = model->mimeData({model->index(2, 0)});
    // Dropping at row 0 puts the dragged row before the first one. Keynote goes from index 2 to 0,
    // and since it is the current cue, `current` has to go from 2 to 0 with it.
    QVERIFY(model->dropMimeData(data, Qt::MoveAction, 0, 0, QModelIndex()));
    // The caller owns what mimeData() returns; in a real drag the drag object would take it over.
    delete data;
    QCOMPARE(show->order().cues.at(0).title, QStringLiteral("Keynote"));
    QCOMPARE(show->order().current, 0);

    // The ahead/behind follows the clock.
    f.engine.start();
    // Two minutes pass on the clock while the engine has not counted them down, so the cue will
    // end later than planned and the show is behind.
    setNow(QStringLiteral("19:02"));
    window->refreshTime();
    QVERIFY2(window->offsetText().endsWith(QStringLiteral("behind")),
             qPrintable(window->offsetText()));
    f.engine.pause();
    // The picture is left in the temp folder to be looked at; the check is only that it could be
    // written.
    QVERIFY(
        window->grab().save(QDir::temp().filePath(QStringLiteral("tessarin-runningorder.png"))));
}

// Opens the right-click menu for real and picks its first entry from inside it.
void TestRunningOrderWindow::menuOpensWindow()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    bool found = false;
    // The menu runs its own event loop while the signal below is being handled, so code after the
    // emit cannot reach it while it is open. The timer is set first and fires inside that loop.
    // The references it captures hold because the emit does not return before the menu has closed.
    QTimer::singleShot(0, f.control.get(), [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        found = true;
        // The entry is taken by position: opening the Running Order window has to stay the menu's
        // first action.
        menu->actions().first()->trigger();
        menu->close();
    });
    emit f.control->customContextMenuRequested(QPoint(20, 20));
    // If no menu was open when the timer fired, the lambda returned early and this fails here,
    // before the wait for the window.
    QVERIFY(found);
    QTRY_VERIFY(f.control->showDesk()->orderWindow()->isVisible());
}

// Plays four starts of the program one after another. Each fixture is one run; it ends with its
// scope, and the next run knows only what is in the store and on disk. The order matters: the
// first run has the path remembered, the second opens it from memory, the third finds the file
// gone, and the fourth has nothing left to open.
void TestRunningOrderWindow::filesOpenOrSaySo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.tessarin-show"));
    QString error;
    QVERIFY(ShowFile::write(galaShow(), path, &error));
    const QString damaged = dir.filePath(QStringLiteral("damaged.tessarin-show"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text breaks off after one key, so the file exists and can be read but is not complete
    // JSON.
    file.write("{\"format\":\"tessarin-show\",");
    file.close();
    {
        // On the command line; it is remembered for the next start.
        ControlFixture f;
        // The flag stands before the path, so opening has to pass over an argument that is no show
        // file.
        f.control->showDesk()->openAtStart({QStringLiteral("--flag"), path});
        QCOMPARE(f.control->showDesk()->controller()->order().count(), 3);
        QVERIFY(f.control->findChild<CueStrip *>());
    }
    {
        ControlFixture f;
        // No arguments: the gala can only come from the path the first run left in the store.
        f.control->showDesk()->openAtStart({});
        QCOMPARE(f.control->showDesk()->controller()->order().title, QStringLiteral("Gala"));
        // A damaged file loads nothing, says so and leaves the show as it was.
        QVERIFY(!f.control->showDesk()->openFile(damaged));
        QVERIFY(f.control->showDesk()->lastError().contains(QStringLiteral("damaged")));
        QCOMPARE(f.control->showDesk()->controller()->order().title, QStringLiteral("Gala"));
    }
    // The remembered path stays in the store while its file goes, which is the state the next run
    // starts from.
    QFile::remove(path);
    {
        // The last file gone: the program starts without one, says so once.
        ControlFixture f;
        f.control->showDesk()->openAtStart({});
        QVERIFY(!f.control->showDesk()->controller()->isLoaded());
        QVERIFY(!f.control->showDesk()->lastError().isEmpty());
        QVERIFY(!f.control->findChild<CueStrip *>());
    }
    // The run before reported the missing file and no longer has it remembered, so this start is
    // without an error.
    ControlFixture f;
    f.control->showDesk()->openAtStart({});
    QVERIFY(f.control->showDesk()->lastError().isEmpty());
    // The messages are top-level boxes that may still be open. One left visible could be taken for
    // the question by unsavedEditsAreAsked(), which looks through the visible message boxes.
    const QList<QWidget *> boxes = QApplication::topLevelWidgets();
    for (QWidget *w : boxes) {
        if (w->inherits("QMessageBox"))
            w->close();
    }
}

// Follows one show from the remote's side. The remote gives a short state about the current cue
// and, apart from it, the list of all cues; both carry revision numbers that tell what has
// changed.
void TestRunningOrderWindow::remoteSeesTheCue()
{
    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    // With no show loaded the remote still answers: a count of zero and `loaded` false.
    QCOMPARE(remote.cueCount(), 0);
    QCOMPARE(remote.show().loaded, false);
    QVERIFY(!remote.state().show.loaded);

    ShowController *show = f.control->showDesk()->controller();
    show->setClock([this] { return now; });
    show->load(galaShow());
    remote.goToCue(1);
    // `state` is a copy taken at this moment. The comparisons further down set it against fresh
    // calls of remote.state(), so it must not be read again in between.
    const RemoteState state = remote.state();
    QCOMPARE(state.cue.index, 1);
    QCOMPARE(state.cue.title, QStringLiteral("Welcome"));
    QCOMPARE(state.cue.next, QStringLiteral("Keynote"));
    // Welcome comes after the ten minutes of Doors, so 19:00 becomes 19:10. The end is 19:00 plus
    // 10 + 5 + 30 minutes, 19:45.
    QCOMPARE(state.cue.plannedStart, QStringLiteral("19:10:00"));
    QCOMPARE(state.show.title, QStringLiteral("Gala"));
    QCOMPARE(state.show.plannedEnd, QStringLiteral("19:45:00"));
    QVERIFY(state.show.hasOffset);
    QCOMPARE(state.duration, 300);
    const RemoteShow list = remote.show();
    QCOMPARE(list.cues.size(), 3);
    QCOMPARE(list.cues.at(2).plannedStart, QStringLiteral("19:15:00"));
    // State and list carry the same two numbers while nothing changes, so a list fetched earlier
    // can be matched against a later state.
    QCOMPARE(list.planRevision, state.show.planRevision);
    QCOMPARE(list.revision, state.show.revision);
    // Forward to 2 and back to 1 ends on the cue the state was taken at, so a higher revision
    // comes from the steps and not from a different cue.
    remote.nextCue();
    QCOMPARE(remote.cueIndex(), 2);
    remote.previousCue();
    QCOMPARE(remote.cueIndex(), 1);
    // Steps move the revision, not the plan's; an edit moves both.
    QVERIFY(remote.state().show.revision > state.show.revision);
    QCOMPARE(remote.state().show.planRevision, state.show.planRevision);
    // Index 2 is Keynote while Welcome, index 1, is current: the plan changes without touching the
    // cue that is on.
    show->removeCue(2);
    QVERIFY(remote.state().show.planRevision > state.show.planRevision);
    QCOMPARE(remote.show().planRevision, remote.state().show.planRevision);
}

// The running order's show keys, as the Shortcuts tab assigns them; they do
// nothing while no running order is loaded.
void TestRunningOrderWindow::showKeysStepTheCues()
{
    // The keys are saved before the fixture is built, so its windows find them in the store when
    // they are made.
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
    // Without a show the key has to leave both the controller and the engine alone; 300 is the
    // time the fixture's engine has from the start.
    QTest::keyClick(window, Qt::Key_N);
    QVERIFY(!show->isLoaded());
    QCOMPARE(f.engine.remaining(), 300);

    show->load(galaShow());
    // Two presses go from Doors over Welcome to Keynote, whose 30:00 are 1800 seconds.
    QTest::keyClick(window, Qt::Key_N);
    QTest::keyClick(window, Qt::Key_N);
    QCOMPARE(show->order().current, 2);
    QCOMPARE(f.engine.remaining(), 1800);
    QTest::keyClick(window, Qt::Key_P);
    QCOMPARE(show->order().current, 1);
    // Takes the cue from 300 to 240 seconds first. Without this the engine would show 300 whether
    // or not the restart key worked.
    f.engine.addSeconds(-60);
    QTest::keyClick(window, Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(f.engine.remaining(), 300);
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(f.control->showDesk()->orderWindow()->isVisible());
}

// The row with the option off checks that nothing on the stage moves; the other checks that the
// title appears.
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
    // The option is saved before the fixture is made, so the stage starts with it.
    StageSettings stage;
    stage.showCueTitle = option;
    QVERIFY(stage.save());
    ControlFixture f;
    f.output->resize(960, 540);
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));
    auto *title = f.output->findChild<QLabel *>(QStringLiteral("outputCueTitleLabel"));
    // The label exists with the option off as well and is then hidden, so the visibility checks
    // below hold for both rows.
    QVERIFY(title);
    // Measured before a show is loaded, as the place the time has to keep when the option is off.
    const QRect timerBefore =
        f.output->findChild<QWidget *>(QStringLiteral("outputTimerLabel"))->geometry();

    RunningOrder order = galaShow();
    order.cues[0].notes = QStringLiteral("crew only: mic 2");
    f.control->showDesk()->controller()->load(order);
    // Steps to Welcome, so the title expected on the stage is not the one the show was loaded
    // with.
    f.control->showDesk()->controller()->next();
    QCOMPARE(title->isVisible(), option);
    QCOMPARE(f.output->cueTitle(), option ? QStringLiteral("Welcome") : QString());
    if (option) {
        QCOMPARE(title->text(), QStringLiteral("Welcome"));
        QVERIFY(
            f.output->grab().save(QDir::temp().filePath(QStringLiteral("tessarin-stage-cue.png"))));
    } else {
        // A layout change is carried out later, from the event loop. The short wait gives it time
        // to happen, or the geometry could match only because nothing had been laid out again yet.
        QTest::qWait(20);
        QCOMPARE(f.output->findChild<QWidget *>(QStringLiteral("outputTimerLabel"))->geometry(),
                 timerBefore);
    }
    // Looks through all labels of the output, shown or hidden and with either option, so the notes
    // may not even be kept ready there.
    const QList<QLabel *> labels = f.output->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        QVERIFY(!label->text().contains(QStringLiteral("crew only")));
    f.control->showDesk()->closeShow();
    QVERIFY(!title->isVisible());
    StageSettings().save();
}

// `answer` is the button to press if the question comes. In the unedited row no question is
// expected, so its value goes unused there.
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
    show->load(galaShow());
    // Loading alone leaves nothing to save; a new title is the smallest edit that does.
    if (edited)
        show->setTitle(QStringLiteral("Gala, revised"));
    bool sawQuestion = false;
    // close() waits in the question's own event loop, so the answer has to be lined up before it.
    // Without a question close() returns at once and the timer has not fired; as it is bound to
    // the control window, it is dropped with the window and does not touch the captured locals
    // later.
    QTimer::singleShot(0, f.control.get(), [&] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                sawQuestion = true;
                box->button(QMessageBox::StandardButton(answer))->click();
            }
        }
    });
    // close() returns false when the window refuses to close, which is what Cancel has to lead to.
    // The window then has to be still visible.
    QCOMPARE(f.control->close(), closed);
    QCOMPARE(sawQuestion, asked);
    QCOMPARE(f.control->isVisible(), !closed);
}

// `edited` is the column that ends up with the text. It differs from `column` where the typing
// starts on a cell that takes no text, the number or the planned start: there the title is edited.
// "Room 2" alone has R, O and Space in it, three letters that would each do something as a show
// key.
void TestRunningOrderWindow::typingInTheTableNeverReachesShowKeys_data()
{
    QTest::addColumn<int>("column"); // where the typing starts
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("text");

    // R is Reset, Space is Start/Pause and O shows the output.
    QTest::newRow("a title on its cell")
        << int(CueTableModel::Title) << "Room 2" << int(CueTableModel::Title) << "Room 2";
    QTest::newRow("an end time on the length") << int(CueTableModel::Length) << "until 19:39"
                                               << int(CueTableModel::Length) << "until 19:39";
    QTest::newRow("on the number, the title")
        << int(CueTableModel::Number) << "Room 2" << int(CueTableModel::Title) << "Room 2";
    QTest::newRow("on the planned start, the title")
        << int(CueTableModel::PlannedStart) << "Oops" << int(CueTableModel::Title) << "Oops";
}

// With a row selected and no editor open, typing starts editing the cell
// with what was typed, as in a spreadsheet, and Return ends the edit: the
// show keys among the letters reach nothing, and Return goes to no cue.
void TestRunningOrderWindow::typingInTheTableNeverReachesShowKeys()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, edited);
    QFETCH(QString, text);

    ControlFixture f;
    RunningOrderWindow *window = openActive(f);
    QVERIFY(window);
    // With the engine running, each show key would leave a trace: Space would stop it, R would put
    // its time back up, and O would show the output.
    f.engine.start();
    // Calls the engine's tick by name instead of waiting three seconds: 600 becomes 597. The slot
    // has to keep the name onTimeout, or invokeMethod() returns false.
    for (int i = 0; i < 3; ++i)
        QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
    const int left = f.engine.remaining();
    QTableView *view = window->table();
    view->setFocus();
    // Row 1 is not the current cue, so a Return that went to the selected cue would show as
    // `current` changing from 0 to 1.
    view->setCurrentIndex(window->model()->index(1, column));

    type(window, typed);
    press(window, Qt::Key_Return);
    QCOMPARE(window->model()->index(1, edited).data(Qt::EditRole).toString(), text);
    QVERIFY(f.engine.isRunning());
    // Real ticks may come in during the typing, so the time may be lower than 597. A reset would
    // bring it back above that.
    QVERIFY(f.engine.remaining() <= left);
    QVERIFY(!f.output->isVisible());
    QCOMPARE(f.control->showDesk()->controller()->order().current, 0);

    // Return alone opens the cell's editor, and Escape closes it unchanged.
    press(window, Qt::Key_Return);
    QVERIFY(editing(view));
    press(window, Qt::Key_Escape);
    QVERIFY(!editing(view));
    // The editor was opened on the finished text, so after Escape the cell still has to hold what
    // was typed before.
    QCOMPARE(window->model()->index(1, edited).data(Qt::EditRole).toString(), text);
    QCOMPARE(f.control->showDesk()->controller()->order().current, 0);
    QVERIFY(f.engine.isRunning());
    f.engine.pause();
}

// Go is Ctrl+Return or the Go button; a double-click edits, as Return does.
void TestRunningOrderWindow::goIsItsOwnCommand()
{
    ControlFixture f;
    RunningOrderWindow *window = openActive(f);
    QVERIFY(window);
    ShowController *show = f.control->showDesk()->controller();
    QTableView *view = window->table();
    view->setFocus();
    view->setCurrentIndex(window->model()->index(2, CueTableModel::Number));

    // visualRect() counts from the viewport's corner, so the double-click is sent to the viewport
    // and not to the table itself.
    const QRect number = view->visualRect(window->model()->index(2, CueTableModel::Number));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, number.center());
    QCOMPARE(show->order().current, 0);
    QVERIFY(editing(view));
    // The number cannot be edited, so the double-click opens the title of the same row.
    QCOMPARE(view->currentIndex().column(), int(CueTableModel::Title));
    // The editor is closed first, so that the Ctrl+Return below comes to the table and not to an
    // open editor.
    press(window, Qt::Key_Escape);

    press(window, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(show->order().current, 2);
    QCOMPARE(f.engine.remaining(), 1800);
    // Going to a cue sets its time and leaves a stopped engine stopped; starting is a step of its
    // own.
    QVERIFY(!f.engine.isRunning());

    // The Go button acts on the row that is current in the table, so that row is chosen before the
    // click.
    view->setCurrentIndex(window->model()->index(1, CueTableModel::Title));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("goCueBtn")), Qt::LeftButton);
    QCOMPARE(show->order().current, 1);
    QCOMPARE(f.engine.remaining(), 300);
}

// The current cue's row has its own colour band, the same whether it is
// selected or not; the selection is a quieter colour that never hides it.
void TestRunningOrderWindow::currentRowStandsOut()
{
    ControlFixture f;
    RunningOrderWindow *window = openActive(f);
    QVERIFY(window);
    f.control->showDesk()->controller()->go(1);
    QTableView *view = window->table();
    CueTableModel *model = window->model();
    // The number is the row plus one, with the mark in front on the current cue only: row 1 reads
    // as 2 with a mark, row 2 as a bare 3.
    QCOMPARE(model->index(1, CueTableModel::Number).data().toString(), QStringLiteral("\u25B6 2"));
    QCOMPARE(model->index(2, CueTableModel::Number).data().toString(), QStringLiteral("3"));

    const auto cell = [&](int row) {
        return view->visualRect(model->index(row, CueTableModel::Title));
    };
    // Row 1 is the current cue, row 2 is selected and row 0 is neither, so one picture has all
    // three colours to compare.
    view->selectRow(2);
    QImage shot = view->viewport()->grab().toImage();
    const QColor current = pixelIn(shot, cell(1));
    const QColor selected = pixelIn(shot, cell(2));
    const QColor plain = pixelIn(shot, cell(0));
    QCOMPARE(current, CueRowDelegate::currentColour());
    QCOMPARE(selected, CueRowDelegate::selectionColour());
    QVERIFY(current != plain && selected != plain);

    // Selected, the current row keeps its band.
    view->selectRow(1);
    shot = view->viewport()->grab().toImage();
    QCOMPARE(pixelIn(shot, cell(1)), CueRowDelegate::currentColour());
    // Row 2 has lost the selection and has to look like row 0 did in the first picture.
    QCOMPARE(pixelIn(shot, cell(2)), plain);
    // Its edge at the left.
    const QRect first = view->visualRect(model->index(1, CueTableModel::Number));
    // One pixel in from the left border, within the edge and clear of the band beside it.
    QCOMPARE(shot.pixelColor(first.left() + 1, first.center().y()), CueRowDelegate::edgeColour());
    QVERIFY(window->grab().save(
        QDir::temp().filePath(QStringLiteral("tessarin-runningorder-current.png"))));
}

// A started cue has an actual start and no expected one; for a cue to come it is the other way
// round. The expected times run on from the clock plus what the engine has left.
void TestRunningOrderWindow::expectedStartsAndSkippedCues_data()
{
    QTest::addColumn<QString>("startedAt"); // the first cue's start; empty: only set
    QTest::addColumn<int>("ticks");         // seconds the timer ran since
    QTest::addColumn<int>("jumpTo");        // a cue gone to then; -1: none
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QString>("ends");

    // Doors 10:00, Welcome 5:00, Keynote 30:00, planned from 19:00 to 19:45.
    QTest::newRow("before the show")
        << QString() << 0 << -1 << "18:50" << QStringList{"19:00:00", "19:10:00", "19:15:00"}
        << QStringList{"", "", ""} << "planned end 19:45:00 \u00B7 expected end 19:45:00";
    // 120 ticks leave 480 of Doors' 600 seconds: 19:02 plus 8:00 is 19:10, as planned.
    QTest::newRow("on time, two minutes in")
        << "19:00" << 120 << -1 << "19:02" << QStringList{"", "19:10:00", "19:15:00"}
        << QStringList{"19:00:00", "", ""} << "planned end 19:45:00 \u00B7 expected end 19:45:00";
    // Doors has its full 10:00 left at 19:01:20, so Welcome is expected at 19:11:20, Keynote at
    // 19:16:20 and the end at 19:46:20, all 80 seconds late.
    QTest::newRow("begun 80 seconds late")
        << "19:01:20" << 0 << -1 << "19:01:20" << QStringList{"", "19:11:20", "19:16:20"}
        << QStringList{"19:01:20", "", ""} << "planned end 19:45:00 \u00B7 expected end 19:46:20";
    // At 19:05 the show jumps from Doors to Keynote with the engine running, so Keynote starts
    // then and ends 30 minutes later, at 19:35. Welcome was passed over, and Keynote has begun, so
    // no cue has an expected start.
    QTest::newRow("Welcome skipped") << "19:00" << 300 << 2 << "19:05" << QStringList{"", "", ""}
                                     << QStringList{"19:00:00", "skipped", "19:05:00"}
                                     << "planned end 19:45:00 \u00B7 expected end 19:35:00";
}

// Each cue still to come has its expected start, which the show's expected
// end follows from; a cue the show passed without running it says so.
void TestRunningOrderWindow::expectedStartsAndSkippedCues()
{
    QFETCH(QString, startedAt);
    QFETCH(int, ticks);
    QFETCH(int, jumpTo);
    QFETCH(QString, at);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, started);
    QFETCH(QString, ends);

    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->setClock([this] { return now; });
    show->load(galaShow());
    setNow(at);
    show->go(0);
    // An empty start means the cue is set but not running. It must not reach setNow(), which needs
    // a valid time.
    if (!startedAt.isEmpty()) {
        setNow(startedAt);
        f.engine.start();
        // The ticks move only the engine, and setNow(at) below moves only the clock. The rows keep
        // the two in step: 120 ticks go with 19:00 to 19:02.
        for (int i = 0; i < ticks; ++i)
            QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
    }
    setNow(at);
    // The jump comes after the clock is at `at`, so the cue jumped to gets that time as its start.
    if (jumpTo >= 0)
        show->go(jumpTo);
    // The window is not opened here; its model and labels can be read without it being on the
    // screen.
    RunningOrderWindow *window = desk->orderWindow();
    window->refreshTime();
    CueTableModel *model = window->model();
    QStringList expectedShown, startedShown;
    for (int row = 0; row < model->rowCount(); ++row) {
        expectedShown << model->index(row, CueTableModel::ExpectedStart).data().toString();
        startedShown << model->index(row, CueTableModel::ActualStart).data().toString();
    }
    QCOMPARE(expectedShown, expected);
    QCOMPARE(startedShown, started);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("showEnds"))->text(), ends);
    QCOMPARE(model->headerData(CueTableModel::ExpectedStart, Qt::Horizontal).toString(),
             QStringLiteral("Expected"));
    f.engine.pause();
}

// The detail fields show the current cue and say so, or the cue the
// operator picked, until that one comes up; what is typed stays with the
// cue it was typed for, even if the show moves on meanwhile.
void TestRunningOrderWindow::detailsFollowTheCurrentCue()
{
    ControlFixture f;
    RunningOrderWindow *window = openActive(f);
    QVERIFY(window);
    ShowController *show = f.control->showDesk()->controller();
    RunningOrder order = galaShow();
    order.cues[0].speaker = QStringLiteral("Ana");
    order.cues[1].speaker = QStringLiteral("Ben");
    order.cues[2].speaker = QStringLiteral("Cleo");
    // Replaces the plain gala that openActive() loaded with one whose speakers tell the three cues
    // apart.
    show->load(order);
    auto *about = window->findChild<QLabel *>(QStringLiteral("detailsCue"));
    QLineEdit *speaker = nullptr;
    // The field is found by its placeholder text, so a change to that text has to be made here
    // too.
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (edit->placeholderText() == QLatin1String("Speaker"))
            speaker = edit;
    }
    QVERIFY(speaker);
    QCOMPARE(speaker->text(), QStringLiteral("Ana"));
    QCOMPARE(about->text(), QStringLiteral("Cue 1 \u00B7 Doors \u2014 the current cue"));
    // Nothing has been picked yet, so the details move with the show from Ana to Ben.
    show->next();
    QCOMPARE(speaker->text(), QStringLiteral("Ben"));

    // Picked with the mouse: the details are Keynote's while Welcome runs.
    QTableView *view = window->table();
    const QRect keynote = view->visualRect(window->model()->index(2, CueTableModel::Title));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, keynote.center());
    QCOMPARE(speaker->text(), QStringLiteral("Cleo"));
    QCOMPARE(about->text(), QStringLiteral("Cue 3 \u00B7 Keynote \u2014 not the current cue"));
    QCOMPARE(window->detailsRow(), 2);
    // The show steps back to Doors while Keynote stays picked, so the details do not move.
    show->previous();
    QCOMPARE(speaker->text(), QStringLiteral("Cleo"));
    // Keynote comes up: the details follow the show again.
    show->go(2);
    QCOMPARE(about->text(), QStringLiteral("Cue 3 \u00B7 Keynote \u2014 the current cue"));
    // Going to Keynote ended the pick. A step back to Welcome now takes the details along, where a
    // pick still held would keep Cleo.
    show->previous();
    QCOMPARE(speaker->text(), QStringLiteral("Ben"));

    // Typing for Welcome while the show moves on to Keynote.
    speaker->setFocus();
    // Everything is selected, so the typing replaces Ben instead of adding to it.
    speaker->selectAll();
    type(window, QStringLiteral("Dan"));
    show->next();
    QCOMPARE(speaker->text(), QStringLiteral("Dan"));
    // Return stores the text with Welcome, the cue it was typed for, although Keynote is current
    // by now. Cleo must still be there for Keynote.
    press(window, Qt::Key_Return);
    QCOMPARE(show->order().cues.at(1).speaker, QStringLiteral("Dan"));
    QCOMPARE(show->order().cues.at(2).speaker, QStringLiteral("Cleo"));
    // Once the field is left, the details catch up with the show and are Keynote's.
    view->setFocus();
    QCOMPARE(speaker->text(), QStringLiteral("Cleo"));
    QCOMPARE(window->detailsRow(), 2);
}

// Long titles lose their middle, so that both ends of both show; the tool
// tip has the whole line.
void TestRunningOrderWindow::stripCutsTitlesInTheMiddle()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    ShowController *show = f.control->showDesk()->controller();
    RunningOrder order = galaShow();
    // Both titles are too long for the strip side by side, and each has a distinct start and end
    // to recognise after the cut.
    order.cues[0].title = QStringLiteral("Keynote: the state of live events in the year ahead, "
                                         "with questions");
    order.cues[1].title = QStringLiteral("Panel: how we stage a conference for two thousand "
                                         "people, day two");
    show->load(order);
    CueStrip *strip = f.control->showDesk()->strip();
    // The cut depends on the width of the line, so the strip has to be laid out and visible before
    // it is refreshed and read.
    QTRY_VERIFY(strip->isVisible());
    strip->refresh();
    // This is the line as cut to fit, while the tool tip checked at the end keeps both titles
    // whole.
    const QString shown = strip->shownCuesText();
    const QStringList parts = shown.split(QStringLiteral(" \u00B7 NEXT "));
    QCOMPARE(parts.size(), 2);
    QVERIFY2(parts.at(0).startsWith(QStringLiteral("NOW ")), qPrintable(shown));
    // Each title as its start, an ellipsis and its end.
    const QStringList titles{order.cues[0].title, order.cues[1].title};
    for (int i = 0; i < 2; ++i) {
        // mid(4) drops the four characters of "NOW "; the second part begins with the title
        // itself.
        const QString cut = i == 0 ? parts.at(0).mid(4) : parts.at(1);
        const QStringList ends = cut.split(QStringLiteral("\u2026"));
        // Two pieces mean exactly one ellipsis in the title. At least three characters have to be
        // left on each side of it, and they have to match the full title's start and end.
        QVERIFY2(ends.size() == 2, qPrintable(cut));
        QVERIFY2(ends.at(0).size() > 2 && ends.at(1).size() > 2, qPrintable(cut));
        QVERIFY2(titles.at(i).startsWith(ends.at(0)) && titles.at(i).endsWith(ends.at(1)),
                 qPrintable(cut));
    }
    auto *line = strip->findChild<QLabel *>(QStringLiteral("cueStripText"));
    QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= line->width());
    // The BLACKOUT mark takes room from the line, which is cut again.
    const int wide = line->width();
    f.control->setBlackout(true);
    // The mark is laid out later, from the event loop, so the test waits for the line to get
    // narrower before it measures the text again.
    QTRY_VERIFY(line->width() < wide);
    QVERIFY(line->fontMetrics().horizontalAdvance(strip->shownCuesText()) <= line->width());
    // "wo" is the end of "day two": even in the narrower line the second title keeps its last
    // letters.
    QVERIFY2(strip->shownCuesText().endsWith(QStringLiteral("wo")),
             qPrintable(strip->shownCuesText()));
    QVERIFY(strip->toolTip().contains(order.cues[0].title));
    QVERIFY(strip->toolTip().contains(order.cues[1].title));
}

// A black stage shows on the Running Order window, which can lift it, and
// on the strip.
void TestRunningOrderWindow::blackoutShowsOnTheOrderAndTheStrip()
{
    ControlFixture f;
    RunningOrderWindow *window = openActive(f);
    QVERIFY(window);
    auto *mark = window->findChild<QPushButton *>(QStringLiteral("orderBlackoutMark"));
    auto *stripMark =
        f.control->showDesk()->strip()->findChild<QLabel *>(QStringLiteral("cueStripBlackout"));
    QVERIFY(mark && stripMark);
    QVERIFY(!mark->isVisible() && !stripMark->isVisible());
    // Measured without the mark, to show below that the mark does not push the offset aside when
    // it appears.
    const QRect offset = window->findChild<QLabel *>(QStringLiteral("showOffset"))->geometry();

    f.control->setBlackout(true);
    QVERIFY(mark->isVisible());
    QVERIFY(stripMark->isVisible());
    QCOMPARE(stripMark->text(), QStringLiteral("BLACKOUT"));
    // The offset stays where it was.
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("showOffset"))->geometry(), offset);
    // The mark in the window is a button, and clicking it has to lift the blackout everywhere: in
    // the live state, on the output and in both marks. The strip's mark is only a label.
    QTest::mouseClick(mark, Qt::LeftButton);
    QVERIFY(!f.live.isBlackout());
    QVERIFY(!f.output->isBlackout());
    QVERIFY(!mark->isVisible() && !stripMark->isVisible());

    // A window made during a blackout shows it from the start.
    f.control->setBlackout(true);
    // Closing the show removes the strip and loading builds a new one. `stripMark` belonged to the
    // old strip and must not be used from here on, so the mark is looked up again.
    f.control->showDesk()->closeShow();
    f.control->showDesk()->controller()->load(galaShow());
    // isHidden() tells whether the mark itself is hidden, whatever the state of its parents, so
    // the new strip need not be on the screen yet.
    QVERIFY(!f.control->showDesk()
                 ->strip()
                 ->findChild<QLabel *>(QStringLiteral("cueStripBlackout"))
                 ->isHidden());
}

// The window opens where it was left, at the size it had, also after the
// program ended with it open.
void TestRunningOrderWindow::placeIsRemembered()
{
    // Three fixtures stand for three runs: the first closes the window, the second ends with it
    // open, and the third only reads where it was left.
    const QRect place(180, 120, 900, 660);
    {
        ControlFixture f;
        RunningOrderWindow *window = f.control->showDesk()->orderWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setGeometry(place);
        // The window system may apply a geometry late, so the test waits until the window really
        // is there; closed earlier, it could store another place.
        QTRY_COMPARE(window->geometry(), place);
        window->close();
        // Reads the store directly, to see that closing the window has already written the place
        // and not only the end of the program.
        QVERIFY(!QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"))
                     .value(RunningOrderWindow::placeKey())
                     .toByteArray()
                     .isEmpty());
    }
    // 40 to the right and 30 down gives (220, 150) at the same size, so the last check can tell
    // the second run's place from the first's.
    const QRect moved = place.translated(40, 30);
    {
        ControlFixture f;
        RunningOrderWindow *window = f.control->showDesk()->orderWindow();
        // The place is already right before show(), so the window does not open elsewhere and then
        // jump.
        QCOMPARE(window->geometry(), place);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->setGeometry(moved);
        QTRY_COMPARE(window->geometry(), moved);
        // The program ends with the window open.
    }
    ControlFixture f;
    // The second run never called close() on the window, so this place was written while the
    // fixture was being taken down.
    QCOMPARE(f.control->showDesk()->orderWindow()->geometry(), moved);
}

// The field starts at the gala's 19:00. Four digits are a whole time wherever the click was, while
// two digits change only the part that was clicked.
void TestRunningOrderWindow::plannedStartTakesTypedDigits_data()
{
    QTest::addColumn<QString>("how"); // "tick", "click hours", "click minutes", "tab"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("planned");

    QTest::newRow("ticked, then typed") << "tick"
                                        << "1534" << QTime(15, 34);
    QTest::newRow("clicked on the minutes, four digits") << "click minutes"
                                                         << "1534" << QTime(15, 34);
    QTest::newRow("clicked on the hours, four digits") << "click hours"
                                                       << "0815" << QTime(8, 15);
    // With three digits the first alone is the hour: 930 is 9:30.
    QTest::newRow("three digits") << "click minutes"
                                  << "930" << QTime(9, 30);
    // Only the minutes are replaced; the hour stays 19.
    QTest::newRow("two digits on the minutes") << "click minutes"
                                               << "45" << QTime(19, 45);
    // Only the hour is replaced; the minutes stay 00.
    QTest::newRow("two digits on the hours") << "click hours"
                                             << "21" << QTime(21, 0);
    // Leading zeros count as digits: 0005 is 00:05 and not minute 5 of the old hour.
    QTest::newRow("five past midnight") << "click minutes"
                                        << "0005" << QTime(0, 5);
}

// The planned start takes the time as typed, wherever the field was clicked.
void TestRunningOrderWindow::plannedStartTakesTypedDigits()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QTime, planned);

    ControlFixture f;
    RunningOrderWindow *window = openActive(f);
    QVERIFY(window);
    ShowController *show = f.control->showDesk()->controller();
    auto *field = window->findChild<QTimeEdit *>(QStringLiteral("plannedStart"));
    // The time field has a line edit inside that takes the mouse, so the clicks go to that.
    auto *text = field->findChild<QLineEdit *>();
    QVERIFY(field && text);
    if (how == QLatin1String("tick")) {
        // Without a planned start the box is unticked and the field disabled, which is the state
        // the tick starts from.
        show->setPlannedStart(std::nullopt);
        QVERIFY(!field->isEnabled());
        // The click is near the left corner, on the box itself; the middle of the widget could lie
        // beyond its text. Ticking has to pass the keyboard to the field, or the digits would go
        // elsewhere.
        QTest::mouseClick(window->findChild<QCheckBox *>(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, 8));
        QVERIFY(field->hasFocus());
    } else {
        const bool minutes = how == QLatin1String("click minutes");
        const QRect box = text->rect();
        // Four pixels from the left is on the hours, four from the right on the minutes.
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier,
                          QPoint(minutes ? box.right() - 4 : 4, box.center().y()));
        // The click selects its part once it has placed the cursor.
        QCoreApplication::processEvents();
    }
    type(window, typed);
    press(window, Qt::Key_Return);
    QCOMPARE(show->order().plannedStart, std::optional<QTime>(planned));
}

// Ctrl+Z and Ctrl+Shift+Z undo and redo the show's steps anywhere in the
// Running Order window; a text field keeps them for its own text.
void TestRunningOrderWindow::undoKeysInTheWindow()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->load(galaShow());
    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *next = window->findChild<QPushButton *>(QStringLiteral("nextCueBtn"));
    // Two clicks make two steps, 0 to 1 and 1 to 2, so one undo has to stop at 1 and not go back
    // to the start.
    next->click();
    next->click();
    QCOMPARE(show->order().current, 2);
    // The table takes the keyboard, so the keys below are the show's and not a text field's.
    window->table()->setFocus();
    QWindow *handle = window->windowHandle();
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(show->order().current, 1);
    // Undo brings back the cue's time along with the cue: 300 seconds for Welcome, and 1800 for
    // Keynote after the redo.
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
    // The typed character gives the field something of its own to undo. Ctrl+Z has to turn "Gala!"
    // back into "Gala" and leave the show at cue 2.
    QTest::keyClicks(title, QStringLiteral("!"));
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(title->text(), QStringLiteral("Gala"));
    QCOMPARE(show->order().current, 2);
}

// The class with Q_OBJECT is declared in this .cpp and not in a header, so the generated moc code
// has to be included here, after the class.
TESSARIN_TEST_MAIN(TestRunningOrderWindow)
#include "tst_runningorderwindow.moc"
