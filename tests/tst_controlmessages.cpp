#include "controlfixture.h"
#include "liveremote.h"
#include "readymessages.h"
#include "readymessagespage.h"
#include "remoteactions.h"
#include "showkeybindings.h"
#include "showntext.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>

namespace {

const QStringList kReady{QStringLiteral("Five minutes left"), QStringLiteral("Wrap up, please"),
                         QStringLiteral("<b>Mic</b> & stand")};

void storeReady(const QStringList &texts)
{
    ReadyMessages messages;
    messages.texts = texts;
    QVERIFY(messages.save());
}

// One way of putting a message on stage, as the operator or a controller
// would take it.
enum Path { FieldPush, FieldReturn, RemoteText, RemoteIndex, OscIndex, ListMenu };

void push(ControlFixture &f, LiveRemote &remote, Path path, const QString &text, int index)
{
    auto *edit = f.control->findChild<QLineEdit *>();
    const RemoteActions actions(&remote);
    switch (path) {
    case FieldPush:
        edit->setText(text);
        f.button(QStringLiteral("Push"))->click();
        break;
    case FieldReturn:
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case RemoteText:
        QVERIFY(actions.run(QStringLiteral("message"), {{QStringLiteral("text"), text}}).ok());
        break;
    case RemoteIndex: // as HTTP's query gives it
        QVERIFY(
            actions
                .run(QStringLiteral("message"), {{QStringLiteral("index"), QString::number(index)}})
                .ok());
        break;
    case OscIndex: // as OSC's int argument gives it
        QVERIFY(actions.run(QStringLiteral("message"), {{QStringLiteral("index"), index}}).ok());
        break;
    case ListMenu: {
        auto *button = f.named<QToolButton>("messageListBtn");
        // The menu is filled as it opens.
        emit button->menu()->aboutToShow();
        button->menu()->actions().at(index)->trigger();
        break;
    }
    }
}

bool markerLit(const ControlFixture &f)
{
    const auto *marker = f.named<QLabel>("onStageMarker");
    return marker && !marker->isHidden() && marker->styleSheet().contains(QLatin1String("#1a6633"));
}

} // namespace

// The control window's side of stage messages: whatever put a message on
// stage, the operator's field shows it; ready-made ones from every path.
class TestControlMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fieldShowsWhatIsOnStage_data();
    void fieldShowsWhatIsOnStage();
    void draftStaysAndMarkerDims();
    void clearFromAnywhereClearsField_data();
    void clearFromAnywhereClearsField();
    void emptyListKeepsRowAsItWas();
    void readyMessagesOfferedWhileTyping();
    void flashFromRemoteFlashesStage();
    void messagesTabEditsList();
    void messagesTabKeepsOneLine();
    void showKeysPushAndFlash_data();
    void showKeysPushAndFlash();
};

void TestControlMessages::init()
{
    storeReady(kReady);
}

void TestControlMessages::cleanup()
{
    storeReady({});
}

void TestControlMessages::fieldShowsWhatIsOnStage_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("onStage");

    QTest::newRow("Push") << int(FieldPush) << " Hello " << -1 << "Hello";
    QTest::newRow("Return") << int(FieldReturn) << "Hello" << -1 << "Hello";
    QTest::newRow("remote text") << int(RemoteText) << "From the desk" << -1 << "From the desk";
    QTest::newRow("remote ready-made") << int(RemoteIndex) << "" << 1 << kReady.at(1);
    QTest::newRow("OSC ready-made") << int(OscIndex) << "" << 0 << kReady.at(0);
    QTest::newRow("list button") << int(ListMenu) << "" << 2 << kReady.at(2);
}

void TestControlMessages::fieldShowsWhatIsOnStage()
{
    QFETCH(int, path);
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, onStage);

    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    QVERIFY(!f.named<QLabel>("onStageMarker")->isVisibleTo(f.control.get()));
    push(f, remote, Path(path), text, index);
    QCOMPARE(f.output->message(), onStage);
    QCOMPARE(f.control->findChild<QLineEdit *>()->text().trimmed(), onStage);
    QVERIFY(markerLit(f));
}

// A push from elsewhere never overwrites what the operator is typing; the
// marker then says the stage shows something else.
void TestControlMessages::draftStaysAndMarkerDims()
{
    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    auto *edit = f.control->findChild<QLineEdit *>();
    push(f, remote, RemoteText, QStringLiteral("First"), -1);
    QCOMPARE(edit->text(), QStringLiteral("First"));
    edit->setText(QStringLiteral("A draft"));
    QVERIFY(!markerLit(f));
    push(f, remote, RemoteText, QStringLiteral("<i>Second</i>"), -1);
    QCOMPARE(edit->text(), QStringLiteral("A draft"));
    const auto *marker = f.named<QLabel>("onStageMarker");
    QVERIFY(!marker->isHidden());
    QVERIFY(!markerLit(f));
    // The tool tip names the message as text, never as markup.
    QCOMPARE(shownText(marker->toolTip()), QStringLiteral("On stage: <i>Second</i>"));
    edit->setText(QStringLiteral("<i>Second</i>"));
    QVERIFY(markerLit(f));
}

void TestControlMessages::clearFromAnywhereClearsField_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Clear button") << "button";
    QTest::newRow("remote") << "remote";
}

void TestControlMessages::clearFromAnywhereClearsField()
{
    QFETCH(QString, how);
    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    push(f, remote, RemoteIndex, QString(), 0);
    if (how == QLatin1String("button"))
        f.button(QStringLiteral("Clear"))->click();
    else
        QVERIFY(RemoteActions(&remote).run(QStringLiteral("message/clear"), {}).ok());
    QVERIFY(f.output->message().isEmpty());
    QVERIFY(f.control->findChild<QLineEdit *>()->text().isEmpty());
    QVERIFY(f.named<QLabel>("onStageMarker")->isHidden());
}

void TestControlMessages::emptyListKeepsRowAsItWas()
{
    storeReady({});
    ControlFixture f;
    QVERIFY(f.named<QToolButton>("messageListBtn")->isHidden());
    QCOMPARE(f.control->findChild<QLineEdit *>()->completer()->model()->rowCount(), 0);
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    const RemoteActions::Result result =
        RemoteActions(&remote).run(QStringLiteral("message"), {{QStringLiteral("index"), 0}});
    QCOMPARE(result.error, QStringLiteral("there are no ready-made messages"));
    QVERIFY(f.output->message().isEmpty());
}

void TestControlMessages::readyMessagesOfferedWhileTyping()
{
    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    auto *edit = f.control->findChild<QLineEdit *>();
    QVERIFY(!f.named<QToolButton>("messageListBtn")->isHidden());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("wrap"));
    QCompleter *completer = edit->completer();
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), kReady.at(1));
}

void TestControlMessages::flashFromRemoteFlashesStage()
{
    ControlFixture f;
    LiveRemote remote(&f.live, &f.settings, f.control->stageFeed());
    const RemoteActions actions(&remote);
    QVERIFY(actions.run(QStringLiteral("message/flash"), {}).ok());
    QCOMPARE(f.output->messageFlash(), 0); // nothing on stage to flash
    QVERIFY(actions
                .run(QStringLiteral("message"), {{QStringLiteral("index"), QStringLiteral("1")},
                                                 {QStringLiteral("flash"), QStringLiteral("1")}})
                .ok());
    QCOMPARE(f.output->message(), kReady.at(1));
    QVERIFY(f.output->messageFlash() > 0);
    QCOMPARE(remote.state().look.messageFlash, f.output->messageFlash());
}

// The tab's buttons add, reorder and remove; what it stores is cleaned.
void TestControlMessages::messagesTabEditsList()
{
    ReadyMessagesPage page;
    ReadyMessages messages;
    messages.texts = {QStringLiteral("One"), QStringLiteral("Two")};
    page.load(messages);
    auto *list = page.findChild<QListWidget *>(QStringLiteral("readyMessageList"));
    auto *text = page.findChild<QLineEdit *>(QStringLiteral("newReadyMessage"));
    const auto button = [&page](const QString &label) {
        for (QPushButton *b : page.findChildren<QPushButton *>()) {
            if (b->text() == label)
                return b;
        }
        return static_cast<QPushButton *>(nullptr);
    };
    text->setText(QStringLiteral("  Three  "));
    button(QStringLiteral("Add Message"))->click();
    QCOMPARE(list->currentRow(), 2);
    button(QStringLiteral("Move Up"))->click();
    list->setCurrentRow(0);
    button(QStringLiteral("Remove Message"))->click();
    text->setText(QStringLiteral("   "));
    button(QStringLiteral("Add Message"))->click();
    page.store(messages);
    QCOMPARE(messages.texts, (QStringList{QStringLiteral("Three"), QStringLiteral("Two")}));
}

// Each entry is a message as the stage shows it: one line, as written.
void TestControlMessages::messagesTabKeepsOneLine()
{
    ReadyMessagesPage page;
    ReadyMessages messages;
    messages.texts = {QStringLiteral("Doors\nopen"), QStringLiteral("<b>Mic</b> &amp;")};
    page.load(messages);
    auto *list = page.findChild<QListWidget *>(QStringLiteral("readyMessageList"));
    QCOMPARE(list->item(0)->text(), QStringLiteral("Doors open"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("<b>Mic</b> &amp;"));
    list->item(1)->setText(QStringLiteral("\u202EKey\u2028note\u0007"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Key note"));
    page.store(messages);
    QCOMPARE(messages.texts,
             (QStringList{QStringLiteral("Doors open"), QStringLiteral("Key note")}));
}

void TestControlMessages::showKeysPushAndFlash_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("onStage");
    QTest::newRow("Message 1") << "message1" << kReady.at(0);
    QTest::newRow("Message 3") << "message3" << kReady.at(2);
    QTest::newRow("Message 4, past the list") << "message4" << QString();
}

// The show keys run through their shortcuts, as a key press does; Flash
// Message then flashes whatever is on stage.
void TestControlMessages::showKeysPushAndFlash()
{
    QFETCH(QString, id);
    QFETCH(QString, onStage);
    ShowKeyBindings keys;
    keys.setKey(id, QStringLiteral("Ctrl+M"));
    keys.setKey(QStringLiteral("flashMessage"), QStringLiteral("Ctrl+F"));
    QVERIFY(keys.save());

    ControlFixture f;
    auto *push = f.control->findChild<QShortcut *>(QStringLiteral("key_") + id);
    auto *flash = f.control->findChild<QShortcut *>(QStringLiteral("key_flashMessage"));
    QVERIFY(push && flash);
    emit push->activated();
    QCOMPARE(f.output->message(), onStage);
    emit flash->activated();
    QCOMPARE(f.output->messageFlash() > 0, !onStage.isEmpty());

    keys.setKey(id, QString());
    keys.setKey(QStringLiteral("flashMessage"), QString());
    QVERIFY(keys.save());
}

TESSARIN_TEST_MAIN(TestControlMessages)
#include "tst_controlmessages.moc"
