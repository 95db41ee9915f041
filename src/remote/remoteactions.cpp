/*
 * Maps an action's name and loosely typed parameters to a call on the RemoteTarget. One static
 * table pairs each name with a handler, which reads the parameters, refuses bad ones with a
 * Result, and changes the target as its last step, if at all. run() and check() find the same
 * entry and differ only in the `apply` flag they pass, so what passes a check and what runs are
 * judged by the same code. Handlers read counts and positions from the target on each call, so a
 * check holds for the target as it is at that moment.
 */
#include "remoteactions.h"

#include "remotestate.h"
#include "remotetarget.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

using Result = RemoteActions::Result;
// Held as qint64 so that a parsed number is compared with the limits of int before it is narrowed
// to one.
constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

// Marks the request itself as bad. Unknown actions (NotFound) and cue steps past an end (Conflict)
// build their Result directly.
Result fail(const QString &error)
{
    return Result{Result::BadRequest, error};
}

// A whole number from any transport: an integer literal in text, a whole
// finite JSON or OSC number, or an integer. Anything else is not one.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    // Goes by the stored type because QVariant's own conversions are lenient: they would turn true
    // into 1 and unreadable text into 0. A Bool therefore ends in the default branch, and actions
    // that accept one test for it before calling this.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN and infinities go first, then fractions: 5.0 gives 5, 5.5 nothing. The bound lies
        // just below 2^53 (about 9.007e15), up to which a double holds each whole number exactly,
        // and keeps the cast to qint64 defined.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        // Anchored: "$" alone would also match before a final line break.
        static const QRegularExpression literal(
            QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]{1,18}")));
        const QString text = value.toString();
        if (!literal.match(text).hasMatch())
            return std::nullopt;
        // Needs no overflow check: the pattern allows 18 digits at most, and 999999999999999999
        // fits a qint64. "+5" gives 5, while "5.0", " 5" and an empty text have already been
        // refused.
        return text.toLongLong();
    }
    default:
        return std::nullopt;
    }
}

// The named integer parameter within [low, high], or an error naming it.
std::optional<int> integerParam(const QVariantMap &params, const QString &name, qint64 low,
                                qint64 high, Result *error)
{
    // Asked separately from the value, so that an absent parameter and one of the wrong type get
    // different messages. `error` must not be null; it is written only on failure.
    if (!params.contains(name)) {
        *error = fail(QStringLiteral("missing parameter: %1").arg(name));
        return std::nullopt;
    }
    const std::optional<qint64> n = wholeNumber(params.value(name));
    if (!n) {
        *error = fail(QStringLiteral("%1 must be a whole number").arg(name));
        return std::nullopt;
    }
    // Compared while still 64 bits wide: "3000000000" against an upper limit of 2147483647 is
    // refused here, where the cast below would otherwise give a different number. Both ends are
    // allowed values.
    if (*n < low || *n > high) {
        *error = fail(QStringLiteral("%1 must be between %2 and %3").arg(name).arg(low).arg(high));
        return std::nullopt;
    }
    return int(*n);
}

// The named parameter if it is already text. A number is refused rather than converted, and an
// empty text passes, so callers that need content must test for it themselves.
std::optional<QString> textParam(const QVariantMap &params, const QString &name, Result *error)
{
    const QVariant value = params.value(name);
    if (value.typeId() != QMetaType::QString) {
        *error = fail(params.contains(name) ? QStringLiteral("%1 must be text").arg(name)
                                            : QStringLiteral("missing parameter: %1").arg(name));
        return std::nullopt;
    }
    return value.toString();
}

// A time of day as HH:MM or HH:MM:SS, two digits each; "7:30", "24:00" and
// "19:30:60" are refused rather than guessed at.
std::optional<QTime> timeOfDay(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([01][0-9]|2[0-3]):([0-5][0-9])(?::([0-5][0-9]))?")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Without seconds the third capture is empty and toInt() makes it 0, so "19:30" becomes
    // 19:30:00. The pattern limits each field's range, so the QTime is valid.
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// A row of the table. `parameter` and `alternative` only describe the action to callers such as
// the OSC parser, which has to name an unnamed argument; `run` does its own checking and may
// accept more than they list. With `apply` false, `run` must leave the target unchanged.
struct Action
{
    // Matched whole, slashes included: for OSC it is what follows "/tessarin/", as in
    // "message/clear".
    QString name;
    QString parameter;
    // Checks the parameters and, when `apply`, calls the target.
    std::function<Result(RemoteTarget *, const QVariantMap &, bool apply)> run;
    // A parameter the action takes instead of `parameter` (a message: its
    // text, or the index of a ready-made one).
    QString alternative = QString();
};

Result done()
{
    return Result{};
}

// A call without parameters.
Action simple(const QString &name, void (RemoteTarget::*call)())
{
    // Captures the member pointer by value, since the lambda lives on in the table after this
    // function returns. Parameters are ignored here, not refused.
    return Action{name, QString(), [call](RemoteTarget *t, const QVariantMap &, bool apply) {
                      if (apply)
                          (t->*call)();
                      return done();
                  }};
}

Action integer(const QString &name, const QString &parameter, qint64 low, qint64 high,
               void (RemoteTarget::*call)(int))
{
    // Copies the name, the limits and the member pointer into the lambda, which outlives the
    // arguments. The target is called only with a number already inside [low, high].
    return Action{name, parameter, [=](RemoteTarget *t, const QVariantMap &params, bool apply) {
                      Result error;
                      const std::optional<int> n =
                          integerParam(params, parameter, low, high, &error);
                      if (!n)
                          return error;
                      if (apply)
                          (t->*call)(*n);
                      return done();
                  }};
}

Result runUntil(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    Result error;
    const std::optional<QString> text = textParam(params, QStringLiteral("until"), &error);
    if (!text)
        return error;
    const std::optional<QTime> until = timeOfDay(*text);
    if (!until)
        return fail(QStringLiteral("until must be a time of day, HH:MM or HH:MM:SS"));
    // The clock is read when the action is applied, so time that passes between a check and the
    // run does not make the countdown late.
    if (apply)
        t->countDownFrom(RemoteActions::secondsUntil(t->currentDateTime(), *until));
    return done();
}

// Set takes a duration or, with `until`, the time left to a time of day.
Action setAction()
{
    // The plain form is built first and wrapped, so a `set` without `until` is checked exactly
    // like any other integer action. Zero is a valid duration.
    const Action bySeconds = integer(QStringLiteral("set"), QStringLiteral("seconds"), 0, kIntMax,
                                     &RemoteTarget::setDuration);
    // Lists "seconds" as the parameter and no alternative. An OSC text sent to `set` thus fits
    // nothing and is refused; the separate `until` action takes it.
    return Action{bySeconds.name, bySeconds.parameter,
                  [bySeconds](RemoteTarget *t, const QVariantMap &params, bool apply) {
                      if (!params.contains(QStringLiteral("until")))
                          return bySeconds.run(t, params, apply);
                      if (params.contains(bySeconds.parameter))
                          return fail(QStringLiteral("set takes seconds or until, not both"));
                      return runUntil(t, params, apply);
                  }};
}

Result runPreset(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    Result error;
    // Counted on each call, as the list may differ between a check and the run. Zero is handled
    // apart because the range would otherwise read "between 0 and -1"; with three presets the
    // index runs from 0 to 2.
    const int count = t->presetCount();
    if (count == 0)
        return fail(QStringLiteral("there are no presets"));
    const std::optional<int> index =
        integerParam(params, QStringLiteral("index"), 0, count - 1, &error);
    if (!index)
        return error;
    if (apply)
        t->selectPreset(*index);
    return done();
}

// The optional `flash`: 1 or 0, true or false, as text or as a value.
std::optional<bool> flashParam(const QVariantMap &params, Result *error)
{
    const QVariant value = params.value(QStringLiteral("flash"));
    // Absent means no flash, which is a valid answer, whereas an empty optional means the value
    // was refused. Callers must test whether the optional holds something before they read the
    // bool in it.
    if (!params.contains(QStringLiteral("flash")))
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return text == QLatin1String("true");
    }
    // Text other than the two lower-case words comes here as well, so "1" and "0" work as text,
    // and "yes" or 2 end in the error.
    const std::optional<qint64> n = wholeNumber(value);
    if (n && (*n == 0 || *n == 1))
        return *n == 1;
    *error = fail(QStringLiteral("flash must be 0 or 1"));
    return std::nullopt;
}

Result runReadyMessage(RemoteTarget *t, const QVariantMap &params, bool flash, bool apply)
{
    Result error;
    const int count = t->readyMessageCount();
    if (count == 0)
        return fail(QStringLiteral("there are no ready-made messages"));
    const std::optional<int> index =
        integerParam(params, QStringLiteral("index"), 0, count - 1, &error);
    if (!index)
        return error;
    if (apply) {
        // Pushed before the flash, so that the flash is requested once the new message has been
        // handed over.
        t->pushReadyMessage(*index);
        if (flash)
            t->flashMessage();
    }
    return done();
}

// A text, or the index of a ready-made message; either may flash.
Result runMessage(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    Result error;
    const std::optional<bool> flash = flashParam(params, &error);
    // Tests that a value was read, not that it is true. A bad `flash` refuses the whole message
    // before anything is shown.
    if (!flash)
        return error;
    // Decided by presence, not by type: a malformed `index` gets an error about the index rather
    // than one about missing text.
    const bool byIndex = params.contains(QStringLiteral("index"));
    if (byIndex && params.contains(QStringLiteral("text")))
        return fail(QStringLiteral("give text or index, not both"));
    if (byIndex)
        return runReadyMessage(t, params, *flash, apply);
    const std::optional<QString> text = textParam(params, QStringLiteral("text"), &error);
    if (!text)
        return error;
    // The trimmed text is both what is measured and what is shown, so outer spaces do not count
    // towards the limit and a text of spaces alone is empty. size() counts UTF-16 units: a
    // character outside the basic plane, such as most emoji, counts as two.
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return fail(QStringLiteral("text is empty"));
    if (trimmed.size() > RemoteActions::kMaxMessageLength)
        return fail(QStringLiteral("text is longer than %1 characters")
                        .arg(RemoteActions::kMaxMessageLength));
    if (apply) {
        t->pushMessage(trimmed);
        if (*flash)
            t->flashMessage();
    }
    return done();
}

// "timer", "clock" or "both"; controllers that send numbers may send 0, 1 or 2.
Result runView(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    const QVariant value = params.value(QStringLiteral("mode"));
    // -1 stands for not understood yet. Text is first looked up as a word; if that gives a
    // negative result, wholeNumber() gets its turn, so a number that arrives as text can still be
    // accepted.
    int mode = -1;
    if (value.typeId() == QMetaType::QString)
        mode = RemoteState::viewMode(value.toString());
    if (mode < 0) {
        const std::optional<qint64> n = wholeNumber(value);
        if (n && *n >= 0 && *n <= 2)
            mode = int(*n);
    }
    if (mode < 0) {
        return fail(params.contains(QStringLiteral("mode"))
                        ? QStringLiteral("mode must be timer, clock or both")
                        : QStringLiteral("missing parameter: mode"));
    }
    if (apply)
        t->setViewMode(mode);
    return done();
}

Result runCount(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    const QString direction = params.value(QStringLiteral("direction")).toString();
    // The type is tested as well because toString() would also turn a number into text. The two
    // words are matched exactly, in lower case.
    if (params.value(QStringLiteral("direction")).typeId() != QMetaType::QString ||
        (direction != QLatin1String("down") && direction != QLatin1String("up"))) {
        return fail(params.contains(QStringLiteral("direction"))
                        ? QStringLiteral("direction must be down or up")
                        : QStringLiteral("missing parameter: direction"));
    }
    if (apply)
        t->setCountUp(direction == QLatin1String("up"));
    return done();
}

// The cue actions need a running order; stepping past either end changes
// nothing and says so (409: the request is fine, the show is not there).
Result noRunningOrder()
{
    return fail(QStringLiteral("no running order is loaded"));
}

Result runCueStep(RemoteTarget *t, bool forward, bool apply)
{
    const int count = t->cueCount();
    if (count == 0)
        return noRunningOrder();
    // Read afresh on each call, so run() judges the step from the present cue whatever an earlier
    // check() found. With five cues, index 4 refuses a step forward and index 0 a step back; with
    // a single cue both are refused.
    const int index = t->cueIndex();
    if (forward && index >= count - 1)
        return Result{Result::Conflict, QStringLiteral("already at the last cue")};
    if (!forward && index <= 0)
        return Result{Result::Conflict, QStringLiteral("already at the first cue")};
    if (apply)
        forward ? t->nextCue() : t->previousCue();
    return done();
}

Result runCueGo(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    Result error;
    const int count = t->cueCount();
    if (count == 0)
        return noRunningOrder();
    // Counts from 0, so five cues take 0 to 4. Naming the current cue is not refused; the target
    // is called for it too.
    const std::optional<int> index =
        integerParam(params, QStringLiteral("index"), 0, count - 1, &error);
    if (!index)
        return error;
    if (apply)
        t->goToCue(*index);
    return done();
}

// "1" or "0" (text or number, or a JSON true or false), or "toggle".
Result runBlackout(RemoteTarget *t, const QVariantMap &params, bool apply)
{
    const QVariant value = params.value(QStringLiteral("on"));
    // Stays empty until a branch recognises the value, which keeps "off" apart from "not
    // understood".
    std::optional<bool> on;
    if (value.typeId() == QMetaType::Bool) {
        on = value.toBool();
    } else if (value.typeId() == QMetaType::QString &&
               value.toString() == QLatin1String("toggle")) {
        // Resolved against the target's state at this call, so the run toggles what is showing
        // then, not what a check saw.
        on = !t->state().blackout;
    } else if (const std::optional<qint64> n = wholeNumber(value); n && (*n == 0 || *n == 1)) {
        on = *n == 1;
    }
    if (!on) {
        return fail(params.contains(QStringLiteral("on"))
                        ? QStringLiteral("on must be 1, 0 or toggle")
                        : QStringLiteral("missing parameter: on"));
    }
    if (apply)
        t->setBlackout(*on);
    return done();
}

const std::vector<Action> &actions()
{
    // Built once, on first use, and never changed afterwards, so the pointers find() hands out
    // stay valid until the program ends. names() reports the actions in this order.
    static const std::vector<Action> table{
        simple(QStringLiteral("start"), &RemoteTarget::start),
        simple(QStringLiteral("pause"), &RemoteTarget::pause),
        simple(QStringLiteral("toggle"), &RemoteTarget::toggle),
        simple(QStringLiteral("reset"), &RemoteTarget::reset),
        setAction(),
        integer(QStringLiteral("add"), QStringLiteral("seconds"), kIntMin, kIntMax,
                &RemoteTarget::addSeconds),
        Action{QStringLiteral("preset"), QStringLiteral("index"), runPreset},
        Action{QStringLiteral("message"), QStringLiteral("text"), runMessage,
               QStringLiteral("index")},
        simple(QStringLiteral("message/clear"), &RemoteTarget::clearMessage),
        simple(QStringLiteral("message/flash"), &RemoteTarget::flashMessage),
        Action{QStringLiteral("view"), QStringLiteral("mode"), runView},
        Action{QStringLiteral("output/show"), QString(),
               [](RemoteTarget *t, const QVariantMap &, bool apply) {
                   // simple() takes calls without arguments only, so the fixed true needs a lambda
                   // of its own.
                   if (apply)
                       t->setOutputVisible(true);
                   return done();
               }},
        Action{QStringLiteral("output/hide"), QString(),
               [](RemoteTarget *t, const QVariantMap &, bool apply) {
                   if (apply)
                       t->setOutputVisible(false);
                   return done();
               }},
        Action{QStringLiteral("count"), QStringLiteral("direction"), runCount},
        // OSC has no named parameters: /tessarin/until s is `set` with `until`.
        Action{QStringLiteral("until"), QStringLiteral("until"), runUntil},
        Action{QStringLiteral("cue/next"), QString(),
               [](RemoteTarget *t, const QVariantMap &, bool apply) {
                   return runCueStep(t, true, apply);
               }},
        Action{QStringLiteral("cue/previous"), QString(),
               [](RemoteTarget *t, const QVariantMap &, bool apply) {
                   return runCueStep(t, false, apply);
               }},
        Action{QStringLiteral("cue/go"), QStringLiteral("index"), runCueGo},
        Action{QStringLiteral("blackout"), QStringLiteral("on"), runBlackout},
    };
    return table;
}

// Exact and case-sensitive: "Start" is not "start". Returns null for an unknown name, which
// callers must test before using the entry.
const Action *find(const QString &name)
{
    for (const Action &action : actions()) {
        if (action.name == name)
            return &action;
    }
    return nullptr;
}

} // namespace

RemoteActions::RemoteActions(RemoteTarget *target)
    : target(target)
{}

RemoteActions::Result RemoteActions::run(const QString &action, const QVariantMap &params) const
{
    const Action *entry = find(action);
    if (!entry)
        return Result{Result::NotFound, QStringLiteral("unknown action: %1").arg(action)};
    // The handler validates again, so run() needs no check() before it, and a refusal leaves the
    // target untouched.
    return entry->run(target, params, true);
}

// Gives the Result that run() would give for the target as it is now, without changing it. The OSC
// parser uses this to judge all messages of a bundle before the first one runs.
RemoteActions::Result RemoteActions::check(const QString &action, const QVariantMap &params) const
{
    const Action *entry = find(action);
    if (!entry)
        return Result{Result::NotFound, QStringLiteral("unknown action: %1").arg(action)};
    return entry->run(target, params, false);
}

bool RemoteActions::exists(const QString &action)
{
    return find(action) != nullptr;
}

QStringList RemoteActions::names()
{
    QStringList list;
    for (const Action &action : actions())
        list.append(action.name);
    return list;
}

int RemoteActions::secondsUntil(const QDateTime &now, const QTime &until)
{
    // From the start of the current second, as the clock on the stage shows
    // it: at 18:59:00.7 the show is a minute from 19:00.
    const QDateTime from = now.addMSecs(-now.time().msec());
    // Starts as today at `until`. At 23:30 with 00:15 wanted, that is already past, so the next
    // day is taken and the result is 2700. A time equal to the current second is not past and
    // gives 0, not a whole day.
    QDateTime at = from;
    at.setTime(until);
    // A time the change to summer time skips today (invalid) is tomorrow's.
    if (!at.isValid() || at < from) {
        // Starts again from `from` because `at` may be invalid, and adding a day to an invalid
        // date-time would not make it valid.
        at = from.addDays(1);
        at.setTime(until);
    }
    // Days are not always 24 hours long: the zone's own arithmetic counts
    // across a change to or from summer time.
    return int(from.secsTo(at));
}

QString RemoteActions::parameterOf(const QString &action)
{
    // Empty both for an unknown action and for one without a parameter; exists() tells the two
    // apart.
    const Action *entry = find(action);
    return entry ? entry->parameter : QString();
}

QStringList RemoteActions::parametersOf(const QString &action)
{
    const Action *entry = find(action);
    if (!entry || entry->parameter.isEmpty())
        return {};
    if (entry->alternative.isEmpty())
        return {entry->parameter};
    // The order matters: the OSC parser gives its argument to the first name whose type fits. For
    // `message`, a string goes to "text", while the number 2 does not fit there and becomes
    // "index".
    return {entry->parameter, entry->alternative};
}
