/*
 * Saves lists of ready-made texts and reads them back through the application's QSettings store.
 * Every table row saves with one ReadyMessages object and loads with a second, so the comparison
 * sees what went through the store and not what stayed in memory. A last test writes the keys by
 * hand to show that loading does not trust the stored count.
 */
#include "readymessages.h"
#include "testsupportcore.h"

#include <QSettings>
#include <QTest>

// The ready-made messages in the store: what goes in, what comes back.
class TestReadyMessages : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void damagedCountReadsBounded();
};

// Qt Test runs this after every row as well as after every plain test, so keys left by a long list
// cannot turn up in the next load.
void TestReadyMessages::cleanup()
{
    QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"))
        .remove(QStringLiteral("messages"));
}

void TestReadyMessages::roundTrip_data()
{
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("loaded");

    QStringList many;
    // 120 entries go past the limit of 100, so "Message 99" is the last one expected back.
    for (int i = 0; i < 120; ++i)
        many.append(QStringLiteral("Message %1").arg(i));
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("in order") << QStringList{"Wrap up", "Five minutes", "Mic off"}
                              << QStringList{"Wrap up", "Five minutes", "Mic off"};
    QTest::newRow("trimmed, blanks dropped")
        << QStringList{"  Wrap up ", "   ", "", "Go"} << QStringList{"Wrap up", "Go"};
    QTest::newRow("at most 500 characters")
        << QStringList{QString(600, 'x')} << QStringList{QString(500, 'x')};
    QTest::newRow("at most 100") << many << many.mid(0, 100);
    QTest::newRow("markup stays text")
        << QStringList{"<b>Hall A</b> & B"} << QStringList{"<b>Hall A</b> & B"};
    // The line feed and U+2028 come back as a space, U+202E is dropped, and the text holding
    // nothing but a bell character vanishes: five go in, four come out.
    QTest::newRow("one line each")
        << QStringList{"Doors\nopen", QStringLiteral("Key\u2028note"),
                       QStringLiteral("\u202EKEYNOTE 10:00"), QStringLiteral("\u0007"),
                       QStringLiteral("Break\u0007 ")}
        << QStringList{"Doors open", "Key note", "KEYNOTE 10:00", "Break"};
}

void TestReadyMessages::roundTrip()
{
    QFETCH(QStringList, saved);
    QFETCH(QStringList, loaded);

    ReadyMessages messages;
    messages.texts = saved;
    QVERIFY(messages.save());
    ReadyMessages reread;
    reread.load();
    QCOMPARE(reread.texts, loaded);
}

// A count far beyond the list reads no more than the list may hold.
void TestReadyMessages::damagedCountReadsBounded()
{
    {
        // The inner block destroys this object before the load, which writes its pending values
        // out.
        QSettings store(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
        store.setValue(QStringLiteral("messages/count"), 2000000000);
        store.setValue(QStringLiteral("messages/1"), QStringLiteral("First"));
        // Entry 150 lies inside the claimed count but past the limit of 100, so it must not be
        // read.
        store.setValue(QStringLiteral("messages/150"), QStringLiteral("Far out"));
    }
    ReadyMessages messages;
    messages.load();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("First")});
}

TESSARIN_CORE_TEST_MAIN(TestReadyMessages)
#include "tst_readymessages.moc"
