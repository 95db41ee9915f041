/*
 * Feeds markup, control characters and line breaks into the program as outside text and checks
 * that its windows show them as plain characters. One test sends a message to the stage by each
 * value of Path; the other loads cue texts from a spreadsheet or a show file. Both make a FifoTrap
 * first, put its path in an image tag, then build the windows, compare label texts and tool tips,
 * and draw them. The trap is asked last, since an image may be read only when text is laid out or
 * drawn. Stored settings and messages are saved before the fixture is built.
 */
#include "controlfixture.h"
#include "cuestrip.h"
#include "cuetablemodel.h"
#include "displaytext.h"
#include "fifotrap.h"
#include "liveremote.h"
#include "oscpeer.h"
#include "readymessages.h"
#include "remoteclient.h"
#include "remoteservice.h"
#include "runningorderwindow.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "showntext.h"
#include "showstate.h"
#include "stagesettings.h"
#include "testsupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QUdpSocket>
#include <QWebSocket>

namespace {

// Text a sender or a file may hold, with "FIFO" standing for the trap's
// path, and what the stage shows of it.
struct Hostile
{
    const char *name;
    QString text;
    // The expected text, written out by hand so the test does not lean on the program's own
    // cleaning. Tags and entities stay as typed, U+2028 becomes a space, and U+202E and the bell
    // character vanish.
    QString shown;
};

const QList<Hostile> &hostileTexts()
{
    // Built once and kept for the whole run. "FIFO" stays a placeholder here because the trap, and
    // so its path, is made anew for each test row.
    static const QList<Hostile> texts{
        {"image from a pipe", QStringLiteral("<img src=\"FIFO\">"),
         QStringLiteral("<img src=\"FIFO\">")},
        {"image from /dev/zero", QStringLiteral("<img src=\"/dev/zero\">"),
         QStringLiteral("<img src=\"/dev/zero\">")},
        {"bold", QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {"entity", QStringLiteral("&lt; & &amp;"), QStringLiteral("&lt; & &amp;")},
        {"line separator", QStringLiteral("Doors\u2028open"), QStringLiteral("Doors open")},
        {"right-to-left override", QStringLiteral("\u202EKEYNOTE 10:00"),
         QStringLiteral("KEYNOTE 10:00")},
        {"bell", QStringLiteral("Break\u0007 now"), QStringLiteral("Break now")},
    };
    return texts;
}

// Travels through the test table as an int column and is cast back with Path(path), so the table
// needs no metatype for it.
enum Path { Field, Http, WebSocket, Osc, ReadyMade, CueMessage, ResumedShow };

// Binding to port 0 lets the system pick an unused port. The probe socket closes on return, which
// leaves that number free for the service to bind.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The remote control on loopback, HTTP and OSC, as Settings → Remote
// switches it on.
struct RemoteOn
{
    explicit RemoteOn(ControlFixture &f)
        : target(&f.live, &f.settings, f.control->stageFeed())
        , service(&target)
    {
        settings.enabled = true;
        // With port 0 the real HTTP port is known only after apply(), hence the httpPorts() call
        // below. The OSC port is chosen beforehand, as the sending test reads it back from these
        // settings.
        settings.port = 0;
        settings.oscEnabled = true;
        settings.oscPort = freeUdpPort();
        // The key must exist before apply() and before it is copied to the client, so that both
        // sides hold the same one.
        settings.ensureKey();
        service.apply(settings);
        // value(0) gives 0 when no port is listening, instead of reading past the end.
        client.port = service.httpPorts().value(0);
        client.key = settings.key;
    }

    // Declared before the service, which takes its address: members are built in this order and
    // destroyed in reverse, so the target outlives the service.
    LiveRemote target;
    RemoteService service;
    RemoteSettings settings;
    RemoteClient client;
};

void writeShowWithMessage(const QString &path, const QString &message)
{
    const QJsonObject cue{{"title", "Welcome"}, {"duration", 300}, {"message", message}};
    const QJsonObject show{
        {"format", "tessarin-show"}, {"version", 1}, {"title", "Gala"}, {"cues", QJsonArray{cue}}};
    // The file is closed, and so flushed, when this function returns; the caller opens it by path
    // right after.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(show).toJson());
}

// The operator's own way, or a sender's, of putting `text` on the stage.
void pushBy(ControlFixture &f, Path path, const QString &text, const QString &dir)
{
    // Each remote case builds its own RemoteOn, which goes away at the end of the case. Waiting
    // for the message therefore has to happen inside the case, while the service still runs.
    switch (path) {
    case Field:
        f.control->findChild<QLineEdit *>()->setText(text);
        f.button(QStringLiteral("Push"))->click();
        break;
    case Http: {
        RemoteOn remote(f);
        // The reply is the signal here: the caller compares the stage's message straight after,
        // with no further wait.
        QCOMPARE(
            remote.client.post(QStringLiteral("/api/message"), QString(), text.toUtf8()).status,
            200);
        break;
    }
    case WebSocket: {
        RemoteOn remote(f);
        QWebSocket socket;
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2")
                             .arg(remote.client.port)
                             .arg(remote.settings.key)));
        // The wait runs the event loop, which the socket needs to connect. A message sent before
        // the connection stands would not go out.
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        const QJsonObject action{{"action", "message"}, {"text", text}};
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(action).toJson(QJsonDocument::Compact)));
        // No reply is read, so a message appearing on the stage marks the arrival. This works
        // because the stage starts without one and no row's shown text is empty.
        QTRY_VERIFY(!f.output->message().isEmpty());
        break;
    }
    case Osc: {
        RemoteOn remote(f);
        OscPeer desk;
        desk.send(quint16(remote.settings.oscPort), "/tessarin/message", {text});
        // OSC goes over UDP, which confirms nothing, so the stage itself is watched as for the
        // WebSocket.
        QTRY_VERIFY(!f.output->message().isEmpty());
        break;
    }
    case ReadyMade: {
        // Stored before the window read them; chosen from the list button.
        auto *button = f.named<QToolButton>("messageListBtn");
        // The menu is not popped up; emitting the signal by hand runs what is connected to it
        // before the actions are read. The store held only this one text, so the first action is
        // the one to trigger.
        emit button->menu()->aboutToShow();
        QVERIFY(!button->menu()->actions().isEmpty());
        button->menu()->actions().first()->trigger();
        break;
    }
    case CueMessage: {
        const QString file = dir + QStringLiteral("/hostile.tessarin-show");
        writeShowWithMessage(file, text);
        QVERIFY(f.control->showDesk()->openFile(file));
        // The cue's message goes on stage as the cue starts.
        f.control->showDesk()->controller()->go(0);
        f.engine.start();
        f.engine.pause();
        break;
    }
    case ResumedShow: {
        ShowState state;
        // An unfinished show with all 300 of its 300 seconds left, so that there is something to
        // resume and the message comes back with it.
        state.finished = false;
        state.duration = 300;
        state.remaining = 300;
        state.message = text;
        f.control->resumeShow(state);
        break;
    }
    }
}

// Shows `tip` as a tool tip over `widget` and draws it, as the operator's
// pointer would have it drawn; false if no tool tip showed.
bool showToolTip(const QString &tip, QWidget *widget)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(4, 4)), tip, widget);
    bool shown = false;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Qt's tool tip window is a private class, so it can be found only by its class name among
        // the top-level widgets.
        if (window->inherits("QTipLabel") && window->isVisible()) {
            // Grabbing forces the tip to be painted at once; without it, an image named in the tip
            // might not be loaded before the trap is asked.
            window->grab();
            shown = true;
        }
    }
    QToolTip::hideText();
    return shown;
}

} // namespace

// Text from outside reaches the windows as plain text: whatever the sender
// or the file wrote shows as those characters, one line where one line is
// meant, and never makes the program read a file it names.
class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stageMessageIsPlainText_data();
    void stageMessageIsPlainText();
    void cueTextsArePlainText_data();
    void cueTextsArePlainText();
};

// Runs before each data row, not just each test function, so a ready-made message or a stage
// setting saved by one row is not seen by the next.
void TestPlainText::init()
{
    TestSupport::clearStore();
}

// Also runs when a check fails and the test returns early, so settings saved halfway do not stay
// behind.
void TestPlainText::cleanup()
{
    TestSupport::clearStore();
}

void TestPlainText::stageMessageIsPlainText_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const std::pair<Path, const char *> paths[] = {
        {Field, "field"},           {Http, "HTTP"},
        {WebSocket, "WebSocket"},   {Osc, "OSC"},
        {ReadyMade, "ready-made"},  {CueMessage, "show file cue"},
        {ResumedShow, "state file"}};
    // Crosses the seven paths with the seven texts, which gives 49 rows with names such as "HTTP,
    // bell".
    for (const auto &[path, pathName] : paths) {
        for (const Hostile &hostile : hostileTexts()) {
            QTest::addRow("%s, %s", pathName, hostile.name)
                << int(path) << hostile.text << hostile.shown;
        }
    }
}

void TestPlainText::stageMessageIsPlainText()
{
    QFETCH(int, path);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    FifoTrap trap;
    QVERIFY(trap.isMade());
    // Both strings get the same path, so an image tag is still expected back unchanged. Texts
    // without the placeholder are left alone.
    text.replace(QLatin1String("FIFO"), trap.path());
    shown.replace(QLatin1String("FIFO"), trap.path());
    if (path == ReadyMade) {
        ReadyMessages ready;
        ready.texts = {text};
        QVERIFY(ready.save());
    }
    QTemporaryDir dir;
    ControlFixture f;
    f.output->resize(960, 540);
    f.output->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));

    pushBy(f, Path(path), text, dir.path());
    // A failed check inside pushBy() returns from that function only. Without this test the checks
    // below would go on with a message that never arrived.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(f.output->message(), shown);
    auto *label = f.output->findChild<QLabel *>(QStringLiteral("outputMessageLabel"));
    // By default a QLabel guesses the format from the text, and "<b>x</b>" would turn into a bold
    // x.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The stage lays a new message out when the event loop turns.
    QTRY_COMPARE(label->text(), shown);
    // Laid out and drawn, as the stage and the preview draw it.
    const QImage picture = f.output->grab().toImage();
    QVERIFY(!picture.isNull());
    // Holds for all paths, not only the typed one: the operator's field ends up with the text as
    // the stage shows it.
    QCOMPARE(f.control->findChild<QLineEdit *>()->text(), shown);

    // With a draft in the field, the marker's tool tip names the stage's
    // message as written.
    f.control->findChild<QLineEdit *>()->setText(QStringLiteral("A draft"));
    const auto *marker = f.control->findChild<QLabel *>(QStringLiteral("onStageMarker"));
    // A tool tip has no format setting, and Qt takes it for rich text if it looks like it. So the
    // comparison is on what the tip would show, not on its raw string.
    QCOMPARE(shownText(marker->toolTip()), QStringLiteral("On stage: ") + shown);
    QVERIFY(showToolTip(marker->toolTip(), f.control.get()));
    QVERIFY2(!trap.wasOpened(), "a file named in the message was opened");
}

void TestPlainText::cueTextsArePlainText_data()
{
    QTest::addColumn<bool>("csv");
    QTest::newRow("spreadsheet") << true;
    QTest::newRow("show file") << false;
}

// Titles, speakers and notes from a spreadsheet or a show file: the titles
// one line each on the stage, the strip and in the table, the notes with
// their line breaks in the table's tool tip, all of them as written.
void TestPlainText::cueTextsArePlainText()
{
    QFETCH(bool, csv);

    FifoTrap trap;
    QVERIFY(trap.isMade());
    const QString image = QStringLiteral("<img src=\"%1\">").arg(trap.path());
    struct Row
    {
        // Title, speaker and notes as the file holds them, then what the windows should show.
        // Notes keep their line breaks, with "\r\n" turned into "\n", while a title's break
        // becomes a space.
        QString title, speaker, notes;
        QString shownTitle, shownNotes;
    };
    const QList<Row> rows{
        {image, QStringLiteral("<b>Ana</b>"), image, image, image},
        {QStringLiteral("Key\u2028note"), QString(), QStringLiteral("mic 2\r\nstage left"),
         QStringLiteral("Key note"), QStringLiteral("mic 2\nstage left")},
        {QStringLiteral("\u202EKEYNOTE 10:00"), QStringLiteral("Bo\nb"), QString(),
         QStringLiteral("KEYNOTE 10:00"), QString()},
        {QStringLiteral("Bell\u0007"), QString(), QStringLiteral("Tom & Jerry &lt;"),
         QStringLiteral("Bell"), QStringLiteral("Tom & Jerry &lt;")},
    };
    QTemporaryDir dir;
    QString file;
    if (csv) {
        // Quotes a cell the CSV way, doubling the quotes inside it: a"b becomes "a""b". The image
        // tag needs this for its own quotes, and some speakers and notes for their line breaks.
        // The cell is taken by value because replace() changes it.
        const auto quoted = [](QString cell) -> QString {
            return u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"';
        };
        QString text = QStringLiteral("title,duration,speaker,notes\n");
        for (const Row &row : rows)
            text += quoted(row.title) + QStringLiteral(",5,") + quoted(row.speaker) + u',' +
                    quoted(row.notes) + u'\n';
        file = dir.filePath(QStringLiteral("hostile.csv"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    } else {
        QJsonArray cues;
        for (const Row &row : rows)
            cues.append(QJsonObject{{"title", row.title},
                                    {"duration", 300},
                                    {"speaker", row.speaker},
                                    {"notes", row.notes}});
        // Only the show file carries a title of its own; its U+2028 should come back as the space
        // in "Gala ", checked once the file is open.
        const QJsonObject show{{"format", "tessarin-show"},
                               {"version", 1},
                               {"title", QString(QStringLiteral("Gala\u2028") + image)},
                               {"cues", cues}};
        file = dir.filePath(QStringLiteral("hostile.tessarin-show"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(show).toJson());
    }

    StageSettings stage;
    // Saved before the fixture exists, so that the windows find the setting in the store when they
    // are made.
    stage.showCueTitle = true;
    QVERIFY(stage.save());
    ControlFixture f;
    f.output->resize(960, 540);
    f.output->show();
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.output.get()));
    ShowDesk *desk = f.control->showDesk();
    QVERIFY(csv ? desk->importCsv(file) : desk->openFile(file));
    ShowController *show = desk->controller();
    // Four rows must give four cues. A reader that split quoted cells at their line breaks would
    // come out with more.
    QCOMPARE(show->order().count(), int(rows.size()));
    if (!csv)
        QCOMPARE(show->order().title, QStringLiteral("Gala ") + image);

    desk->openOrderWindow();
    RunningOrderWindow *window = desk->orderWindow();
    CueTableModel *model = window->model();
    auto *stageTitle = f.output->findChild<QLabel *>(QStringLiteral("outputCueTitleLabel"));
    auto *stripText = f.control->findChild<QLabel *>(QStringLiteral("cueStripText"));
    QCOMPARE(stageTitle->textFormat(), Qt::PlainText);
    QCOMPARE(stripText->textFormat(), Qt::PlainText);
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        // The speaker has no hand-written expectation; the cue must hold what oneLine() makes of
        // it.
        QCOMPARE(show->order().cues.at(i).speaker, DisplayText::oneLine(row.speaker));
        QCOMPARE(model->index(i, CueTableModel::Title).data().toString(), row.shownTitle);
        const QVariant tip = model->index(i, CueTableModel::Title).data(Qt::ToolTipRole);
        QCOMPARE(shownText(tip.toString()), row.shownNotes);
        // Qt shows no tool tip for an empty string, so the row without notes is not asked for one.
        if (!row.shownNotes.isEmpty())
            QVERIFY(showToolTip(tip.toString(), window->table()->viewport()));

        show->go(i);
        QCOMPARE(f.output->cueTitle(), row.shownTitle);
        QVERIFY(!stageTitle->text().contains(u'\n'));
        // The last cue has no successor, and the strip shows a dash in its place.
        const QString next =
            i + 1 < rows.size() ? rows.at(i + 1).shownTitle : QStringLiteral("\u2014");
        // For the second row this reads "NOW Key note · NEXT KEYNOTE 10:00". Both titles go in
        // with one arg() call, so a marker such as %2 inside the first title is not filled by the
        // second.
        const QString strip = QStringLiteral("NOW %1 \u00B7 NEXT %2").arg(row.shownTitle, next);
        QCOMPARE(desk->strip()->text(), strip);
        QCOMPARE(shownText(desk->strip()->toolTip()), strip);
        QVERIFY(showToolTip(desk->strip()->toolTip(), desk->strip()));
        // Draws the windows while this cue is live, as its title leaves the stage with the next
        // go().
        f.output->grab();
        f.control->grab();
        window->grab();
    }
    // The last cue is still live after the loop, and its title is the one with the bell character
    // removed.
    QCOMPARE(stageTitle->text(), QStringLiteral("Bell"));

    // A title typed or pasted into the table is one line too.
    QVERIFY(
        model->setData(model->index(0, CueTableModel::Title), QStringLiteral("Doors\nopen\u202E")));
    // The edit went in through the model and is read back from the running order: the break became
    // a space and the trailing U+202E was dropped.
    QCOMPARE(show->order().cues.at(0).title, QStringLiteral("Doors open"));
    QVERIFY2(!trap.wasOpened(), "a file named in a cue was opened");
    StageSettings().save();
}

TESSARIN_TEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
