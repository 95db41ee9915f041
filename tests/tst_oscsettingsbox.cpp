/*
 * Checks the OSC settings group by filling its child widgets, found by type or by the start of
 * their text, and comparing what ends up in a RemoteSettings record. Values go in with load(), are
 * edited through the widgets, and come out with store(), which returns false and leaves the record
 * alone when the allow list is refused. The parser behind that refusal is also tested directly,
 * with a table of texts and exact error messages. The last test repeats the round trip through the
 * page that holds the group.
 */
#include "oscsettingsbox.h"
#include "remotesettings.h"
#include "remotesettingspage.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Matches only the start of the caption, so the rest of the wording may change. Null when no
// button matches.
QRadioButton *radio(QWidget *box, const QString &text)
{
    const QList<QRadioButton *> buttons = box->findChildren<QRadioButton *>();
    for (QRadioButton *button : buttons) {
        if (button->text().startsWith(text))
            return button;
    }
    return nullptr;
}

// Hidden labels are found too, so a match does not prove that the text is on screen; callers check
// isVisible() separately. Null when nothing matches.
QLabel *labelStartingWith(QWidget *box, const QString &text)
{
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().startsWith(text))
            return label;
    }
    return nullptr;
}

// The switch, the local-only choice, the list and the feedback port all differ from the defaults,
// so a field that load() or store() skipped would show up in a comparison.
RemoteSettings sample()
{
    RemoteSettings settings;
    settings.oscEnabled = true;
    settings.oscPort = 9000;
    settings.oscLocalOnly = false;
    settings.oscAllowed = {QStringLiteral("192.168.1.20"), QStringLiteral("fe80::1")};
    settings.oscFeedbackHost = QStringLiteral("192.168.1.20");
    settings.oscFeedbackPort = 9001;
    return settings;
}

} // namespace

// The OSC group of the Remote tab: what it shows, what it stores, and the
// allow list it refuses.
class TestOscSettingsBox : public QObject
{
    Q_OBJECT

private slots:
    void allowList_data();
    void allowList();
    void loadThenStoreKeepsEverything();
    void badLineStoresNothing_data();
    void badLineStoresNothing();
    void statusLine();
    void offDisablesTheRest();
    void remoteTabStoresTheGroup();
};

void TestOscSettingsBox::allowList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("error");

    QTest::newRow("one IPv4") << "192.168.1.20" << QStringList{"192.168.1.20"} << "";
    QTest::newRow("IPv6 and IPv4, blanks and spaces") << "  fe80::1 \n\n10.0.0.5\n"
                                                      << QStringList{"fe80::1", "10.0.0.5"} << "";
    // Addresses come back in their short form: leading zeros go and the run of zero groups becomes
    // "::".
    QTest::newRow("IPv6 written long")
        << "2001:0db8:0000:0000:0000:0000:0000:0001" << QStringList{"2001:db8::1"} << "";
    // A mapped address keeps its IPv6 form and is not reduced to 10.0.0.1.
    QTest::newRow("IPv4-mapped") << "::ffff:10.0.0.1" << QStringList{"::ffff:10.0.0.1"} << "";
    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("a host name") << "stage-pc" << QStringList{}
                                 << "Line 1 is not an IPv4 or IPv6 address: stage-pc";
    QTest::newRow("short IPv4") << "10.1" << QStringList{}
                                << "Line 1 is not an IPv4 or IPv6 address: 10.1";
    QTest::newRow("octet past 255")
        << "10.0.0.256" << QStringList{} << "Line 1 is not an IPv4 or IPv6 address: 10.0.0.256";
    QTest::newRow("a range") << "10.0.0.0/24" << QStringList{}
                             << "Line 1 is not an IPv4 or IPv6 address: 10.0.0.0/24";
    QTest::newRow("with a port") << "10.0.0.1:9000" << QStringList{}
                                 << "Line 1 is not an IPv4 or IPv6 address: 10.0.0.1:9000";
    QTest::newRow("bad second line, counting blanks")
        << "10.0.0.1\n\nlighting desk" << QStringList{}
        << "Line 3 is not an IPv4 or IPv6 address: lighting desk";
}

void TestOscSettingsBox::allowList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, addresses);
    QFETCH(QString, error);

    QString reason;
    const std::optional<QStringList> parsed = OscSettingsBox::parseAllowList(text, &reason);
    QCOMPARE(reason, error);
    // Empty text is a valid, empty list, so it must give a value rather than nullopt. Rows with an
    // error never compare their addresses column.
    QCOMPARE(parsed.has_value(), error.isEmpty());
    if (parsed)
        QCOMPARE(*parsed, addresses);
}

void TestOscSettingsBox::loadThenStoreKeepsEverything()
{
    OscSettingsBox box;
    box.load(sample());
    RemoteSettings stored;
    QVERIFY(box.store(stored));
    const RemoteSettings expected = sample();
    QCOMPARE(stored.oscEnabled, expected.oscEnabled);
    QCOMPARE(stored.oscPort, expected.oscPort);
    QCOMPARE(stored.oscLocalOnly, expected.oscLocalOnly);
    QCOMPARE(stored.oscAllowed, expected.oscAllowed);
    QCOMPARE(stored.oscFeedbackHost, expected.oscFeedbackHost);
    QCOMPARE(stored.oscFeedbackPort, expected.oscFeedbackPort);

    // The defaults: off, this computer only, no feedback.
    box.load(RemoteSettings());
    // The record still holds the sample values here, so store() has to overwrite them, clearing
    // the list included.
    QVERIFY(box.store(stored));
    QVERIFY(!stored.oscEnabled);
    QCOMPARE(stored.oscPort, int(RemoteSettings::kDefaultOscPort));
    QVERIFY(stored.oscLocalOnly);
    QVERIFY(stored.oscAllowed.isEmpty());
    QCOMPARE(stored.oscFeedbackPort, 0);
}

void TestOscSettingsBox::badLineStoresNothing_data()
{
    QTest::addColumn<bool>("listChosen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("a name in the list") << true << "192.168.1.20\nstage-pc"
                                        << "Line 2 is not an IPv4 or IPv6 address: stage-pc";
    QTest::newRow("a bad line kept while local only")
        << false << "stage-pc"
        << "Line 1 is not an IPv4 or IPv6 address: stage-pc";
    // Blanks alone parse without error into an empty list; it is refused only because the list is
    // the chosen mode.
    QTest::newRow("the list chosen but empty")
        << true << "  \n"
        << "Add at least one address, or accept from this computer only.";
}

void TestOscSettingsBox::badLineStoresNothing()
{
    QFETCH(bool, listChosen);
    QFETCH(QString, text);
    QFETCH(QString, error);

    OscSettingsBox box;
    box.load(sample());
    // isVisible() is true only when the parents are shown as well, so the box must be on screen
    // before the error label is checked.
    box.show();
    radio(&box, listChosen ? QStringLiteral("These") : QStringLiteral("This computer"))
        ->setChecked(true);
    box.findChild<QPlainTextEdit *>()->setPlainText(text);
    // A valid edit beside the bad list: if store() wrote fields before checking the list, the port
    // would become 5000 instead of staying 9000.
    box.findChild<QSpinBox *>()->setValue(5000);

    RemoteSettings stored = sample();
    QVERIFY(!box.store(stored));
    QCOMPARE(stored.oscPort, 9000);
    QCOMPARE(stored.oscAllowed, sample().oscAllowed);
    QLabel *shown = labelStartingWith(&box, error);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());

    // Corrected, it stores and the error goes.
    box.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("10.0.0.7"));
    // In the local-only row the list is not in force, yet its corrected address is stored all the
    // same.
    QVERIFY(box.store(stored));
    QCOMPARE(stored.oscPort, 5000);
    QCOMPARE(stored.oscAllowed, QStringList{"10.0.0.7"});
    QVERIFY(!shown->isVisible());
}

void TestOscSettingsBox::statusLine()
{
    OscSettingsBox box;
    box.show();
    box.setStatus(QStringLiteral("Port 4871 is in use"));
    QLabel *status = labelStartingWith(&box, QStringLiteral("Port 4871"));
    QVERIFY(status);
    QVERIFY(status->isVisible());
    // An empty status hides the label. The pointer was taken earlier because a search by the old
    // text could no longer be relied on.
    box.setStatus(QString());
    QVERIFY(!status->isVisible());
    QVERIFY(labelStartingWith(&box, QStringLiteral("OSC has no passwords")));
}

void TestOscSettingsBox::offDisablesTheRest()
{
    OscSettingsBox box;
    box.load(RemoteSettings());
    QVERIFY(!box.findChild<QPlainTextEdit *>()->isEnabled());
    QVERIFY(!box.findChild<QLineEdit *>()->isEnabled());
    box.findChild<QCheckBox *>()->setChecked(true);
    // The defaults accept this computer only, yet the list becomes editable: it follows the OSC
    // switch, not the chosen mode.
    QVERIFY(box.findChild<QPlainTextEdit *>()->isEnabled());
    QVERIFY(box.findChild<QSpinBox *>()->isEnabled());
}

// On the Remote tab, the group's fields travel with the rest of the record,
// and a bad allow list keeps the whole tab from being stored.
void TestOscSettingsBox::remoteTabStoresTheGroup()
{
    RemoteSettingsPage page;
    RemoteSettings loaded = sample();
    loaded.port = 4999;
    page.load(loaded);
    RemoteSettings stored;
    QVERIFY(page.store(stored));
    QCOMPARE(stored.port, 4999);
    QCOMPARE(stored.oscPort, 9000);
    QCOMPARE(stored.oscAllowed, sample().oscAllowed);

    page.oscBox()->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("stage-pc"));
    // A fresh record, while the page still holds port 4999: finding the default port afterwards
    // shows that the refused list also held back fields outside the group.
    RemoteSettings untouched;
    QVERIFY(!page.store(untouched));
    QCOMPARE(untouched.port, int(RemoteSettings::kDefaultPort));
    QVERIFY(!untouched.oscEnabled);
}

TESSARIN_TEST_MAIN(TestOscSettingsBox)
#include "tst_oscsettingsbox.moc"
