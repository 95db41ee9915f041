#include "stallwatch.h"
#include "testsupportcore.h"

// When a WebSocket client counts as no longer reading, from what waited for
// it at each look and when. The numbers are the shipped ones: 256 KiB and
// 10 s.
class TestStallWatch : public QObject
{
    Q_OBJECT

private slots:
    void looks_data();
    void looks();
};

namespace {

// What waited for the client at one look, and when.
struct Look
{
    qint64 unsentBytes;
    qint64 atMs;
};

} // namespace

Q_DECLARE_METATYPE(QList<Look>)

void TestStallWatch::looks_data()
{
    QTest::addColumn<QList<Look>>("looks");
    QTest::addColumn<int>("stalledAt"); // the first look that says stalled; -1: none

    const qint64 over = 256 * 1024 + 1;
    const qint64 bound = 256 * 1024;
    QTest::newRow("just over the bound for 10 s")
        << QList<Look>{{over, 1'000}, {over, 10'999}, {over, 11'000}} << 2;
    QTest::newRow("at the bound for a minute") << QList<Look>{{bound, 0}, {bound, 60'000}} << -1;
    QTest::newRow("just under the bound for a minute")
        << QList<Look>{{bound - 1, 0}, {bound - 1, 60'000}} << -1;
    QTest::newRow("megabytes, just short of 10 s")
        << QList<Look>{{8 << 20, 0}, {8 << 20, 9'999}} << -1;
    QTest::newRow("far behind for 10 s at once") << QList<Look>{{8 << 20, 0}, {over, 10'000}} << 1;
    // The time counts from the first look over the bound, not from the last.
    QTest::newRow("behind at every look")
        << QList<Look>{{over, 0}, {over, 4'000}, {over, 8'000}, {over, 10'000}} << 3;
    QTest::newRow("caught up, then behind again")
        << QList<Look>{{over, 0},      {0, 5'000},     {over, 8'000},
                       {over, 10'000}, {over, 17'999}, {over, 18'000}}
        << 5;
    QTest::newRow("down to the bound, then behind again")
        << QList<Look>{{over, 0}, {bound, 5'000}, {over, 8'000}, {over, 17'999}, {over, 18'000}}
        << 4;
}

void TestStallWatch::looks()
{
    QFETCH(QList<Look>, looks);
    QFETCH(int, stalledAt);

    StallWatch watch;
    int first = -1;
    for (int i = 0; i < looks.size() && first < 0; ++i) {
        if (watch.isStalled(looks.at(i).unsentBytes, looks.at(i).atMs))
            first = i;
    }
    QCOMPARE(first, stalledAt);
}

TESSARIN_CORE_TEST_MAIN(TestStallWatch)
#include "tst_stallwatch.moc"
