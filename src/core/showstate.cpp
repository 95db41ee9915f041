/*
 * Saves a show's state as one compact JSON object, reads it back, and works out where a saved
 * count stands at a later time. readStored() is the way in from the disk: it sets a damaged file
 * aside by renaming it, so the next start does not meet it again. fromJson() demands the values of
 * the count and the output, but lets the running order drop out alone. read() returns whatever
 * state was valid, while takeUp() also turns down one that is finished, too old or dated ahead of
 * the clock.
 */
#include "showstate.h"

#include "regularfile.h"
#include "storefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Far more than any state this program writes.
constexpr qint64 kMaxFileSize = 256 * 1024;
// A file with any other number is refused by fromJson() and so ends up set aside as damaged.
constexpr int kFormat = 1;
// As many as a running order may hold.
constexpr int kMaxCueRuns = 1000;

// Whole seconds, rounded down: 2999 ms is 2. A clock that now stands before `from` counts as no
// time gone, and the cap keeps the result inside int.
int elapsedSeconds(qint64 from, qint64 now)
{
    const qint64 seconds = std::max<qint64>(0, now - from) / 1000;
    return int(std::min<qint64>(seconds, std::numeric_limits<int>::max() / 2));
}

// The running order's part, absent while none is loaded.
QJsonObject rundownToJson(const ShowState &s)
{
    QJsonArray runs;
    for (const ShowState::CueRun &run : s.cueRuns) {
        QJsonArray entry{double(run.start), double(run.end)};
        // The entry's length tells the reader whether the pair is there: two numbers without it,
        // four with it.
        if (run.hasLeft)
            entry << run.leftDuration << run.leftRemaining;
        runs.append(entry);
    }
    return QJsonObject{{QStringLiteral("file"), s.showFile},
                       {QStringLiteral("cue"), s.cue},
                       {QStringLiteral("title"), s.cueTitle},
                       {QStringLiteral("runs"), runs},
                       {QStringLiteral("begun"), double(s.begun)}};
}

bool isWhole(const QJsonValue &v);

// [start, end], or with the count the cue was left with [start, end,
// duration, remaining]; nothing for anything else.
std::optional<ShowState::CueRun> cueRunFromJson(const QJsonArray &entry)
{
    if ((entry.size() != 2 && entry.size() != 4) ||
        !std::all_of(entry.cbegin(), entry.cend(), [](const QJsonValue &v) { return isWhole(v); }))
        return std::nullopt;
    ShowState::CueRun run;
    run.start = qint64(entry.at(0).toDouble());
    run.end = qint64(entry.at(1).toDouble());
    if (entry.size() == 4) {
        const double duration = entry.at(2).toDouble();
        const double remaining = entry.at(3).toDouble();
        if (duration < 0 || duration > ShowState::kMaxSeconds ||
            std::abs(remaining) > ShowState::kMaxSeconds)
            return std::nullopt;
        run.hasLeft = true;
        run.leftDuration = int(duration);
        run.leftRemaining = int(remaining);
    }
    return run;
}

// A part that cannot be read leaves the show without its running order,
// the count is still taken up.
void rundownFromJson(const QJsonObject &o, ShowState *s)
{
    // Taken before the checks below, so it survives a running order that is dropped; a file
    // without it reads as false.
    s->messageFromCue = o.value(QLatin1String("messageFromCue")).toBool();
    const QJsonObject r = o.value(QLatin1String("rundown")).toObject();
    const QJsonArray runs = r.value(QLatin1String("runs")).toArray();
    if (r.isEmpty() || !isWhole(r.value(QLatin1String("cue"))) || runs.size() > kMaxCueRuns)
        return;
    // Collected apart and handed to `s` only after the last check, so a bad entry never leaves
    // half a running order behind.
    QList<ShowState::CueRun> read;
    for (const QJsonValue &v : runs) {
        const std::optional<ShowState::CueRun> run = cueRunFromJson(v.toArray());
        if (!run)
            return;
        read.append(*run);
    }
    const int cue = int(r.value(QLatin1String("cue")).toDouble());
    const QJsonValue begun = r.value(QLatin1String("begun"));
    // -1 is allowed beside the indexes of the runs: with three runs -1 to 2 pass. With no runs 0
    // passes as well.
    if (cue < -1 || cue >= std::max<qsizetype>(1, read.size()) ||
        (!begun.isUndefined() && !isWhole(begun)))
        return;
    // An absent value is accepted and becomes -1; one that is present but not whole has already
    // dropped the running order above.
    s->begun = begun.isUndefined() ? -1 : qint64(begun.toDouble());
    s->showFile = r.value(QLatin1String("file")).toString();
    s->cue = cue;
    s->cueTitle = r.value(QLatin1String("title")).toString();
    s->cueRuns = read;
}

QJsonObject toJson(const ShowState &s)
{
    QJsonObject o = QJsonObject{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("finished"), s.finished},
        {QStringLiteral("duration"), s.duration},
        {QStringLiteral("remaining"), s.remaining},
        {QStringLiteral("running"), s.running},
        {QStringLiteral("at"), double(s.at)},
        {QStringLiteral("countUp"), s.countUp},
        {QStringLiteral("overtime"), s.overtime},
        {QStringLiteral("message"), s.message},
        {QStringLiteral("view"), s.view},
        {QStringLiteral("outputVisible"), s.outputVisible},
        {QStringLiteral("blackout"), s.blackout},
        {QStringLiteral("messageFromCue"), s.messageFromCue},
    };
    if (!s.showFile.isEmpty() || s.cue >= 0)
        o.insert(QStringLiteral("rundown"), rundownToJson(s));
    return o;
}

// Accepts JSON numbers without a fraction and below 9.0e15 in size, where a double still holds
// every whole number exactly, so millisecond times survive the trip. 12 passes; 12.5, the text
// "12" and an absent key do not.
bool isWhole(const QJsonValue &v)
{
    return v.isDouble() && v.toDouble() == double(qint64(v.toDouble())) &&
           std::abs(v.toDouble()) < 9.0e15;
}

// Every key checked here must be present with its right type, since an absent one is neither
// number nor bool. A new required key would therefore make older files count as damaged;
// messageFromCue and the rundown are optional instead.
std::optional<ShowState> fromJson(const QJsonObject &o)
{
    const auto number = [&](const char *key) { return o.value(QLatin1String(key)); };
    for (const char *key : {"duration", "remaining", "at", "view"}) {
        if (!isWhole(number(key)))
            return std::nullopt;
    }
    for (const char *key :
         {"finished", "running", "countUp", "overtime", "outputVisible", "blackout"}) {
        if (!o.value(QLatin1String(key)).isBool())
            return std::nullopt;
    }
    // Checked before the casts below, because converting a double outside int's range is
    // undefined.
    const auto inInt = [](double d) {
        return d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max();
    };
    if (o.value(QLatin1String("format")).toInt() != kFormat ||
        !o.value(QLatin1String("message")).isString() || !inInt(number("duration").toDouble()) ||
        !inInt(number("remaining").toDouble()))
        return std::nullopt;
    ShowState s;
    s.finished = o.value(QLatin1String("finished")).toBool();
    s.duration = int(number("duration").toDouble());
    s.remaining = int(number("remaining").toDouble());
    s.running = o.value(QLatin1String("running")).toBool();
    s.at = qint64(number("at").toDouble());
    s.countUp = o.value(QLatin1String("countUp")).toBool();
    s.overtime = o.value(QLatin1String("overtime")).toBool();
    s.message = o.value(QLatin1String("message")).toString();
    s.view = int(number("view").toDouble());
    s.outputVisible = o.value(QLatin1String("outputVisible")).toBool();
    s.blackout = o.value(QLatin1String("blackout")).toBool();
    if (!s.isPossible())
        return std::nullopt;
    rundownFromJson(o, &s);
    return s;
}

// QFile::rename() does not overwrite, so an earlier file of that name has to go first; only the
// latest one set aside is kept.
void setAside(const QString &to)
{
    QFile::remove(to);
    QFile::rename(ShowStateFile::path(), to);
}

QString damagedNotice()
{
    return QStringLiteral("The show's state file could not be used: it is kept as %1.")
        .arg(QFileInfo(ShowStateFile::damagedPath()).fileName());
}

// The file's state and when it was last written; nothing for no file or
// no regular file, and a damaged one is set aside.
struct Stored
{
    std::optional<ShowState> state;
    qint64 modifiedMs = 0;
    bool damaged = false;
};

Stored readStored()
{
    const RegularFile::Read file =
        RegularFile::read(ShowStateFile::path(), kMaxFileSize, RegularFile::Links::Refuse);
    // A link or folder at the path is left where it is and treated like no file at all.
    if (file.status == RegularFile::Read::Missing || file.status == RegularFile::Read::NotRegular)
        return {};
    Stored stored;
    if (file.ok()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            stored.state = fromJson(doc.object());
    }
    // Reached without a state by a file that is too large, could not be read, is not a JSON object
    // or fails fromJson(); all of them count as damaged.
    if (!stored.state) {
        setAside(ShowStateFile::damagedPath());
        stored.damaged = true;
    }
    stored.modifiedMs = file.modifiedMs;
    return stored;
}

} // namespace

// `remaining` is the count as it stood at `at`. From 30 with 45 seconds gone, counting up gives
// 75, a countdown 0, and a countdown with overtime -15. The sums are done in qint64 and clamped,
// so they cannot overflow int.
int ShowState::remainingAt(qint64 now) const
{
    if (!running)
        return remaining;
    const qint64 gone = elapsedSeconds(at, now);
    if (countUp)
        return int(std::min<qint64>(qint64(remaining) + gone, std::numeric_limits<int>::max()));
    const qint64 left = qint64(remaining) - gone;
    if (!overtime)
        return int(std::max<qint64>(0, std::min<qint64>(left, remaining)));
    return int(std::max<qint64>(left, std::numeric_limits<int>::min()));
}

// Only a plain countdown ends by itself: 30 seconds still run after 29 and no longer after 30.
bool ShowState::runningAt(qint64 now) const
{
    if (!running)
        return false;
    return countUp || overtime || remainingAt(now) > 0;
}

bool ShowState::isPossible() const
{
    const auto within = [](int value, int low) { return value >= low && value <= kMaxSeconds; };
    // A running count needs a start time, since remainingAt() measures from it; a standing one may
    // have 0. `remaining` may be negative because overtime runs below zero.
    return within(duration, 0) && within(remaining, -kMaxSeconds) && at >= 0 &&
           (!running || at > 0) && view >= 0 && view <= 2 && message.size() <= kMaxMessageLength;
}

// A new field has to be added here by hand, as well as in toJson() and the reading code, or states
// differing only in it compare equal.
bool ShowState::operator==(const ShowState &o) const
{
    return finished == o.finished && duration == o.duration && remaining == o.remaining &&
           running == o.running && at == o.at && countUp == o.countUp && overtime == o.overtime &&
           message == o.message && view == o.view && outputVisible == o.outputVisible &&
           blackout == o.blackout && messageFromCue == o.messageFromCue && showFile == o.showFile &&
           cue == o.cue && cueTitle == o.cueTitle && cueRuns == o.cueRuns && begun == o.begun;
}

QString ShowStateFile::path()
{
    return StoreFile::folder() + QStringLiteral("/Tessarin.show");
}

QString ShowStateFile::damagedPath()
{
    return path() + QStringLiteral(".damaged");
}

QString ShowStateFile::stalePath()
{
    return path() + QStringLiteral(".stale");
}

QString ShowStateFile::unusableReason()
{
    return RegularFile::problem(path(), RegularFile::Links::Refuse);
}

bool ShowStateFile::write(const ShowState &state, QString *reason)
{
    // The temporary file that replace() makes needs the folder to exist. A failure here is not
    // checked, but shows up as replace() failing.
    QDir().mkpath(StoreFile::folder());
    return RegularFile::replace(path(), QJsonDocument(toJson(state)).toJson(QJsonDocument::Compact),
                                reason);
}

// Not a pure look: a damaged file is renamed away by this call, so a second one finds nothing.
std::optional<ShowState> ShowStateFile::read()
{
    return readStored().state;
}

ShowStateFile::Found ShowStateFile::takeUp(qint64 now)
{
    const Stored stored = readStored();
    if (stored.damaged)
        return Found{std::nullopt, damagedNotice()};
    // No notice for these two, and a finished show's file stays in place.
    if (!stored.state || stored.state->finished)
        return {};
    // A running count is true as of its own time; a standing one as of the
    // last write.
    const qint64 recorded = stored.state->running ? stored.state->at : stored.modifiedMs;
    // elapsedSeconds() would report no time gone until the clock caught up, so a time more than
    // kAheadMs ahead is not used.
    if (recorded > now + kAheadMs) {
        setAside(damagedPath());
        return Found{std::nullopt, damagedNotice()};
    }
    // For a running count the age is taken from `at`, even if the file was written later. An age
    // of exactly kMaxAgeMs is still taken up.
    if (now - recorded > kMaxAgeMs) {
        setAside(stalePath());
        return Found{std::nullopt,
                     QStringLiteral("The show left unfinished over %1 hours ago was not taken "
                                    "up: its state file is kept as %2.")
                         .arg(kMaxAgeMs / 3600000)
                         .arg(QFileInfo(stalePath()).fileName())};
    }
    // Handed out as saved, not moved on to `now`; remainingAt() and runningAt() do that.
    return Found{stored.state, QString()};
}
