/*
 * Puts messages on stage by several routes and checks that the output, the operator's line edit
 * and the marker beside it agree afterwards. push() stands for the routes: some act on widgets of
 * the control window, the others run a RemoteActions command through a LiveRemote that shares the
 * fixture's live show, settings and stage feed. Ready-made messages and show keys reach the window
 * through their stores, so a test saves what it needs first and builds its ControlFixture after
 * that. useFieldMenu() and the settings test work inside popups and dialogs that hold up the
 * caller, so their answers are prepared before the thing is opened.
 */
#include "controlfixture.h"
#include "liveremote.h"
#include "readymessages.h"
#include "readymessagespage.h"
#include "remoteactions.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"
#include "showkeybindings.h"
#include "showntext.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace {

// Rows and menu picks refer to these by zero-based position. The third holds a tag and an
// ampersand, so a route that read it as markup or as a menu mnemonic would put a different text on
// stage.
const QStringList kReady{QStringLiteral("Five minutes left"), QStringLiteral("Wrap up, please"),
                         QStringLiteral("<b>Mic</b> & stand")};

// A failing QVERIFY returns from this helper alone: the failure is recorded, but the caller runs
// on.
void storeReady(const QStringList &texts)
{
    ReadyMessages messages;
    messages.texts = texts;
    QVERIFY(messages.save());
}

// One way of putting a message on stage, as the operator or a controller
// would take it.
enum Path { FieldPush, FieldReturn, RemoteText, RemoteIndex, OscIndex, ListMenu };

// The path decides which argument counts: `text` for the two field routes and RemoteText, `index`
// for the other three. The unused one is ignored, so callers give -1 or an empty text. `remote`
// has to be built on the same fixture, or the message would land on another stage.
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
    // The index travels as a QString here, "1" for the second message, and as an int under
    // OscIndex, so the action has to accept both types for the same position.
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
        // Taking the entry by position holds only while the menu lists the messages in stored
        // order with nothing before them; at() needs an index inside the list.
        button->menu()->actions().at(index)->trigger();
        break;
    }
    }
}

// Keys as the window system delivers them: shortcut map first, then the
// focus widget.
void press(QWidget *window, Qt::Key key)
{
    // windowHandle() is null until the widget has a native window, so the window has to be shown
    // before keys are sent to it.
    QTest::keyClick(window->windowHandle(), key);
}

// The keys go to the window, so they reach whichever widget has the focus; set that first.
// toLatin1() turns a character outside Latin-1 into 0, so the texts have to stay within it.
void type(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// An entry's text without its mnemonic and its key.
QString entryText(const QAction *action)
{
    // "&Copy\tCtrl+C" becomes "Copy". Ampersands that belong to a message are removed too, so a
    // path for useFieldMenu() can name kReady's second message but not its third.
    return action->text().remove(u'&').section(u'\t', 0, 0);
}

// The field's right-click menu as the operator uses it: picks the entry at
// `path` ("Select All"; "Ready-made Messages", "Wrap up, please") and closes
// the menu. False when the menu never opened or had no such entry enabled.
// The menu is closed after three seconds at the latest.
bool useFieldMenu(QLineEdit *edit, const QStringList &path)
{
    bool picked = false;
    int polls = 0;
    QTimer answer;
    answer.setInterval(10);
    // The result is returned straight after the signal below, so the menu has to be answered while
    // that emit is still running. A timer firing in the menu's own event loop does this. The timer
    // is also the connection's context, so the lambda and the locals it refers to go out of use
    // together.
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // polls grows only while no popup is up. The first 299 empty rounds wait on; the 300th, at
        // 10 ms each about three seconds in, falls through, stops the timer and leaves `picked`
        // false.
        if (!menu && ++polls < 300)
            return;
        answer.stop();
        if (!menu)
            return;
        // Each step looks for its name in the menu the step before led to. For "Ready-made
        // Messages", "Wrap up, please" the first round finds the submenu and the second the entry
        // in it. A step that isn't found leaves `within` null, which gives the later steps an
        // empty list and so no entry. The submenu itself is never opened, so its entries have to
        // be there already.
        QMenu *within = menu;
        QAction *entry = nullptr;
        for (const QString &step : path) {
            entry = nullptr;
            const QList<QAction *> actions = within ? within->actions() : QList<QAction *>();
            for (QAction *action : actions) {
                if (entryText(action) == step)
                    entry = action;
            }
            within = entry ? entry->menu() : nullptr;
        }
        if (entry && entry->isEnabled()) {
            entry->trigger();
            picked = true;
        }
        // trigger() runs the entry without closing the popup, so the close is needed whether or
        // not an entry was picked; otherwise the menu would keep waiting.
        menu->close();
    });
    answer.start();
    emit edit->customContextMenuRequested(QPoint(4, 4));
    return picked;
}

// Lit means shown and styled with this one colour; a marker that is missing, hidden or styled
// otherwise counts as not lit. isHidden() asks whether the label itself was hidden, so the answer
// holds in tests that never show the window.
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
    void fieldMenuGivesKeysBack_data();
    void fieldMenuGivesKeysBack();
    void returnAddsWithoutClosing();
    void showKeysPushAndFlash_data();
    void showKeysPushAndFlash();
};

// Qt Test calls this before each test function and each data row. A test that wants another list,
// such as emptyListKeepsRowAsItWas(), overwrites this one before it builds its fixture.
void TestControlMessages::init()
{
    storeReady(kReady);
}

// Runs after a failed test too. That is why the blackout key is reset here and not at the end of
// fieldMenuGivesKeysBack(), which a failing check would leave early.
void TestControlMessages::cleanup()
{
    storeReady({});
    ShowKeyBindings keys;
    keys.setKey(QStringLiteral("blackout"), QString());
    QVERIFY(keys.save());
}

void TestControlMessages::fieldShowsWhatIsOnStage_data()
{
    // The path is kept as an int and cast back with Path(path) in the test, so the enum needs no
    // metatype of its own.
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("onStage");

    // The spaces around " Hello " show that the stage gets the trimmed text.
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
    // isVisibleTo() tells whether the label would show if the window did, so an unshown window is
    // enough to prove that the marker starts out of sight.
    QVERIFY(!f.named<QLabel>("onStageMarker")->isVisibleTo(f.control.get()));
    push(f, remote, Path(path), text, index);
    QCOMPARE(f.output->message(), onStage);
    // The field may keep the spaces the operator typed, so it is trimmed before it is compared
    // with the stage.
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
    // The field is still empty, so there is no draft to protect and the remote text goes into it.
    push(f, remote, RemoteText, QStringLiteral("First"), -1);
    QCOMPARE(edit->text(), QStringLiteral("First"));
    edit->setText(QStringLiteral("A draft"));
    QVERIFY(!markerLit(f));
    push(f, remote, RemoteText, QStringLiteral("<i>Second</i>"), -1);
    QCOMPARE(edit->text(), QStringLiteral("A draft"));
    const auto *marker = f.named<QLabel>("onStageMarker");
    QVERIFY(!marker->isHidden());
    // Two things are checked apart: the marker still shows, because a message is on stage, but it
    // is unlit, because the field holds another text.
    QVERIFY(!markerLit(f));
    // The tool tip names the message as text, never as markup.
    QCOMPARE(shownText(marker->toolTip()), QStringLiteral("On stage: <i>Second</i>"));
    // Writing the stage's text by hand lights the marker again: it goes by whether the two texts
    // match, not by how the field was filled.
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
    // Stage and field both hold kReady's first message from here, so the empty results below have
    // to come from the clearing.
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
    // Replaces the list init() stored, and has to happen before the fixture reads it.
    storeReady({});
    ControlFixture f;
    QVERIFY(f.named<QToolButton>("messageListBtn")->isHidden());
    // The completer exists even without messages; it just has no rows to offer.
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
    // Lower case on purpose of the match: "wrap" has to find "Wrap up, please", and it is the one
    // text of the three that contains it.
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
    // Both arguments are strings, as in a query: index "1" picks the second message and flash "1"
    // flashes it in the same call.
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
    // The page is used without its dialog: load() fills it from a ReadyMessages and store() writes
    // back into one, so nothing reaches the disk here.
    ReadyMessagesPage page;
    ReadyMessages messages;
    messages.texts = {QStringLiteral("One"), QStringLiteral("Two")};
    page.load(messages);
    auto *list = page.findChild<QListWidget *>(QStringLiteral("readyMessageList"));
    auto *text = page.findChild<QLineEdit *>(QStringLiteral("newReadyMessage"));
    // Finds a button by its exact label. The cast gives the null return the same type as the other
    // one, which the lambda's deduced return type needs. A label that isn't found gives null, and
    // the callers use the result unchecked.
    const auto button = [&page](const QString &label) {
        for (QPushButton *b : page.findChildren<QPushButton *>()) {
            if (b->text() == label)
                return b;
        }
        return static_cast<QPushButton *>(nullptr);
    };
    text->setText(QStringLiteral("  Three  "));
    button(QStringLiteral("Add Message"))->click();
    // The new entry becomes the current row, and Move Up below acts on that row. The list goes
    // from One, Two, Three to One, Three, Two; removing row 0 leaves Three, Two, and the entry of
    // spaces adds nothing.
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
    // An edit in place is cleaned at once, before store(): the direction override and the bell are
    // dropped and the line separator becomes a space.
    list->item(1)->setText(QStringLiteral("\u202EKey\u2028note\u0007"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Key note"));
    page.store(messages);
    QCOMPARE(messages.texts,
             (QStringList{QStringLiteral("Doors open"), QStringLiteral("Key note")}));
}

void TestControlMessages::fieldMenuGivesKeysBack_data()
{
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<QString>("onStage");

    QTest::newRow("Flash the Message on Stage")
        << QStringList{QStringLiteral("Flash the Message on Stage")} << "please";
    QTest::newRow("a ready-made message")
        << QStringList{QStringLiteral("Ready-made Messages"), kReady.at(1)} << kReady.at(1);
    // Select All leaves the whole text selected, so a Space or B that still reached the field
    // would replace "please" and fail the comparison.
    QTest::newRow("an editing entry") << QStringList{QStringLiteral("Select All")} << "please";
}

// A right-click in the field puts the keyboard there; once an entry of its
// menu is chosen the keyboard is the show's again: Space pauses and B
// blacks out, and neither is typed into the message.
void TestControlMessages::fieldMenuGivesKeysBack()
{
    QFETCH(QStringList, entry);
    QFETCH(QString, onStage);
    ShowKeyBindings keys;
    // Saved before the fixture is built, so that the window starts with B as a show key.
    keys.setKey(QStringLiteral("blackout"), QStringLiteral("B"));
    QVERIFY(keys.save());

    ControlFixture f;
    f.control->show();
    f.control->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));
    auto *edit = f.control->findChild<QLineEdit *>();
    edit->setFocus();
    type(f.control.get(), QStringLiteral("please"));
    press(f.control.get(), Qt::Key_Return);
    QCOMPARE(f.output->message(), QStringLiteral("please"));
    // Puts the keyboard back in the field whatever Return did with it, so the missing focus at the
    // end has to come from the menu.
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->hasFocus());

    QVERIFY(useFieldMenu(edit, entry));
    press(f.control.get(), Qt::Key_Space);
    press(f.control.get(), Qt::Key_B);
    // The count was standing, so one Space sets it running.
    QVERIFY(f.engine.isRunning());
    QVERIFY(f.live.isBlackout());
    QCOMPARE(edit->text(), onStage);
    QCOMPARE(f.output->message(), onStage);
    QVERIFY(!edit->hasFocus());
    f.engine.pause();
}

// Return in the tab's "New message…" field adds the message, as the button
// does, and leaves the settings open for the next one.
void TestControlMessages::returnAddsWithoutClosing()
{
    ControlFixture f;
    f.control->show();
    bool stillOpen = false;
    QStringList listed;
    // The checks after the click read what this callback noted, so it has to be in place before
    // the settings open. It only notes values: a QVERIFY in here would return from the lambda and
    // leave the dialog open.
    SettingsDialogProbe::answerNextModal<SettingsDialog>([&](SettingsDialog *dialog) {
        auto *tabs = dialog->findChild<QTabWidget *>();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QLatin1String("Messages"))
                tabs->setCurrentIndex(i);
        }
        auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("newReadyMessage"));
        text->setFocus();
        if (QTest::qWaitForWindowActive(dialog)) {
            type(dialog, QStringLiteral("Doors close"));
            press(dialog, Qt::Key_Return);
        }
        // Read before OK is clicked, since OK closes the dialog as well; here it tells whether
        // Return did.
        stillOpen = dialog->isVisible();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("readyMessageList"));
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        SettingsDialogProbe::click(
            SettingsDialogProbe::standardButton(dialog, QDialogButtonBox::Ok));
    });
    QTest::mouseClick(f.named<QPushButton>("settingsBtn"), Qt::LeftButton);
    QVERIFY(stillOpen);
    QCOMPARE(listed, kReady + QStringList{QStringLiteral("Doors close")});
    ReadyMessages stored;
    // A fresh load shows that OK wrote the list to the store, not just to the page.
    stored.load();
    QCOMPARE(stored.texts.last(), QStringLiteral("Doors close"));
}

void TestControlMessages::showKeysPushAndFlash_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("onStage");
    // The ids count from 1 and the list from 0: "message3" is kReady.at(2), and "message4" has no
    // message behind it.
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
    // Shortcuts are found by object name, "key_" and the id. The local `push` hides the helper of
    // that name.
    auto *push = f.control->findChild<QShortcut *>(QStringLiteral("key_") + id);
    auto *flash = f.control->findChild<QShortcut *>(QStringLiteral("key_flashMessage"));
    QVERIFY(push && flash);
    emit push->activated();
    QCOMPARE(f.output->message(), onStage);
    emit flash->activated();
    // With "message4" the stage stays empty, so Flash Message must leave the counter at 0; the two
    // sides are then both false.
    QCOMPARE(f.output->messageFlash() > 0, !onStage.isEmpty());

    // cleanup() resets the blackout key alone, so the two keys bound here are taken back here.
    keys.setKey(id, QString());
    keys.setKey(QStringLiteral("flashMessage"), QString());
    QVERIFY(keys.save());
}

TESSARIN_TEST_MAIN(TestControlMessages)
#include "tst_controlmessages.moc"
