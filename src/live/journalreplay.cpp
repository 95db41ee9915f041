/*
 * Writes a running order and its progress as JSON lines, and rebuilds from such lines what a show
 * did, to set planned against actual times. take() must get the lines in the order they were
 * written, since each one changes the section built by those before it. open() starts a new
 * section and keeps the old one as lastRun if a cue had run in it. report() picks one of the two,
 * and reportOf() works on a copy of its order, so a report changes no state. Writer and reader
 * share their key names only as literals: change both together.
 */
#include "journalreplay.h"

#include "showschedule.h"
#include "showtime.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace {

// Past this many changed cues an edit line holds the whole list.
constexpr int kMaxEditedCues = 8;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QJsonValue numberOrNull(const std::optional<qint64> &value)
{
    // JSON numbers are doubles, exact for whole numbers up to 2^53, far past any count of seconds.
    // Null stands for "not yet", which optionalNumber() reads back as no value.
    return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
}

std::optional<qint64> optionalNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return qint64(value.toDouble());
}

std::optional<int> optionalInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Clamped while still a double: converting one outside the int range is undefined, and 1e9
    // fits a 32-bit int.
    return int(std::clamp(value.toDouble(), -1e9, 1e9));
}

// A value that is missing or not a string gives an empty text; a longer one is cut to `length`.
QString boundedText(const QJsonValue &value, int length)
{
    return value.toString().left(length);
}

QJsonObject cueJson(const Cue &cue, const std::optional<int> &overUnder)
{
    QJsonObject o{
        {key("title"), cue.title},
        {key("onEnd"), cue.onEnd == Cue::OnEnd::Next ? key("next") : key("stop")},
        {key("start"), numberOrNull(cue.actualStart)},
        {key("end"), numberOrNull(cue.actualEnd)},
        {key("overUnder"), overUnder ? QJsonValue(*overUnder) : QJsonValue(QJsonValue::Null)},
    };
    // Only one of the two keys is written, and cueFrom() tells the kinds of cue apart by whether
    // "endsAt" is there.
    if (cue.endsAt)
        o.insert(key("endsAt"), cue.endsAt->toString(QStringLiteral("HH:mm:ss")));
    else
        o.insert(key("duration"), cue.duration);
    return o;
}

Cue cueFrom(const QJsonObject &o, std::optional<int> *overUnder)
{
    Cue cue;
    cue.title = boundedText(o.value(key("title")), Cue::kMaxTitleLength);
    if (o.contains(key("endsAt")))
        cue.endsAt = ShowTime::parseTimeOfDay(o.value(key("endsAt")).toString());
    // A cue with an end time has no "duration" key, so it reads as 0 here; a damaged negative or
    // huge value is held in range.
    cue.duration = std::clamp(o.value(key("duration")).toInt(), 0, Cue::kMaxDuration);
    // Anything but "next", a missing key included, reads as Stop.
    cue.onEnd =
        o.value(key("onEnd")).toString() == key("next") ? Cue::OnEnd::Next : Cue::OnEnd::Stop;
    cue.actualStart = optionalNumber(o.value(key("start")));
    cue.actualEnd = optionalNumber(o.value(key("end")));
    *overUnder = optionalInt(o.value(key("overUnder")));
    return cue;
}

// Compares the plan only, without actual times, so a cue that has merely run still counts as the
// same plan. sameRun() covers the other half.
bool keptPlanDiffers(const Cue &a, const Cue &b)
{
    return a.title != b.title || a.duration != b.duration || a.endsAt != b.endsAt ||
           a.onEnd != b.onEnd;
}

bool sameRun(const Cue &a, const Cue &b)
{
    return a.actualStart == b.actualStart && a.actualEnd == b.actualEnd;
}

qint64 localSecondsOf(qint64 ms)
{
    return ShowTime::localSeconds(QDateTime::fromMSecsSinceEpoch(ms));
}

// Division rounds towards zero, so a negative remainder needs one day less: -1 divides to day 0,
// but belongs to 31 December 1969.
QDate dateOf(qint64 localSeconds)
{
    qint64 days = localSeconds / ShowTime::kDay;
    if (localSeconds < 0 && localSeconds % ShowTime::kDay != 0)
        --days;
    return QDate(1970, 1, 1).addDays(days);
}

} // namespace

// --- Writing

QJsonObject JournalReplay::planLine(const char *op, const RunningOrder &order, const QString &file,
                                    const QList<std::optional<int>> &overUnder)
{
    QJsonArray cues;
    // value() gives an empty figure where the list is shorter than the order; at() would not allow
    // that.
    for (int i = 0; i < order.count(); ++i)
        cues.append(cueJson(order.cues.at(i), overUnder.value(i)));
    return QJsonObject{
        {key("op"), QString::fromLatin1(op)},
        {key("title"), order.title},
        {key("file"), file},
        {key("plannedStart"),
         order.plannedStart ? QJsonValue(order.plannedStart->toString(QStringLiteral("HH:mm:ss")))
                            : QJsonValue(QJsonValue::Null)},
        {key("current"), order.current},
        {key("begun"), numberOrNull(order.begun)},
        {key("cues"), cues},
    };
}

// Starts from a whole plan line and swaps its cues for the changed ones only if that is possible.
// The whole line is the answer when the number of cues differs, since an index would then no
// longer name the same cue, or when too many changed.
QJsonObject JournalReplay::editLine(const RunningOrder &before, const RunningOrder &after,
                                    const QList<std::optional<int>> &overUnder)
{
    QJsonObject line = planLine("plan", after, QString(), overUnder);
    // takePlan() reads no file from a "plan" line; a section gets its file when a "show" line
    // opens it.
    line.remove(key("file"));
    if (before.count() != after.count())
        return line;
    QJsonArray edits;
    for (int i = 0; i < after.count(); ++i) {
        const Cue &a = after.cues.at(i);
        const Cue &b = before.cues.at(i);
        if (!keptPlanDiffers(a, b) && sameRun(a, b))
            continue;
        // The ninth changed cue ends up here: eight are already listed, and `line` still holds its
        // full "cues".
        if (edits.size() >= kMaxEditedCues)
            return line;
        QJsonObject cue = cueJson(a, overUnder.value(i));
        cue.insert(key("index"), i);
        edits.append(cue);
    }
    // Without "cues" the reader keeps its list and replaces just the edited entries. An empty
    // "edits" still carries a new title, planned start or current cue.
    line.remove(key("cues"));
    line.insert(key("edits"), edits);
    return line;
}

// `index` must be valid. `begun` goes along because takeRun() replaces it together with the cue's
// times.
QJsonObject JournalReplay::runLine(const RunningOrder &order, int index,
                                   const std::optional<int> &overUnder)
{
    const Cue &cue = order.cues.at(index);
    return QJsonObject{
        {key("op"), key("run")},
        {key("cue"), index},
        {key("title"), cue.title},
        {key("start"), numberOrNull(cue.actualStart)},
        {key("end"), numberOrNull(cue.actualEnd)},
        {key("overUnder"), overUnder ? QJsonValue(*overUnder) : QJsonValue(QJsonValue::Null)},
        {key("begun"), numberOrNull(order.begun)},
    };
}

bool JournalReplay::planDiffers(const RunningOrder &a, const RunningOrder &b)
{
    if (a.title != b.title || a.plannedStart != b.plannedStart || a.count() != b.count())
        return true;
    for (int i = 0; i < a.count(); ++i) {
        if (keptPlanDiffers(a.cues.at(i), b.cues.at(i)))
            return true;
    }
    return false;
}

// --- Reading

void JournalReplay::take(const QJsonObject &line)
{
    // The highest number seen so far; a line without "seq" counts as 0 and cannot lower it.
    seq = std::max(seq, qint64(line.value(key("seq")).toDouble()));
    const QString op = line.value(key("op")).toString();
    if (op == key("show")) {
        open(line, true);
    } else if (op == key("begin") || op == key("close")) {
        open(line, false);
    } else if (op == key("plan")) {
        takePlan(current, line);
    } else if (op == key("run")) {
        takeRun(current, line);
    } else if (op == key("cue")) {
        takeCue(current, line);
    } else if (op == key("message")) {
        takeMessage(current, line);
    } else if (op == key("full")) {
        current.full = true;
    }
    // The timer after the line; a clean quit stops it where it stands.
    const bool running = op != key("quit") && line.value(key("running")).toBool();
    // Noted only as the timer goes from running to stopped, so later lines of a stopped show do
    // not move the time. It is turned into local seconds to compare with the cues' actual times.
    if (current.running && !running)
        current.stoppedAt = localSecondsOf(qint64(line.value(key("t")).toDouble()));
    current.running = running;
}

void JournalReplay::open(const QJsonObject &line, bool withPlan)
{
    // A show that was opened but never ran a cue does not push out the last one that did.
    if (current.hasPlan && current.anyRun)
        lastRun = current;
    current = Section();
    current.firstMs = qint64(line.value(key("t")).toDouble());
    current.hasPlan = withPlan;
    if (withPlan) {
        current.file = line.value(key("file")).toString();
        takePlan(current, line);
    }
}

void JournalReplay::takePlan(Section &s, const QJsonObject &line)
{
    if (!s.hasPlan)
        return;
    s.order.title = boundedText(line.value(key("title")), Cue::kMaxTitleLength);
    s.order.plannedStart = ShowTime::parseTimeOfDay(line.value(key("plannedStart")).toString());
    s.order.begun = optionalNumber(line.value(key("begun")));
    if (line.contains(key("cues"))) {
        const QJsonArray cues = line.value(key("cues")).toArray();
        s.order.cues.clear();
        s.overUnder.clear();
        // cues and overUnder grow together: every valid cue index is used on both lists.
        for (qsizetype i = 0; i < std::min<qsizetype>(cues.size(), RunningOrder::kMaxCues); ++i) {
            std::optional<int> over;
            s.order.cues.append(cueFrom(cues.at(i).toObject(), &over));
            s.overUnder.append(over);
        }
    }
    const QJsonArray edits = line.value(key("edits")).toArray();
    for (const QJsonValue &value : edits) {
        const QJsonObject edit = value.toObject();
        // A missing index becomes -1, which the check below turns away.
        const int index = edit.value(key("index")).toInt(-1);
        if (s.order.isValidIndex(index))
            s.order.cues[index] = cueFrom(edit, &s.overUnder[index]);
    }
    s.order.current = line.value(key("current")).toInt(s.order.current);
    // Must follow the new cue list, which may be shorter than the one `current` pointed into.
    s.order.clampCurrent();
    // Only ever set, never cleared: a later plan line that wipes the cues' times does not undo
    // that the show ran.
    for (const Cue &cue : std::as_const(s.order.cues))
        s.anyRun = s.anyRun || cue.started();
}

void JournalReplay::takeRun(Section &s, const QJsonObject &line)
{
    const int index = line.value(key("cue")).toInt(-1);
    if (!s.order.isValidIndex(index))
        return;
    Cue &cue = s.order.cues[index];
    cue.actualStart = optionalNumber(line.value(key("start")));
    cue.actualEnd = optionalNumber(line.value(key("end")));
    s.overUnder[index] = optionalInt(line.value(key("overUnder")));
    s.order.begun = optionalNumber(line.value(key("begun")));
    s.anyRun = s.anyRun || cue.started();
}

void JournalReplay::takeCue(Section &s, const QJsonObject &line)
{
    const int index = line.value(key("cue")).toInt(-1);
    if (!s.order.isValidIndex(index))
        return;
    s.order.current = index;
    // What is on stage as the cue comes is shown during it too.
    if (!s.onStage.isEmpty())
        noteShown(s, index, s.onStage);
}

void JournalReplay::takeMessage(Section &s, const QJsonObject &line)
{
    s.onStage = boundedText(line.value(key("text")), kMaxTextLength);
    // An empty text takes the message off the stage, so the next cue no longer inherits it. A line
    // without a cue counts for the current one.
    if (!s.onStage.isEmpty())
        noteShown(s, line.value(key("cue")).toInt(s.order.current), s.onStage);
}

void JournalReplay::noteShown(Section &s, int cue, const QString &text)
{
    if (!s.hasPlan || !s.order.isValidIndex(cue) || s.shown.size() >= kMaxShown)
        return;
    // Drops only a direct repeat; A, B, A under one cue stays as three entries, and reportOf()
    // lists each text once.
    if (!s.shown.isEmpty() && s.shown.constLast().cue == cue && s.shown.constLast().text == text)
        return;
    // The title is kept beside the index so that the message can be matched to its cue after an
    // edit moved it.
    s.shown.append({cue, s.order.cues.at(cue).title, text});
}

bool JournalReplay::isShowInProgress(const RunningOrder &order, const QString &file) const
{
    // The same file with an edited plan is not the same show; actual times and the current cue
    // make no difference.
    return current.hasPlan && current.file == file && !planDiffers(current.order, order);
}

ShowReport JournalReplay::report(bool live, qint64 now, int currentLeft) const
{
    // A loaded show that has not run yet gives way to the last one that did, and is reported only
    // when there is none.
    if (current.hasPlan && (current.anyRun || !lastRun.hasPlan))
        return reportOf(current, live, now, currentLeft);
    if (lastRun.hasPlan)
        return reportOf(lastRun, false, now, currentLeft);
    return ShowReport();
}

// --- The report

namespace {

// The row's status from its run; `stopped`: the current cue's timer stopped
// while it ran, and nothing moved on from it since.
ShowReport::Status statusOf(const RunningOrder &order, int index, bool live, bool stopped)
{
    const Cue &cue = order.cues.at(index);
    if (cue.started()) {
        // Has to come before the ended() check: reportOf() has already given a stopped cue an end,
        // and it would show as Done.
        if (index == order.current && stopped)
            return ShowReport::Status::Stopped;
        if (cue.ended())
            return ShowReport::Status::Done;
        return live ? ShowReport::Status::Running : ShowReport::Status::Interrupted;
    }
    // With cues 1 and 3 started and 2 and 4 not, 2 is Skipped, because a later one ran, and 4 is
    // NotRun.
    for (int i = index + 1; i < order.count(); ++i) {
        if (order.cues.at(i).started())
            return ShowReport::Status::Skipped;
    }
    return ShowReport::Status::NotRun;
}

std::optional<int> plannedLength(const Cue &cue, int index,
                                 const std::optional<ShowSchedule::Plan> &plan)
{
    if (plan)
        return int(plan->ends.at(index) - plan->starts.at(index));
    if (!cue.hasEndTime())
        return cue.duration;
    // Without a plan, a cue that ends at a time of day has a length only once its start is known.
    if (cue.started())
        return int(ShowSchedule::plannedEndFrom(cue, *cue.actualStart) - *cue.actualStart);
    return std::nullopt;
}

} // namespace

ShowReport JournalReplay::reportOf(const Section &s, bool live, qint64 now, int currentLeft)
{
    ShowReport report;
    report.hasShow = true;
    report.title = s.order.title;
    report.complete = !s.full;
    RunningOrder order = s.order;

    // A current cue whose timer stopped ended there, as far as the report
    // knows: the last cue of a show has no next to move on to.
    bool stopped = false;
    // Started at 36000 and stopped at 36300, the cue gets 36300 as its end. A stop at 35900 came
    // before this cue and is ignored, which leaves the cue open.
    if (Cue *cue = order.isValidIndex(order.current) ? &order.cues[order.current] : nullptr) {
        if (cue->started() && !cue->ended() && !s.running && s.stoppedAt &&
            *s.stoppedAt >= *cue->actualStart) {
            cue->actualEnd = *s.stoppedAt;
            stopped = true;
        }
    }
    const qint64 anchor = ShowSchedule::anchorOf(order, now);
    const std::optional<ShowSchedule::Plan> plan = ShowSchedule::plan(order, anchor);

    int lastRan = -1;
    bool anyOpen = false;
    for (int i = 0; i < order.count(); ++i) {
        const Cue &cue = order.cues.at(i);
        ShowReport::Row row;
        row.number = i + 1;
        row.title = cue.title;
        row.endsAt = cue.endsAt;
        row.status = statusOf(order, i, live, stopped);
        if (plan)
            row.plannedStart = plan->starts.at(i);
        row.plannedDuration = plannedLength(cue, i, plan);
        row.actualStart = cue.actualStart;
        row.actualEnd = cue.actualEnd;
        if (cue.started() && cue.ended())
            row.actualDuration = int(*cue.actualEnd - *cue.actualStart);
        // The running order's own figure where it recorded one, so that
        // the report and the window agree to the second.
        const bool recorded = cue.ended() && !(stopped && i == order.current);
        // An end filled in above from the timer's stop was never recorded by the running order, so
        // its figure is worked out, as it is for a cue running live.
        if (recorded && s.overUnder.value(i))
            row.overUnder = s.overUnder.value(i);
        else if (cue.ended() || (live && row.status == ShowReport::Status::Running))
            row.overUnder = ShowSchedule::overUnder(order, i, now, currentLeft);
        if (cue.started()) {
            anyOpen = anyOpen || !cue.ended();
            // The latest start wins, not the highest index, since cues can be run out of order:
            // cue 1 started at 37000 comes after cue 3 started at 36000. On equal starts the later
            // index is taken.
            if (lastRan < 0 || *cue.actualStart >= *order.cues.at(lastRan).actualStart)
                lastRan = i;
        }
        report.rows.append(row);
    }
    for (const Shown &shown : s.shown) {
        // The index is trusted only while the title there still matches. Otherwise the first cue
        // with that title gets the message, and if none has it, the message is left out.
        int row = order.isValidIndex(shown.cue) && order.cues.at(shown.cue).title == shown.title
                      ? shown.cue
                      : -1;
        for (int i = 0; row < 0 && i < order.count(); ++i) {
            if (order.cues.at(i).title == shown.title)
                row = i;
        }
        if (row >= 0 && !report.rows.at(row).messages.contains(shown.text))
            report.rows[row].messages.append(shown.text);
    }

    if (plan && order.count() > 0) {
        report.plannedStart = plan->starts.first();
        report.plannedEnd = plan->end;
    }
    if (lastRan >= 0) {
        report.actualStart = order.begun;
        // A cue run afresh keeps the show's first start.
        for (const Cue &cue : std::as_const(order.cues)) {
            // The earliest time wins: no `begun` and starts at 36000 and 35000 give 35000.
            if (cue.started() && (!report.actualStart || *cue.actualStart < *report.actualStart))
                report.actualStart = cue.actualStart;
        }
        // One started cue without an end leaves the show without one, and so without an overall
        // figure.
        if (!anyOpen)
            report.actualEnd = order.cues.at(lastRan).actualEnd;
    }
    // Positive means late: an end at 37890 against a planned 37800 gives 90.
    if (report.actualEnd && report.plannedEnd)
        report.overUnder = int(*report.actualEnd - *report.plannedEnd);
    // When nothing ran, the day is that of the section's first line, or today if that line had no
    // time.
    report.date = dateOf(lastRan >= 0 ? anchor : s.firstMs > 0 ? localSecondsOf(s.firstMs) : now);
    return report;
}
