/*
 * Works one control window by its own widgets and another from outside, compares the two, and
 * checks what is reported back to clients. Named steps drive the widgets, and a snapshot of
 * engine, window and stage as text lines makes two fixtures comparable. Where the network takes
 * part, a LiveRemote wraps a fixture, a RemoteService is built on that target and gets its
 * settings through apply(), and clients then use the port it reports. Other tests ask the target
 * directly. Fixtures, target and service live on the stack of the test, declared in that order
 * because the later ones point to the earlier.
 */
#include "controlfixture.h"
#include "liveremote.h"
#include "outputwindow.h"
#include "remoteclient.h"
#include "remoteclock.h"
#include "remoteservice.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWebSocket>

#include <functional>
#include <map>

namespace {

// What a person sees of the show after an action, in the control window and
// on the stage.
QStringList observe(const ControlFixture &f)
{
    // Looks the button up by object name, so a changed label does not matter here.
    auto enabled = [&f](const char *name) {
        return f.named<QPushButton>(name)->isEnabled() ? QStringLiteral("on")
                                                       : QStringLiteral("off");
    };
    // Looks the button up by its visible text, symbol and spaces included: a changed label in the
    // window has to be changed here too.
    auto checked = [&f](const QString &text) {
        return f.button(text)->isChecked() ? QStringLiteral("checked") : QStringLiteral("-");
    };
    // The boxes are told apart only by their order among the window's children: the first holds
    // minutes, the second seconds. A spin box created ahead of them would shift both indexes.
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    // One labelled line per fact, so that a failed comparison of two lists shows which fact
    // differs. A new effect of an action is covered only once it has a line here.
    return {
        QStringLiteral("running %1").arg(f.engine.isRunning()),
        QStringLiteral("remaining %1").arg(f.engine.remaining()),
        QStringLiteral("duration %1").arg(f.engine.duration()),
        QStringLiteral("count up %1").arg(f.engine.isCountUp()),
        QStringLiteral("START %1").arg(enabled("startBtn")),
        QStringLiteral("PAUSE %1").arg(enabled("pauseBtn")),
        QStringLiteral("fields %1:%2").arg(spins.value(0)->value()).arg(spins.value(1)->value()),
        QStringLiteral("message '%1'").arg(f.output->message()),
        QStringLiteral("view %1").arg(f.output->currentViewMode()),
        QStringLiteral("output %1").arg(f.output->isVisible()),
        QStringLiteral("output button '%1'").arg(f.named<QPushButton>("outputToggleBtn")->text()),
        QStringLiteral("progress %1").arg(f.output->progress(), 0, 'f', 4),
        QStringLiteral("timer view %1").arg(checked(QStringLiteral("\u23F1  Timer"))),
        QStringLiteral("clock view %1").arg(checked(QStringLiteral("\U0001F550  Clock"))),
        QStringLiteral("count-up button %1").arg(checked(QStringLiteral("\u25B2  Count Up"))),
    };
}

using Step = std::function<void(ControlFixture &)>;

// QPushButton::click() does nothing on a disabled button, so a step whose button is off leaves the
// window as it was and reports no failure here.
void click(ControlFixture &f, const QString &text)
{
    f.button(text)->click();
}

// The operator's way to each effect, by name.
const std::map<QString, Step> &operatorSteps()
{
    // Built once, on first use. The test rows refer to these names as strings, and at() throws on
    // a name that is not in the map. "tick" takes five seconds off in the engine itself, so a test
    // need not wait for real time to pass.
    static const std::map<QString, Step> steps{
        {"START", [](ControlFixture &f) { click(f, QStringLiteral("\u25B6  START")); }},
        {"PAUSE", [](ControlFixture &f) { click(f, QStringLiteral("\u23F8  PAUSE")); }},
        {"RESET", [](ControlFixture &f) { click(f, QStringLiteral("\u21BA  RESET")); }},
        {"tick", [](ControlFixture &f) { f.engine.addSeconds(-5); }},
        {"Set 1:30",
         [](ControlFixture &f) {
             // Types 1 and 30 into the two fields before pressing Set, which is 1 * 60 + 30 = 90
             // seconds, the number the remote rows send.
             const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
             spins.value(0)->setValue(1);
             spins.value(1)->setValue(30);
             click(f, QStringLiteral("Set"));
         }},
        {"+1 min", [](ControlFixture &f) { click(f, QStringLiteral("+1 min")); }},
        {"-1 min", [](ControlFixture &f) { click(f, QStringLiteral("\u22121 min")); }},
        {"second preset",
         [](ControlFixture &f) {
             // Emits the list's signal directly in place of a mouse click. Rows count from 0, so
             // item(1) is the second preset and matches index=1 of the remote action; the list
             // needs at least two entries.
             auto *list = f.named<QListWidget>("presetList");
             emit list->itemClicked(list->item(1));
         }},
        {"Push",
         [](ControlFixture &f) {
             // Takes the first line edit found in the window, as no name is given. The blanks
             // around the text are deliberate: the remote row sends the same ones, and both ways
             // must end in the same message.
             f.control->findChild<QLineEdit *>()->setText(QStringLiteral("  Wrap up  "));
             click(f, QStringLiteral("Push"));
         }},
        {"Clear", [](ControlFixture &f) { click(f, QStringLiteral("Clear")); }},
        {"Clock view", [](ControlFixture &f) { click(f, QStringLiteral("\U0001F550  Clock")); }},
        {"Show Output",
         [](ControlFixture &f) {
             // One button both shows and hides the window, so it is pressed only when the output
             // is hidden. That lets the step serve as preparation whatever the state was before.
             if (!f.output->isVisible())
                 click(f, QStringLiteral("\u25B6  Show Output Window"));
             // On a timeout this macro records the failure and returns from the lambda only; the
             // test that called the step runs on.
             QTRY_VERIFY(f.output->isVisible());
         }},
        {"Hide Output",
         [](ControlFixture &f) {
             // Found by object name here, since the text of this button changes with the state of
             // the output.
             if (f.output->isVisible())
                 f.named<QPushButton>("outputToggleBtn")->click();
             // Waits until the window is really gone, so that a snapshot taken next does not catch
             // it halfway.
             QTRY_VERIFY(!f.output->isVisible());
         }},
        {"Count Up", [](ControlFixture &f) { click(f, QStringLiteral("\u25B2  Count Up")); }},
        {"Countdown", [](ControlFixture &f) { click(f, QStringLiteral("\u25BC  Countdown")); }},
    };
    return steps;
}

// Socket inodes this process listens on over TCP, from /proc.
QStringList listeningInodes()
{
    // First pass: the inodes of the sockets this process holds. The kernel's tables also list
    // sockets of other processes, so they can't be used alone.
    QStringList own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The link of a socket leads to no existing path. QDir::System is what makes the listing
    // include such entries; without it the sockets would be missing.
    const QStringList entries = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : entries) {
        // Qt turns the link's relative target into an absolute path, such as
        // /proc/self/fd/socket:[12345], hence the search inside the text. Cutting after the
        // bracket gives "12345]", and dropping the last character leaves 12345.
        const QString link = QFile::symLinkTarget(fds.filePath(fd));
        if (link.contains(QLatin1String("socket:[")))
            own.append(link.section(QLatin1Char('['), 1).chopped(1));
    }
    // Second pass: of the process's own sockets, those in the listening state. IPv4 and IPv6
    // sockets stand in separate tables, so both are read.
    QStringList listening;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // A table that can't be opened is skipped, as with tcp6 on a system without IPv6.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // simplified() removes the padding, so the field numbers hold however wide the columns
            // are. The heading has "st" in field 3 and the empty piece after the last line break
            // has too few fields; neither counts as a socket.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Field 3 is the state (0A: listening), field 9 the inode.
            if (fields.size() > 9 && fields.at(3) == "0A" &&
                own.contains(QString::fromLatin1(fields.at(9))))
                listening.append(QString::fromLatin1(fields.at(9)));
        }
    }
    return listening;
}

} // namespace

// The real control window behind the HTTP server: each remote action has the
// effect of the operator's own button.
class TestRemoteControl : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test row, so settings stored by one test do not reach the next.
    // switchedOffOpensNoPort() needs the empty store to load defaults.
    void init() { TestSupport::clearStore(); }

    void remoteActionDoesWhatTheButtonDoes_data();
    void remoteActionDoesWhatTheButtonDoes();
    void countingToTimeOfDayIsCountdownAndSet_data();
    void countingToTimeOfDayIsCountdownAndSet();
    void stateListsThePresets();
    void stateStreamFollowsTheEngine();
    void clockAloneReportsOnlyWhilePaused();
    void timingTellsTheNextSecond_data();
    void timingTellsTheNextSecond();
    void timeRoundTripAnswersTheSteadyClock();
    void switchedOffOpensNoPort();
};

// Each row names the steps that prepare both windows, the operator's step, and the remote action
// with its query and body that must have the same effect.
void TestRemoteControl::remoteActionDoesWhatTheButtonDoes_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");

    const QStringList none;
    const QStringList running{"START"};
    QTest::newRow("start") << none << "START"
                           << "start"
                           << "" << QByteArray();
    QTest::newRow("pause") << running << "PAUSE"
                           << "pause"
                           << "" << QByteArray();
    QTest::newRow("toggle starts") << none << "START"
                                   << "toggle"
                                   << "" << QByteArray();
    QTest::newRow("toggle pauses") << running << "PAUSE"
                                   << "toggle"
                                   << "" << QByteArray();
    // Starting and taking five seconds off first gives the reset something to undo; on a fresh
    // window a reset that did nothing would pass too.
    QTest::newRow("reset") << QStringList{"START", "tick"} << "RESET"
                           << "reset"
                           << "" << QByteArray();
    QTest::newRow("set") << none << "Set 1:30"
                         << "set"
                         << "seconds=90" << QByteArray();
    QTest::newRow("set while running") << QStringList{"START", "tick"} << "Set 1:30"
                                       << "set"
                                       << "seconds=90" << QByteArray();
    QTest::newRow("add a minute") << running << "+1 min"
                                  << "add"
                                  << "seconds=60" << QByteArray();
    QTest::newRow("take a minute") << none << "-1 min"
                                   << "add"
                                   << "seconds=-60" << QByteArray();
    QTest::newRow("preset") << none << "second preset"
                            << "preset"
                            << "index=1" << QByteArray();
    // The text travels as the plain body, with the same blanks around it that the "Push" step
    // types.
    QTest::newRow("message") << none << "Push"
                             << "message"
                             << "" << QByteArray("  Wrap up  ");
    QTest::newRow("message clear") << QStringList{"Push"} << "Clear"
                                   << "message/clear"
                                   << "" << QByteArray();
    QTest::newRow("view") << none << "Clock view"
                          << "view"
                          << "mode=clock" << QByteArray();
    // Hides the output first, so that showing it is a real change whatever state the fixture
    // starts in. The next row does the reverse.
    QTest::newRow("output show") << QStringList{"Hide Output"} << "Show Output"
                                 << "output/show"
                                 << "" << QByteArray();
    QTest::newRow("output hide") << QStringList{"Show Output"} << "Hide Output"
                                 << "output/hide"
                                 << "" << QByteArray();
    QTest::newRow("count up") << none << "Count Up"
                              << "count"
                              << "direction=up" << QByteArray();
}

void TestRemoteControl::remoteActionDoesWhatTheButtonDoes()
{
    QFETCH(QStringList, before);
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);

    // Two complete windows get the same preparation; after that one is touched only by the button
    // and the other only by the remote.
    ControlFixture byButton;
    ControlFixture byRemote;
    for (ControlFixture *f : {&byButton, &byRemote}) {
        for (const QString &step : before)
            operatorSteps().at(step)(*f);
    }
    // Both must look alike before the action, otherwise a difference at the end would say nothing
    // about the action.
    QCOMPARE(observe(byRemote), observe(byButton));

    LiveRemote target(&byRemote.live, &byRemote.settings, byRemote.control->stageFeed());
    RemoteService service(&target);
    RemoteSettings settings;
    settings.enabled = true;
    // With port 0 the system picks a free port, so tests can't collide on a fixed one. The number
    // is known only after apply(), where the client takes it from httpPorts().
    settings.port = 0;
    settings.ensureKey();
    service.apply(settings);
    RemoteClient client;
    client.port = service.httpPorts().value(0);
    client.key = settings.key;

    operatorSteps().at(button)(byButton);
    const HttpReply reply = client.post(QStringLiteral("/api/") + action, query, body);
    QCOMPARE(reply.status, 200);
    // Retried for a while, because some effects, such as a window appearing, may need turns of the
    // event loop.
    QTRY_COMPARE(observe(byRemote), observe(byButton));
    // The answer already shows the new state.
    QCOMPARE(reply.json().value("seconds").toInt(), byRemote.engine.remaining());
    QCOMPARE(reply.json().value("running").toBool(), byRemote.engine.isRunning());
}

// A row lists the preparation and the buttons an operator would need. While counting up that is
// Countdown and then Set; otherwise Set alone.
void TestRemoteControl::countingToTimeOfDayIsCountdownAndSet_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("stopped") << QStringList{} << QStringList{"Set 1:30"};
    QTest::newRow("running") << QStringList{"START", "tick"} << QStringList{"Set 1:30"};
    QTest::newRow("counting up") << QStringList{"Count Up", "START"}
                                 << QStringList{"Countdown", "Set 1:30"};
}

// The time left to a time of day (the arithmetic is the action table's) is
// set as the operator would: Countdown if it counts up, then Set.
void TestRemoteControl::countingToTimeOfDayIsCountdownAndSet()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, buttons);

    ControlFixture byButton;
    ControlFixture byRemote;
    for (ControlFixture *f : {&byButton, &byRemote}) {
        for (const QString &step : before)
            operatorSteps().at(step)(*f);
    }
    for (const QString &step : buttons)
        operatorSteps().at(step)(byButton);
    LiveRemote target(&byRemote.live, &byRemote.settings, byRemote.control->stageFeed());
    // Called on the target itself, without a service. The 90 seconds equal the 1:30 of the "Set
    // 1:30" step.
    target.countDownFrom(90);
    // Compared at once, without retrying: the whole effect has to be there when countDownFrom()
    // returns.
    QCOMPARE(observe(byRemote), observe(byButton));
    // The target's clock must agree with the system's; a gap of one whole second is allowed for
    // the time between the two readings.
    QVERIFY(qAbs(target.currentDateTime().secsTo(QDateTime::currentDateTime())) < 2);
}

void TestRemoteControl::stateListsThePresets()
{
    ControlFixture f([](AppSettings &s) { s.presets = {300, 90, 3600}; });
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    QCOMPARE(target.state().toJson().value("presets").toArray(), (QJsonArray{300, 90, 3600}));
    // A preset the operator adds is in the next state.
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    // 2 minutes and 5 seconds make 2 * 60 + 5 = 125. The new preset is expected at the end of the
    // list, which stays in the operator's order and is not sorted.
    spins.value(0)->setValue(2);
    spins.value(1)->setValue(5);
    click(f, QStringLiteral("Add to Preset"));
    QCOMPARE(target.state().toJson().value("presets").toArray(), (QJsonArray{300, 90, 3600, 125}));
}

void TestRemoteControl::stateStreamFollowsTheEngine()
{
    ControlFixture f;
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    RemoteService service(&target);
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.ensureKey();
    service.apply(settings);

    QWebSocket socket;
    QList<QJsonObject> states;
    // The stage's clock moves on by itself once a second while the count
    // stands; a message that only says so is not one of the changes here.
    const auto withoutClock = [](QJsonObject state) {
        // Both members change with time alone, so they are taken out of the copy that is compared.
        // The state kept in the list still has them.
        state.remove(QStringLiteral("clock"));
        state.remove(QStringLiteral("timing"));
        return state;
    };
    connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
        const QJsonObject state =
            QJsonDocument::fromJson(text.toUtf8()).object().value("state").toObject();
        // The check for an empty list has to come first, as last() must not be called on an empty
        // list.
        if (states.isEmpty() || withoutClock(state) != withoutClock(states.last()))
            states.append(state);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2")
                         .arg(service.httpPorts().value(0))
                         .arg(settings.key)));
    // The first state arrives on connecting, without the client asking. Later counts build on this
    // one.
    QTRY_COMPARE(states.size(), 1);
    QCOMPARE(states.at(0).value("seconds").toInt(), f.engine.remaining());

    // Ticks in separate turns of the loop arrive one message each; a burst of
    // changes in one turn arrives as one.
    const int start = f.engine.remaining();
    f.engine.addSeconds(-1);
    // Waiting here returns to the event loop, which separates this tick from the burst below.
    QTRY_COMPARE(states.size(), 2);
    QCOMPARE(states.at(1).value("seconds").toInt(), start - 1);
    // The fixture starts at 300 seconds; one tick leaves 299, shown as 04:59.
    QCOMPARE(states.at(1).value("text").toString(), QStringLiteral("04:59"));
    // No event loop runs between these three calls, so they fall into one turn: one message with
    // start - 3 and the text together.
    f.engine.addSeconds(-1);
    f.engine.addSeconds(-1);
    f.live.pushMessage(QStringLiteral("Hello"));
    QTRY_COMPARE(states.size(), 3);
    // The wait above ends as soon as the third state is there. These 50 ms give a surplus fourth
    // one time to arrive and be noticed.
    QTest::qWait(50);
    QCOMPARE(states.size(), 3);
    QCOMPARE(states.at(2).value("seconds").toInt(), start - 3);
    QCOMPARE(states.at(2).value("message").toString(), QStringLiteral("Hello"));

    // Settings applied: the new look arrives without any tick.
    f.settings.bgColor = QColor(QStringLiteral("#123456"));
    // The colour was written straight into the settings, so the window's slot is called by name to
    // apply it, as no dialog is there to do so.
    QVERIFY(f.invoke("onSettingsChanged"));
    QTRY_COMPARE(states.size(), 4);
    QCOMPARE(states.at(3).value("look").toObject().value("bgColor").toString(),
             QStringLiteral("#123456"));
}

// A running countdown reports once a second with its tick, which carries the
// clock's text; the clock moving on by itself is news only while it stands.
void TestRemoteControl::clockAloneReportsOnlyWhilePaused()
{
    ControlFixture f;
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    QSignalSpy changes(&target, &RemoteTarget::changed);

    // The signal is emitted by hand, so the test need not wait for the stage's clock to move.
    emit f.output->clockChanged();
    QTRY_COMPARE(changes.size(), 1);

    f.engine.start();
    QTRY_COMPARE(changes.size(), 2); // the start itself
    emit f.output->clockChanged();
    // Long enough for a report still waiting in the event loop to come through, and far shorter
    // than the second after which the engine's own tick would add a change.
    QTest::qWait(20);
    QCOMPARE(changes.size(), 2);
    // No report was sent for the clock, yet a state asked for now still carries the stage's
    // current text.
    QCOMPARE(target.state().clock, f.output->clockText());
}

// What a page needs to change with the stage: when the count changed,
// when it changes next and what the stage will show then.
void TestRemoteControl::timingTellsTheNextSecond_data()
{
    // The first three columns set up the count; the others say what the state must announce for
    // the following second.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("countUp");
    QTest::addColumn<bool>("overtime");
    QTest::addColumn<bool>("hasNext");
    QTest::addColumn<QString>("nextText");
    QTest::addColumn<QString>("nextPhase");
    QTest::addColumn<QString>("nextColour");

    QTest::newRow("down") << 300 << false << true << true << "04:59"
                          << "normal"
                          << "#00cc00";
    // The test sets the warning threshold to 60. From 61 the next second is 60, so the phase
    // already changes at the threshold itself and not one below it.
    QTest::newRow("into warning") << 61 << false << true << true << "01:00"
                                  << "warning"
                                  << "#ff8800";
    // With overtime on, the count goes on below zero: 0 is followed by -1, shown as -00:01.
    QTest::newRow("into overtime") << 0 << false << true << true << "-00:01"
                                   << "critical"
                                   << "#ff2200";
    QTest::newRow("up") << 100 << true << true << true << "01:41"
                        << "normal"
                        << "#00cc00";
    // Without overtime a countdown at 0 has no next second. The test returns before it reads the
    // empty columns.
    QTest::newRow("ends at zero") << 0 << false << false << false << ""
                                  << ""
                                  << "";
}

void TestRemoteControl::timingTellsTheNextSecond()
{
    QFETCH(int, seconds);
    QFETCH(bool, countUp);
    QFETCH(bool, overtime);
    ControlFixture f([overtime](AppSettings &s) {
        s.overtimeEnabled = overtime;
        s.warningThreshold = 60;
    });
    f.live.setOvertimeEnabled(overtime);
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    f.live.setCountUp(countUp);
    f.live.setDuration(seconds);

    // Standing: no next tick.
    QJsonObject timing = target.state().toJson().value("timing").toObject();
    QVERIFY(timing.value("nextTickIn").isNull());
    QVERIFY(timing.value("next").isNull());
    // Taken before the start, so that together with a reading afterwards it encloses the times the
    // state reports.
    const qint64 before = RemoteClock::steadyMs();
    f.live.start();
    timing = target.state().toJson().value("timing").toObject();
    const qint64 now = qint64(timing.value("now").toDouble());
    QVERIFY(now >= before && now <= RemoteClock::steadyMs());
    QVERIFY(qint64(timing.value("countAt").toDouble()) >= before);
    QCOMPARE(timing.value("clockMs").isDouble(), true);
    // Here the count has nowhere to go, even though start() was called, so no next second may be
    // announced.
    if (!overtime && seconds == 0) {
        QVERIFY(timing.value("next").isNull());
        return;
    }
    // A missing or null value becomes -1 and fails the range check, where the usual default of 0
    // would pass unnoticed.
    const double in = timing.value("nextTickIn").toDouble(-1);
    QVERIFY(in >= 0 && in <= 1000);
    const QJsonObject next = timing.value("next").toObject();
    QFETCH(bool, hasNext);
    QCOMPARE(!next.isEmpty(), hasNext);
    QTEST(next.value("text").toString(), "nextText");
    QTEST(next.value("phase").toString(), "nextPhase");
    QTEST(next.value("timerColor").toString(), "nextColour");
    QCOMPARE(next.value("seconds").toInt(), countUp ? seconds + 1 : seconds - 1);

    // The stage shows what `next` said once the tick is there.
    QVERIFY(QMetaObject::invokeMethod(&f.engine, "onTimeout"));
    // The tick was triggered by calling the engine's slot by name, so nothing waits for a real
    // second. This state is what the announcement is measured against.
    const QJsonObject after = target.state().toJson();
    QCOMPARE(after.value("text").toString(), next.value("text").toString());
    QCOMPARE(after.value("look").toObject().value("progress").toDouble(),
             next.value("progress").toDouble());
    QCOMPARE(after.value("look").toObject().value("timerColor").toString(),
             next.value("timerColor").toString());
}

// A page measures its offset from the program's steady clock: "time" comes
// back to the client that asked, with its own send time as it was, for a
// key that may only view too.
void TestRemoteControl::timeRoundTripAnswersTheSteadyClock()
{
    ControlFixture f;
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    RemoteService service(&target);
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.ensureKey();
    // The socket below connects with the view key, not the full one, to show that viewing rights
    // are enough for "time".
    settings.ensureViewKey();
    service.apply(settings);

    QWebSocket socket;
    QList<QJsonObject> answers;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&answers](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // States are pushed to the client unasked and may come between the answers; leaving them
        // out keeps the indexes below tied to the two requests.
        if (message.value("type") != QLatin1String("state"))
            answers.append(message);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?key=%2")
                         .arg(service.httpPorts().value(0))
                         .arg(settings.viewKey)));
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
    const qint64 before = RemoteClock::steadyMs();
    // The fraction shows that the client's time comes back unrounded. The second request, with
    // text in place of a number, must still be answered, only without "t".
    socket.sendTextMessage(QStringLiteral(R"({"action":"time","t":1234.5})"));
    socket.sendTextMessage(QStringLiteral(R"({"action":"time","t":"soon"})"));
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0).value("type").toString(), QStringLiteral("time"));
    QCOMPARE(answers.at(0).value("t").toDouble(), 1234.5);
    const qint64 now = qint64(answers.at(0).value("now").toDouble());
    // The program's time has to lie between a reading before sending and one after the answer,
    // both from the same steady clock.
    QVERIFY(now >= before && now <= RemoteClock::steadyMs());
    // A send time that is no number does not come back.
    QVERIFY(!answers.at(1).contains("t"));
}

void TestRemoteControl::switchedOffOpensNoPort()
{
    // Taken before anything is built, since the process may already listen on sockets of its own;
    // only a change counts.
    const QStringList before = listeningInodes();
    ControlFixture f;
    LiveRemote target(&f.live, &f.settings, f.control->stageFeed());
    RemoteService service(&target);
    RemoteSettings settings;
    settings.load(); // an empty store: the defaults
    QVERIFY(!settings.enabled);
    service.apply(settings);
    // The window is given the service and shown as well, so a port opened by either of them would
    // be found below.
    f.control->setRemoteService(&service);
    f.control->show();
    QCoreApplication::processEvents();

    QVERIFY(service.httpStatus().isEmpty());
    QVERIFY(service.httpPorts().isEmpty());
    QCOMPARE(listeningInodes(), before);

    // The check itself sees a listening socket.
    settings.enabled = true;
    // Any free port will do here, as only the number of listening sockets is compared. Without
    // this last part, a listeningInodes() that found nothing at all would let the test pass.
    settings.port = 0;
    settings.ensureKey();
    service.apply(settings);
    QVERIFY(listeningInodes().size() > before.size());
}

TESSARIN_TEST_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"
