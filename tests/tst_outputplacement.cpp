// Where the output window goes as an ordinary window on the operator's
// screen: beside the control window where the screen has room, never on it.

#include "outputplacement.h"
#include "testsupport.h"

class TestOutputPlacement : public QObject
{
    Q_OBJECT

private slots:
    void besideRect_data();
    void besideRect();
};

void TestOutputPlacement::besideRect_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("control");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("clear"); // leaves the control window and the gap free

    const QRect fullHd(0, 0, 1920, 1080);
    // The gap between the two frames is 8 px.
    QTest::newRow("room on the right, tops aligned")
        << fullHd << QRect(100, 100, 520, 740) << QRect(628, 100, 800, 500) << true;
    QTest::newRow("right edge near, room on the left")
        << fullHd << QRect(1300, 200, 520, 740) << QRect(492, 200, 800, 500) << true;
    QTest::newRow("wide control, room below")
        << fullHd << QRect(0, 0, 1800, 400) << QRect(0, 408, 800, 500) << true;
    QTest::newRow("wide control low down, room above")
        << fullHd << QRect(300, 600, 1600, 480) << QRect(300, 92, 800, 500) << true;
    QTest::newRow("tall control near the bottom, kept on screen")
        << fullHd << QRect(100, 700, 520, 370) << QRect(628, 580, 800, 500) << true;
    QTest::newRow("centred control, shrunk beside it")
        << QRect(0, 0, 1600, 1000) << QRect(540, 130, 520, 740) << QRect(1068, 130, 532, 332)
        << true;
    QTest::newRow("screen right of another one")
        << QRect(1920, 0, 1280, 1024) << QRect(1950, 50, 520, 740) << QRect(2478, 50, 722, 451)
        << true;
    QTest::newRow("panel at the top of the screen")
        << QRect(0, 30, 1920, 1050) << QRect(100, 0, 520, 500) << QRect(628, 30, 800, 500) << true;
    // A maximised control window leaves nothing; the farthest corner is all
    // there is.
    QTest::newRow("no room anywhere") << fullHd << fullHd << QRect(0, 0, 800, 500) << false;
    QTest::newRow("no room, control in the top left")
        << QRect(0, 0, 1000, 700) << QRect(0, 0, 990, 690) << QRect(200, 200, 800, 500) << false;
}

void TestOutputPlacement::besideRect()
{
    QFETCH(QRect, area);
    QFETCH(QRect, control);
    QFETCH(QRect, expected);
    QFETCH(bool, clear);

    const QRect placed = OutputPlacement::besideRect(area, control, QSize(800, 500));
    QCOMPARE(placed, expected);
    QVERIFY(area.contains(placed));
    if (clear)
        QVERIFY(!placed.intersects(control.adjusted(-8, -8, 8, 8)));
}

TESSARIN_TEST_MAIN(TestOutputPlacement)
#include "tst_outputplacement.moc"
