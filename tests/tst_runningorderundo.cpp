#include "controlfixture.h"
#include "cuestrip.h"
#include "cuetablemodel.h"
#include "galashow.h"
#include "runningorderwindow.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "showtime.h"
#include "testsupport.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

// The running order at the operator's desk through a show day: armed when
// opened, START as Go, undo and redo from the control window's menu, and
// the question before the cue that is on goes. (The Running Order window's
// undo keys are in tst_runningorderwindow.)
class TestRunningOrderUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void armedBeforeTheShow();
    void removingTheCurrentCueAsks();
    void stripMenuUndoes();

private:
    void setNow(const QString &time)
    {
        now = QDateTime(QDate(2026, 5, 1), *ShowTime::parseTimeOfDay(time));
    }

    QDateTime now;
};

void TestRunningOrderUndo::init()
{
    TestSupport::clearStore();
    setNow(QStringLiteral("19:00"));
}

// A show opened before its planned start is armed: the stage has the
// first cue's time, the strip and the window say when it starts, and
// START runs the first cue as Go does.
void TestRunningOrderUndo::armedBeforeTheShow()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->setClock([this] { return now; });
    setNow(QStringLiteral("18:55:48"));
    show->load(galaShow());
    QCOMPARE(f.engine.remaining(), 600);
    QVERIFY(!f.engine.isRunning());
    QCOMPARE(desk->strip()->text(),
             QStringLiteral("NOW Doors \u00B7 NEXT Welcome \u00B7 starts in 4:12"));
    desk->openOrderWindow();
    QCOMPARE(desk->orderWindow()->offsetText(), QStringLiteral("starts in 4:12"));
    // The wait counts down with the clock while the timer stands.
    setNow(QStringLiteral("18:55:50"));
    QTRY_COMPARE(desk->strip()->text(),
                 QStringLiteral("NOW Doors \u00B7 NEXT Welcome \u00B7 starts in 4:10"));
    QTRY_COMPARE(desk->orderWindow()->offsetText(), QStringLiteral("starts in 4:10"));

    f.live.setDuration(90); // the operator's own count meanwhile
    setNow(QStringLiteral("19:00"));
    f.named<QPushButton>("startBtn")->click();
    QVERIFY(f.engine.isRunning());
    QCOMPARE(f.engine.remaining(), 600);
    QCOMPARE(show->order().cues.at(0).actualStart,
             std::optional<qint64>(ShowTime::localSeconds(now)));
    desk->strip()->refresh();
    QCOMPARE(desk->strip()->text(), QStringLiteral("NOW Doors \u00B7 NEXT Welcome \u00B7 on time"));
    f.engine.pause();
}

// Removing the cue that is on asks first, Cancel the default; removed, the
// cue after it is current with its time, and undo brings both back.
void TestRunningOrderUndo::removingTheCurrentCueAsks()
{
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    ShowController *show = desk->controller();
    show->load(galaShow());
    show->go(1);
    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    auto *remove = window->findChild<QPushButton *>(QStringLiteral("removeCueBtn"));
    window->table()->setCurrentIndex(window->model()->index(1, CueTableModel::Title));

    const auto answerWith = [&](const QString &how, QString *text, bool *cancelIsDefault) {
        QTimer::singleShot(0, window, [=] {
            auto *box = window->findChild<QMessageBox *>(QStringLiteral("removeCurrentQuestion"));
            if (!box)
                return;
            *text = box->text();
            *cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            if (how == QLatin1String("return")) {
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *b : buttons) {
                if (b->text() == how)
                    b->click();
            }
        });
    };
    QString asked;
    bool cancelIsDefault = false;
    answerWith(QStringLiteral("return"), &asked, &cancelIsDefault);
    remove->click();
    QCOMPARE(asked, QStringLiteral("Remove \u201CWelcome\u201D, the cue that is on now? The show "
                                   "goes to the cue after it."));
    QVERIFY(cancelIsDefault);
    QCOMPARE(show->order().count(), 3);

    asked.clear();
    answerWith(QStringLiteral("Remove"), &asked, &cancelIsDefault);
    remove->click();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(show->order().count(), 2);
    QCOMPARE(show->order().currentCue()->title, QStringLiteral("Keynote"));
    QCOMPARE(f.engine.remaining(), 1800);

    // A cue that is not on goes without a question.
    asked.clear();
    window->table()->setCurrentIndex(window->model()->index(0, CueTableModel::Title));
    answerWith(QStringLiteral("Remove"), &asked, &cancelIsDefault);
    remove->click();
    QCoreApplication::processEvents();
    QVERIFY(asked.isEmpty());
    QCOMPARE(show->order().count(), 1);

    QVERIFY(show->undo());
    QVERIFY(show->undo());
    QCOMPARE(show->order().count(), 3);
    QCOMPARE(show->order().currentCue()->title, QStringLiteral("Welcome"));
    QCOMPARE(f.engine.remaining(), 300);
}

// The control window's right-click menu, over the strip too, has Undo and
// Redo named after the step.
void TestRunningOrderUndo::stripMenuUndoes()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    ShowController *show = f.control->showDesk()->controller();
    show->load(galaShow());
    QTest::mouseClick(f.control->findChild<QPushButton *>(QStringLiteral("cueNextBtn")),
                      Qt::LeftButton);
    QCOMPARE(show->order().current, 1);
    const auto pick = [&](const char *name, QString *text) {
        QTimer::singleShot(0, f.control.get(), [=] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (auto *action = menu->findChild<QAction *>(QLatin1String(name))) {
                *text = action->text();
                if (action->isEnabled())
                    action->trigger();
            }
            menu->close();
        });
    };
    QString text;
    pick("undoCueAction", &text);
    const QPoint onStrip = f.control->showDesk()->strip()->geometry().center();
    emit f.control->customContextMenuRequested(onStrip);
    QCOMPARE(text, QStringLiteral("Undo Next cue"));
    QCOMPARE(show->order().current, 0);
    pick("redoCueAction", &text);
    emit f.control->customContextMenuRequested(onStrip);
    QCOMPARE(text, QStringLiteral("Redo Next cue"));
    QCOMPARE(show->order().current, 1);
}

TESSARIN_TEST_MAIN(TestRunningOrderUndo)
#include "tst_runningorderundo.moc"
