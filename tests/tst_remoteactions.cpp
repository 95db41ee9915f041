/*
 * Runs remote actions by name against a fake target that logs every call as a short string. Rows
 * that should succeed compare the whole log; rows that should fail compare status and error text
 * and require an empty log, which shows that input is checked before anything is called. Separate
 * tests cover the seconds left until a time of day, with clock changes, and the RemoteSettings key
 * and its way through the store. The fake's defaults, such as its clock, presets and ready-made
 * texts, decide many of the expected values.
 */
#include "appsettings.h"
#include "fakeremotetarget.h"
#include "remoteactions.h"
#include "remotesettings.h"
#include "testsupportcore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <limits>

// The shared action table: what each action calls with which arguments,
// and which inputs it refuses without calling anything.
class TestRemoteActions : public QObject
{
    Q_OBJECT

private slots:
    void actionCallsTarget_data();
    void actionCallsTarget();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void cueActions_data();
    void cueActions();
    void everyActionIsListed();
    void noReadyMessagesChangesNothing();
    void secondsUntilTimeOfDay_data();
    void secondsUntilTimeOfDay();
    void keysAreRandomAndWellFormed();
    void storedKeyOfAnotherShapeIsReplaced_data();
    void storedKeyOfAnotherShapeIsReplaced();
    void settingsRoundTrip();
};

// The parameters come as text in some rows and as typed numbers or bools in others, because run()
// has to accept both. The call column is the fake's log, with "|" between calls.
void TestRemoteActions::actionCallsTarget_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("call");

    const QVariantMap none;
    QTest::newRow("start") << "start" << none << "start";
    QTest::newRow("pause") << "pause" << none << "pause";
    QTest::newRow("toggle") << "toggle" << none << "toggle";
    QTest::newRow("reset") << "reset" << none << "reset";
    // This row and the next two hand over the same value as a string, a double and an int, and all
    // must end in the same call.
    QTest::newRow("set from text") << "set" << QVariantMap{{"seconds", "90"}} << "set 90";
    QTest::newRow("set from a JSON number") << "set" << QVariantMap{{"seconds", 90.0}} << "set 90";
    QTest::newRow("set from an integer") << "set" << QVariantMap{{"seconds", 90}} << "set 90";
    QTest::newRow("set zero") << "set" << QVariantMap{{"seconds", "0"}} << "set 0";
    // Both ends of the int range are accepted: this is the upper one, and the smallest add below
    // is the lower one.
    QTest::newRow("set the largest")
        << "set" << QVariantMap{{"seconds", "2147483647"}} << "set 2147483647";
    QTest::newRow("add negative") << "add" << QVariantMap{{"seconds", "-60"}} << "add -60";
    // The sign is parsed as part of the number, so "+30" reaches the target as 30.
    QTest::newRow("add with plus sign") << "add" << QVariantMap{{"seconds", "+30"}} << "add 30";
    QTest::newRow("add the smallest")
        << "add" << QVariantMap{{"seconds", "-2147483648"}} << "add -2147483648";
    QTest::newRow("preset first") << "preset" << QVariantMap{{"index", "0"}} << "preset 0";
    // Indexes count from 0 and the fake has four presets, so 3 is the last.
    QTest::newRow("preset last") << "preset" << QVariantMap{{"index", 3.0}} << "preset 3";
    QTest::newRow("message trimmed")
        << "message" << QVariantMap{{"text", "  Wrap up  "}} << "message Wrap up";
    // Exactly 500 characters still pass; the table of bad input holds the 501 case.
    QTest::newRow("message of 500")
        << "message" << QVariantMap{{"text", QString(500, 'x')}} << "message " + QString(500, 'x');
    QTest::newRow("message clear") << "message/clear" << none << "message/clear";
    // An index instead of a text picks a ready-made message, and the target is given the index,
    // not the wording. The fake has three, so 2 is the last.
    QTest::newRow("ready-made first")
        << "message" << QVariantMap{{"index", "0"}} << "message/ready 0";
    QTest::newRow("ready-made last from JSON")
        << "message" << QVariantMap{{"index", 2.0}} << "message/ready 2";
    // Flash is a second call after the message, so the order in the log matters: the message has
    // to be there before it flashes.
    QTest::newRow("message flashed")
        << "message" << QVariantMap{{"text", "Now"}, {"flash", "1"}} << "message Now|message/flash";
    QTest::newRow("message not flashed")
        << "message" << QVariantMap{{"text", "Now"}, {"flash", "0"}} << "message Now";
    QTest::newRow("ready-made flashed, JSON true")
        << "message" << QVariantMap{{"index", 1}, {"flash", true}}
        << "message/ready 1|message/flash";
    QTest::newRow("flash") << "message/flash" << none << "message/flash";
    // The names timer, clock and both stand for 0, 1 and 2, and those numbers are accepted as
    // well.
    QTest::newRow("view timer") << "view" << QVariantMap{{"mode", "timer"}} << "view 0";
    QTest::newRow("view clock") << "view" << QVariantMap{{"mode", "clock"}} << "view 1";
    QTest::newRow("view both") << "view" << QVariantMap{{"mode", "both"}} << "view 2";
    QTest::newRow("view by number") << "view" << QVariantMap{{"mode", 1}} << "view 1";
    QTest::newRow("view by whole float") << "view" << QVariantMap{{"mode", 2.0}} << "view 2";
    QTest::newRow("output show") << "output/show" << none << "output/show";
    QTest::newRow("output hide") << "output/hide" << none << "output/hide";
    QTest::newRow("count up") << "count" << QVariantMap{{"direction", "up"}} << "count up";
    QTest::newRow("count down") << "count" << QVariantMap{{"direction", "down"}} << "count down";
    QTest::newRow("blackout on") << "blackout" << QVariantMap{{"on", "1"}} << "blackout 1";
    QTest::newRow("blackout off") << "blackout" << QVariantMap{{"on", "0"}} << "blackout 0";
    QTest::newRow("blackout from a JSON number")
        << "blackout" << QVariantMap{{"on", 1.0}} << "blackout 1";
    QTest::newRow("blackout from a JSON bool")
        << "blackout" << QVariantMap{{"on", false}} << "blackout 0";
    // A toggle is worked out against the target's present state. The fake starts with blackout
    // off, so the logged call carries a definite 1.
    QTest::newRow("blackout toggled from off")
        << "blackout" << QVariantMap{{"on", "toggle"}} << "blackout 1";
    // The fake's clock stands at 19:00:00.
    QTest::newRow("set until later today")
        << "set" << QVariantMap{{"until", "19:30"}} << "count down from 1800";
    // A time of day becomes a number of seconds before it reaches the target: 19:00:45 less
    // 19:00:00 is 45. The log shows a call of its own for this, not "set".
    QTest::newRow("set until, with seconds")
        << "set" << QVariantMap{{"until", "19:00:45"}} << "count down from 45";
    // The present second counts as reached, giving 0 and not a full day of 86400.
    QTest::newRow("set until now")
        << "set" << QVariantMap{{"until", "19:00"}} << "count down from 0";
    // One second too late means the same time tomorrow: 86400 - 1 = 86399.
    QTest::newRow("set until a time passed: tomorrow")
        << "set" << QVariantMap{{"until", "18:59:59"}} << "count down from 86399";
    // Midnight is the coming one, five hours ahead: 5 * 3600 = 18000.
    QTest::newRow("set until midnight")
        << "set" << QVariantMap{{"until", "00:00"}} << "count down from 18000";
    // The action "until" does the same as "set" with an until parameter: 4 h 59 min 59 s is 17999
    // seconds.
    QTest::newRow("until, the OSC name")
        << "until" << QVariantMap{{"until", "23:59:59"}} << "count down from 17999";
}

void TestRemoteActions::actionCallsTarget()
{
    QFETCH(QString, action);
    QFETCH(QVariantMap, params);
    QFETCH(QString, call);

    // A fresh fake for every row starts with an empty log, so the comparison below covers this run
    // alone.
    FakeRemoteTarget target;
    const RemoteActions actions(&target);
    const RemoteActions::Result result = actions.run(action, params);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Calls in order, "|" between them.
    QCOMPARE(target.calls, call.split(QLatin1Char('|')));
}

// Here the error texts are compared in full, since they are what the caller gets to see.
void TestRemoteActions::badInputChangesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // Held as an int because the column is declared as int, and Qt Test insists that the streamed
    // type matches the column's.
    const int bad = RemoteActions::Result::BadRequest;
    // An unknown name is the one case in this table that gives NotFound; the other rows expect
    // BadRequest.
    QTest::newRow("unknown action")
        << "explode" << QVariantMap{} << int(RemoteActions::Result::NotFound)
        << "unknown action: explode";
    QTest::newRow("set without seconds")
        << "set" << QVariantMap{} << bad << "missing parameter: seconds";
    QTest::newRow("set with words")
        << "set" << QVariantMap{{"seconds", "ninety"}} << bad << "seconds must be a whole number";
    // The value decides, not the type: the double 90.0 is accepted above, 1.5 is not.
    QTest::newRow("set with a fraction")
        << "set" << QVariantMap{{"seconds", 1.5}} << bad << "seconds must be a whole number";
    // Text must be plain digits with an optional sign, so "1e3" fails although it would come to
    // the whole number 1000.
    QTest::newRow("set with exponent text")
        << "set" << QVariantMap{{"seconds", "1e3"}} << bad << "seconds must be a whole number";
    // Numbers are not trimmed, unlike message texts.
    QTest::newRow("set with spaces")
        << "set" << QVariantMap{{"seconds", " 5"}} << bad << "seconds must be a whole number";
    // In a regular expression "$" also matches before a final line break, so a check built on it
    // would let this through.
    QTest::newRow("set with a line break after")
        << "set" << QVariantMap{{"seconds", "5\n"}} << bad << "seconds must be a whole number";
    // QVariant would turn true into 1 if simply asked for an int, so the type has to be looked at
    // first.
    QTest::newRow("set with a bool")
        << "set" << QVariantMap{{"seconds", true}} << bad << "seconds must be a whole number";
    // Casting infinity to an integer is undefined behaviour in C++, so it must be turned away
    // before any cast.
    QTest::newRow("set with infinity")
        << "set" << QVariantMap{{"seconds", std::numeric_limits<double>::infinity()}} << bad
        << "seconds must be a whole number";
    QTest::newRow("set negative") << "set" << QVariantMap{{"seconds", "-1"}} << bad
                                  << "seconds must be between 0 and 2147483647";
    // 2147483648 is one past the int range but still gets the range error, so it must be parsed in
    // something wider than int. The 30 digits in the next row overflow 64 bits too and count as no
    // number.
    QTest::newRow("set past the int range") << "set" << QVariantMap{{"seconds", "2147483648"}}
                                            << bad << "seconds must be between 0 and 2147483647";
    QTest::newRow("set with 30 digits") << "set" << QVariantMap{{"seconds", QString(30, '9')}}
                                        << bad << "seconds must be a whole number";
    QTest::newRow("add below the int range")
        << "add" << QVariantMap{{"seconds", "-2147483649"}} << bad
        << "seconds must be between -2147483648 and 2147483647";
    QTest::newRow("preset past the list")
        << "preset" << QVariantMap{{"index", "4"}} << bad << "index must be between 0 and 3";
    QTest::newRow("preset negative")
        << "preset" << QVariantMap{{"index", "-1"}} << bad << "index must be between 0 and 3";
    // Trimming comes before the check for emptiness, so blanks alone are refused as empty, which
    // is a different error from leaving the parameter out.
    QTest::newRow("message empty")
        << "message" << QVariantMap{{"text", "   "}} << bad << "text is empty";
    QTest::newRow("message missing")
        << "message" << QVariantMap{} << bad << "missing parameter: text";
    // A number is not quietly turned into the text "5".
    QTest::newRow("message not text")
        << "message" << QVariantMap{{"text", 5}} << bad << "text must be text";
    // A text that is too long is refused here, not cut to 500 characters.
    QTest::newRow("message of 501") << "message" << QVariantMap{{"text", QString(501, 'x')}} << bad
                                    << "text is longer than 500 characters";
    QTest::newRow("ready-made past the list")
        << "message" << QVariantMap{{"index", "3"}} << bad << "index must be between 0 and 2";
    QTest::newRow("ready-made by words")
        << "message" << QVariantMap{{"index", "first"}} << bad << "index must be a whole number";
    QTest::newRow("text and index") << "message" << QVariantMap{{"text", "Now"}, {"index", "0"}}
                                    << bad << "give text or index, not both";
    // The message itself is fine, yet it must not be shown: flash has to be checked before the
    // first call goes out.
    QTest::newRow("flash of 2") << "message" << QVariantMap{{"text", "Now"}, {"flash", "2"}} << bad
                                << "flash must be 0 or 1";
    QTest::newRow("flash by word") << "message" << QVariantMap{{"text", "Now"}, {"flash", "yes"}}
                                   << bad << "flash must be 0 or 1";
    QTest::newRow("view unknown") << "view" << QVariantMap{{"mode", "wall"}} << bad
                                  << "mode must be timer, clock or both";
    QTest::newRow("view out of range")
        << "view" << QVariantMap{{"mode", 3}} << bad << "mode must be timer, clock or both";
    QTest::newRow("view missing") << "view" << QVariantMap{} << bad << "missing parameter: mode";
    QTest::newRow("count sideways") << "count" << QVariantMap{{"direction", "sideways"}} << bad
                                    << "direction must be down or up";
    QTest::newRow("count missing")
        << "count" << QVariantMap{} << bad << "missing parameter: direction";
    QTest::newRow("blackout of 2")
        << "blackout" << QVariantMap{{"on", 2}} << bad << "on must be 1, 0 or toggle";
    QTest::newRow("blackout with words")
        << "blackout" << QVariantMap{{"on", "yes"}} << bad << "on must be 1, 0 or toggle";
    QTest::newRow("blackout missing")
        << "blackout" << QVariantMap{} << bad << "missing parameter: on";

    const QString notATime = QStringLiteral("until must be a time of day, HH:MM or HH:MM:SS");
    // The format asks for two digits in every part, with nothing before or after. 24:00 is not
    // taken as midnight, and the last entry spells 19 in Arabic-Indic digits, which a
    // Unicode-aware digit test would accept.
    const QStringList badTimes{"7:30",     "19:5",       "24:00",       "19:60",
                               "19:30:60", "19:30 ",     "19:30\n",     " 19:30",
                               "1930",     "19-30",      "19:30:0",     "+19:30",
                               "",         "19:30:00.5", "19:30:00:00", "\u0661\u0669:30"};
    for (const QString &text : badTimes) {
        // The line break is written out as \n in the row's name so that the test log keeps one
        // line per row. QString(text) makes a copy, as replace() changes the string it is called
        // on.
        QTest::addRow("set until '%s'", qPrintable(QString(text).replace('\n', "\\n")))
            << "set" << QVariantMap{{"until", text}} << bad << notATime;
    }
    // 1930 might look like a time without its colon, but a number is refused for its type before
    // any parsing.
    QTest::newRow("set until a number")
        << "set" << QVariantMap{{"until", 1930}} << bad << "until must be text";
    QTest::newRow("set with seconds and until")
        << "set" << QVariantMap{{"seconds", 90}, {"until", "19:30"}} << bad
        << "set takes seconds or until, not both";
    QTest::newRow("until without a time")
        << "until" << QVariantMap{} << bad << "missing parameter: until";
    // Seconds cannot stand in for the time here, though "set" takes either one.
    QTest::newRow("until given seconds")
        << "until" << QVariantMap{{"seconds", 90}} << bad << "missing parameter: until";
}

void TestRemoteActions::badInputChangesNothing()
{
    QFETCH(QString, action);
    QFETCH(QVariantMap, params);
    QFETCH(int, status);
    QFETCH(QString, error);

    FakeRemoteTarget target;
    const RemoteActions actions(&target);
    const RemoteActions::Result result = actions.run(action, params);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.error, error);
    // An error alone is not enough: a call made before the refusal would show up in the log.
    QVERIFY(target.calls.isEmpty());
}

// The cue actions against a running order of `cues` cues standing at
// `index`: the call they make, or the status and error that stop them.
void TestRemoteActions::cueActions_data()
{
    QTest::addColumn<int>("cues");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome"); // the call when it succeeds, else the error

    const int ok = RemoteActions::Result::Ok;
    const int bad = RemoteActions::Result::BadRequest;
    // Conflict marks a well-formed request that the present position rules out; BadRequest marks
    // input that could not work with this running order.
    const int conflict = RemoteActions::Result::Conflict;
    const QVariantMap none;
    QTest::newRow("next") << 3 << 0 << "cue/next" << none << ok << "cue/next";
    QTest::newRow("previous") << 3 << 2 << "cue/previous" << none << ok << "cue/previous";
    QTest::newRow("go first") << 3 << 1 << "cue/go" << QVariantMap{{"index", "0"}} << ok
                              << "cue/go 0";
    QTest::newRow("go last by number")
        << 3 << 0 << "cue/go" << QVariantMap{{"index", 2.0}} << ok << "cue/go 2";
    // Going to the cue that is already current is still carried out and not skipped as a repeat.
    QTest::newRow("go to the current cue")
        << 3 << 1 << "cue/go" << QVariantMap{{"index", 1}} << ok << "cue/go 1";
    // With three cues the indexes run from 0 to 2, so at 2 there is no next one. It stops there
    // and does not wrap round to the first.
    QTest::newRow("next at the last")
        << 3 << 2 << "cue/next" << none << conflict << "already at the last cue";
    QTest::newRow("previous at the first")
        << 3 << 0 << "cue/previous" << none << conflict << "already at the first cue";
    QTest::newRow("go past the list") << 3 << 0 << "cue/go" << QVariantMap{{"index", 3}} << bad
                                      << "index must be between 0 and 2";
    QTest::newRow("go negative") << 3 << 0 << "cue/go" << QVariantMap{{"index", "-1"}} << bad
                                 << "index must be between 0 and 2";
    QTest::newRow("go without index")
        << 3 << 0 << "cue/go" << none << bad << "missing parameter: index";
    // With no cues the index is -1, and the answer is BadRequest with its own text, not the
    // conflict given at the end of a list.
    QTest::newRow("next without a running order")
        << 0 << -1 << "cue/next" << none << bad << "no running order is loaded";
    QTest::newRow("go without a running order")
        << 0 << -1 << "cue/go" << QVariantMap{{"index", 0}} << bad << "no running order is loaded";
}

void TestRemoteActions::cueActions()
{
    QFETCH(int, cues);
    QFETCH(int, index);
    QFETCH(QString, action);
    QFETCH(QVariantMap, params);
    QFETCH(int, status);
    QFETCH(QString, outcome);

    FakeRemoteTarget target;
    // The cue count and position must be set before check() and run(), which judge the request by
    // them.
    target.cues = cues;
    target.cue = index;
    const RemoteActions actions(&target);
    // check() answers as run() will, and calls nothing.
    QCOMPARE(int(actions.check(action, params).status), status);
    QVERIFY(target.calls.isEmpty());
    // Run after check() on the same objects, so both answers rest on the same state of the target.
    const RemoteActions::Result result = actions.run(action, params);
    QCOMPARE(int(result.status), status);
    if (result.ok()) {
        QCOMPARE(target.calls, QStringList{outcome});
    } else {
        QCOMPARE(result.error, outcome);
        QVERIFY(target.calls.isEmpty());
    }
}

// An empty list has no valid index to name, so the error says that nothing is there and gives no
// range. The second half pins down what parametersOf() reports for "message": text and index, but
// not flash, although run() accepts it.
void TestRemoteActions::noReadyMessagesChangesNothing()
{
    FakeRemoteTarget target;
    target.readyTexts.clear();
    const RemoteActions::Result result =
        RemoteActions(&target).run(QStringLiteral("message"), {{QStringLiteral("index"), 0}});
    QCOMPARE(result.error, QStringLiteral("there are no ready-made messages"));
    QVERIFY(target.calls.isEmpty());
    QCOMPARE(RemoteActions::parametersOf(QStringLiteral("message")),
             QStringList({QStringLiteral("text"), QStringLiteral("index")}));
}

void TestRemoteActions::everyActionIsListed()
{
    const QStringList names = RemoteActions::names();
    // The number has to be raised with every action added. It equals the count of different action
    // names that the tables above run with success.
    QCOMPARE(names.size(), 19);
    for (const QString &name : names)
        QVERIFY(RemoteActions::exists(name));
    // parameterOf() names a single parameter: for "set" it is seconds, though until is accepted
    // too. An action without parameters gives an empty string.
    QCOMPARE(RemoteActions::parameterOf(QStringLiteral("set")), QStringLiteral("seconds"));
    QCOMPARE(RemoteActions::parameterOf(QStringLiteral("start")), QString());

    FakeRemoteTarget target;
    // The same rule as for ready-made messages: index 0 is refused with a text of its own when the
    // list is empty.
    target.presets = 0;
    const RemoteActions::Result none =
        RemoteActions(&target).run(QStringLiteral("preset"), {{QStringLiteral("index"), 0}});
    QCOMPARE(none.error, QStringLiteral("there are no presets"));
}

// The expected values are real elapsed seconds, not the difference between two clock readings; the
// two part ways on the nights when the clocks change.
void TestRemoteActions::secondsUntilTimeOfDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QTime>("until");
    QTest::addColumn<int>("seconds");

    // A named zone brings its clock changes along, which a fixed offset from UTC would not.
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone utc = QTimeZone::utc();
    auto at = [](int y, int mo, int d, int h, int mi, int s, int ms, const QTimeZone &zone) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), zone);
    };
    QTest::newRow("later today") << at(2026, 5, 4, 9, 15, 0, 0, utc) << QTime(10, 0) << 2700;
    // Milliseconds are dropped from the present time before subtracting: 09:59:00.700 counts as
    // 09:59:00, which leaves 60 and not 59.
    QTest::newRow("the part of a second gone counts as gone")
        << at(2026, 5, 4, 9, 59, 0, 700, utc) << QTime(10, 0) << 60;
    // Even at .999 the second still counts as the one asked for, so the result is 0 and not almost
    // a day.
    QTest::newRow("this very second") << at(2026, 5, 4, 10, 0, 0, 999, utc) << QTime(10, 0) << 0;
    QTest::newRow("a second ago: tomorrow")
        << at(2026, 5, 4, 10, 0, 1, 0, utc) << QTime(10, 0) << 86399;
    QTest::newRow("across midnight") << at(2026, 5, 4, 23, 50, 0, 0, utc) << QTime(0, 10) << 1200;
    // The date rolls over day, month and year at once: 30 seconds to midnight plus 15 after it.
    QTest::newRow("across new year")
        << at(2026, 12, 31, 23, 59, 30, 0, utc) << QTime(0, 0, 15) << 45;
    // On the night clocks go forward the night is an hour shorter; on the
    // night they go back an hour longer.
    QTest::newRow("over the spring change")
        << at(2026, 3, 29, 1, 0, 0, 0, berlin) << QTime(4, 0) << 7200;
    // From 22:00 to 21:00 the next day is 23 hours on the clock, but one is skipped: 22 * 3600 =
    // 79200.
    QTest::newRow("tomorrow, across the spring change")
        << at(2026, 3, 28, 22, 0, 0, 0, berlin) << QTime(21, 0) << 79200;
    // 02:30 never shows that night: the next time it does is the night after.
    QTest::newRow("a time the spring change skips")
        << at(2026, 3, 29, 1, 0, 0, 0, berlin) << QTime(2, 30) << 88200;
    // The hour from 02:00 to 03:00 happens twice, so 01:00 to 04:00 takes four hours: 14400
    // seconds.
    QTest::newRow("over the autumn change")
        << at(2026, 10, 25, 1, 0, 0, 0, berlin) << QTime(4, 0) << 14400;
    // The day is 25 hours long, or 90000 seconds, and one second of it has already gone.
    QTest::newRow("same wall time tomorrow, across the autumn change")
        << at(2026, 10, 24, 12, 0, 1, 0, berlin) << QTime(12, 0) << 90000 - 1;
}

void TestRemoteActions::secondsUntilTimeOfDay()
{
    QFETCH(QDateTime, now);
    QFETCH(QTime, until);
    QFETCH(int, seconds);

    // If the system does not know the zone, the date is invalid; this reports it as such and not
    // as a wrong number of seconds.
    QVERIFY(now.isValid());
    QCOMPARE(RemoteActions::secondsUntil(now, until), seconds);
}

void TestRemoteActions::keysAreRandomAndWellFormed()
{
    const QString a = RemoteSettings::newKey();
    const QString b = RemoteSettings::newKey();
    QVERIFY(RemoteSettings::isValidKey(a));
    QVERIFY(RemoteSettings::isValidKey(b));
    // Two keys made in a row must differ, which rules out a constant or a key that depends on
    // nothing but a coarse clock.
    QVERIFY(a != b);
    QVERIFY(!RemoteSettings::isValidKey(QStringLiteral("0123")));
    QVERIFY(!RemoteSettings::isValidKey(a.toUpper() + QStringLiteral("x")));
}

// A key is exactly 32 lower-case hex digits. The rows miss that by length, by case and by
// alphabet, and the kept column says whether the stored key survives.
void TestRemoteActions::storedKeyOfAnotherShapeIsReplaced_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");

    const QString hex32 = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTest::newRow("32 hex digits") << hex32 << true;
    QTest::newRow("16 hex digits") << hex32.left(16) << false;
    QTest::newRow("31 hex digits") << hex32.left(31) << false;
    QTest::newRow("33 hex digits") << hex32 + QLatin1Char('0') << false;
    QTest::newRow("upper case") << hex32.toUpper() << false;
    QTest::newRow("not hex") << QString(32, QLatin1Char('g')) << false;
    QTest::newRow("empty") << QString() << false;
}

// A key of any other shape than the one made is not a key: the service
// never listens with it, and switching on makes a new one.
void TestRemoteActions::storedKeyOfAnotherShapeIsReplaced()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);

    QCOMPARE(RemoteSettings::isValidKey(stored), kept);
    RemoteSettings settings;
    settings.key = stored;
    // ensureKey() returns true when it had to make a key and false when the present one was good,
    // hence the negation.
    QCOMPARE(settings.ensureKey(), !kept);
    QVERIFY(RemoteSettings::isValidKey(settings.key));
    // A valid key must stay as it is, or whoever was given it could no longer use it.
    QCOMPARE(settings.key == stored, kept);
}

void TestRemoteActions::settingsRoundTrip()
{
    // The first part expects defaults, so nothing may be left in the store by earlier tests.
    TestSupport::clearStore();
    RemoteSettings defaults;
    defaults.load();
    QVERIFY(!defaults.enabled);
    QVERIFY(!defaults.oscEnabled);
    QCOMPARE(defaults.port, RemoteSettings::kDefaultPort);
    // Loading from an empty store leaves the key empty; making one is left to ensureKey().
    QVERIFY(defaults.key.isEmpty());

    RemoteSettings edited;
    edited.enabled = true;
    edited.port = 5000;
    edited.listenAll = true;
    // The first call makes a key and the second finds it valid and leaves it, so the call can be
    // repeated without harm.
    QVERIFY(edited.ensureKey());
    QVERIFY(!edited.ensureKey());
    edited.oscEnabled = true;
    edited.oscLocalOnly = false;
    edited.oscAllowed = {QStringLiteral("10.0.0.5"), QStringLiteral("::1")};
    edited.oscFeedbackHost = QStringLiteral("127.0.0.1");
    edited.oscFeedbackPort = 9000;
    QVERIFY(edited.save());

    QSettings &store = TestSupport::store();
    store.sync();
    QVERIFY(store.allKeys().contains(QStringLiteral("remote/key")));
    // The store was cleared above, so any key outside remote/ would have been written by this
    // save.
    QVERIFY(store.allKeys().filter(QStringLiteral("remote/")).size() == store.allKeys().size());
    // The file holds the key in readable form, so group and others must have no read access.
    QCOMPARE(QFile::permissions(store.fileName()) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    // The show settings' save rewrites the same file; it stays owner-only.
    QVERIFY(AppSettings().save().ok);
    QCOMPARE(QFile::permissions(store.fileName()) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    RemoteSettings loaded;
    loaded.load();
    QCOMPARE(loaded.enabled, true);
    QCOMPARE(loaded.port, 5000);
    QCOMPARE(loaded.listenAll, true);
    // Compared with the key that was saved, since it is random and has no fixed expected value.
    QCOMPARE(loaded.key, edited.key);
    QCOMPARE(loaded.oscAllowed, edited.oscAllowed);
    QCOMPARE(loaded.oscFeedbackPort, 9000);

    // Stored values may have been edited by hand. A port that is too low is raised to the smallest
    // allowed one, while a malformed key is dropped altogether, as there is no sensible nearest
    // key.
    store.setValue(QStringLiteral("remote/port"), 80);
    store.setValue(QStringLiteral("remote/key"), QStringLiteral("short"));
    store.sync();
    // Loads into the object that already holds port 5000 and a valid key, so load() has to
    // overwrite both and may not keep the old key when the stored one is bad.
    loaded.load();
    QCOMPARE(loaded.port, RemoteSettings::kMinPort);
    QVERIFY(loaded.key.isEmpty());
}

// The include below brings in the generated meta-object code, which is needed here because the
// Q_OBJECT class is defined in a .cpp file.
TESSARIN_CORE_TEST_MAIN(TestRemoteActions)
#include "tst_remoteactions.moc"
