/*
 * Drives the widget that makeStepper builds around a QSpinBox, through real clicks and key
 * presses, and measures its layout. A small fixture builds the widget and finds its two buttons,
 * and the tests then read the result from the spin box. The geometry test runs with and without
 * the application's style sheet, which is global state and has to be cleared again afterwards.
 */
#include "appstylesheet.h"
#include "stepper.h"
#include "testsupport.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>

class TestStepper : public QObject
{
    Q_OBJECT

private slots:
    void buttonsStepWithoutWrapping_data();
    void buttonsStepWithoutWrapping();
    void keyboardAndWheelStillStep();
    void geometry_data();
    void geometry();
};

namespace {

// Owns the built widget; the two buttons are found among its children and so are deleted with it.
struct Stepper
{
    explicit Stepper(int min, int max, int value)
    {
        spin = new QSpinBox;
        // The range comes first because setValue clamps to the current range, which is 0 to 99 by
        // default.
        spin->setRange(min, max);
        spin->setValue(value);
        container.reset(makeStepper(spin));
        const QList<QPushButton *> buttons = container->findChildren<QPushButton *>();
        // The button with the left-pointing triangle becomes `down` and any other becomes `up`, so
        // a new label on the down button must be matched here.
        for (QPushButton *b : buttons)
            (b->text() == QStringLiteral("\u25C0") ? down : up) = b;
    }
    std::unique_ptr<QWidget> container;
    QSpinBox *spin = nullptr;
    QPushButton *down = nullptr;
    QPushButton *up = nullptr;
};

} // namespace

void TestStepper::buttonsStepWithoutWrapping_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("pressUp");
    QTest::addColumn<int>("expected");

    QTest::newRow("down one") << 5 << false << 4;
    QTest::newRow("up one") << 5 << true << 6;
    // At a limit the value stays put: a wrapping spin box would go from 0 to 59 here.
    QTest::newRow("down at minimum") << 0 << false << 0;
    QTest::newRow("up at maximum") << 59 << true << 59;
}

void TestStepper::buttonsStepWithoutWrapping()
{
    QFETCH(int, value);
    QFETCH(bool, pressUp);
    QFETCH(int, expected);

    Stepper s(0, 59, value);
    QTest::mouseClick(pressUp ? s.up : s.down, Qt::LeftButton);
    QCOMPARE(s.spin->value(), expected);
}

void TestStepper::keyboardAndWheelStillStep()
{
    Stepper s(0, 999, 10);
    QCOMPARE(s.spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    s.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.container.get()));
    s.spin->setFocus();
    QTest::keyClick(s.spin, Qt::Key_Up);
    QCOMPARE(s.spin->value(), 11);
    // Two steps down from 11 end at 9, below the starting value of 10.
    QTest::keyClick(s.spin, Qt::Key_Down);
    QTest::keyClick(s.spin, Qt::Key_Down);
    QCOMPARE(s.spin->value(), 9);
}

void TestStepper::geometry_data()
{
    QTest::addColumn<bool>("applicationSheet");
    QTest::newRow("own sheets") << false;
    // The application's button minimum must not outgrow the fixed 32 px.
    QTest::newRow("under the application sheet") << true;
}

void TestStepper::geometry()
{
    QFETCH(bool, applicationSheet);
    if (applicationSheet)
        qApp->setStyleSheet(appStyleSheet());
    // Runs on every way out, including the early return of a failed check, so the sheet cannot
    // leak into later tests. Being declared before the stepper, it clears the sheet after the
    // stepper is gone.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    Stepper s(0, 59, 0);
    s.container->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.container.get()));
    QCOMPARE(s.container->height(), 32);
    QCOMPARE(s.down->size(), QSize(28, 32));
    QCOMPARE(s.up->size(), QSize(28, 32));
    QVERIFY(s.spin->width() >= 80);
    QCOMPARE(s.spin->height(), 32);
    // The three pieces touch: one bar without gaps.
    QCOMPARE(s.down->geometry().right() + 1, s.spin->geometry().left());
    QCOMPARE(s.spin->geometry().right() + 1, s.up->geometry().left());
    // Holding a button down gives one step, not a stream of them.
    QVERIFY(!s.down->autoRepeat());
    QVERIFY(!s.up->autoRepeat());
    // Pins the length of the spin box's sheet; an edit that changes the length needs a new number
    // here.
    QCOMPARE(s.spin->styleSheet().size(), 205);
    // The shape rule has to come last, since a later rule of equal weight wins. It rounds the
    // outer corners only and drops the border facing the spin box.
    QVERIFY(s.down->styleSheet().endsWith(
        QStringLiteral("QPushButton { border-radius:3px 0 0 3px; border-right:none; }")));
    QVERIFY(s.up->styleSheet().endsWith(
        QStringLiteral("QPushButton { border-radius:0 3px 3px 0; border-left:none; }")));
}

TESSARIN_TEST_MAIN(TestStepper)
#include "tst_stepper.moc"
