/*
 * Turns a running order into JSON and back, and carries that JSON to and from disk. Reading
 * fetches the bytes under a size limit, then checks the format, the version, the show's own
 * members and each cue in turn; the first fault ends it with an error text and no order, so a
 * half-read show does not get out. Writing builds the whole text in memory before it opens the
 * file. Both sides also give a stamp, a SHA-256 hash of the bytes, by which the content on disk
 * can be compared with what was last read or written.
 */
#include "showfile.h"

#include "regularfile.h"
#include "showtime.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// Written into each file and compared exactly by parse, so changing it would make existing show
// files unreadable.
const QString ShowFile::kFormat = QStringLiteral("tessarin-show");
const QString ShowFile::kSuffix = QStringLiteral("tessarin-show");
const QString ShowFile::kMimeType = QStringLiteral("application/x-tessarin-show");

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ShowFile", text);
}

ShowFile::Result failure(const QString &error)
{
    return ShowFile::Result{std::nullopt, error, {}};
}

ShowFile::Stamp stampOfBytes(const QByteArray &bytes)
{
    return ShowFile::Stamp{true, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

// A text member: absent is empty; anything but text, or too long, is an error.
bool textMember(const QJsonObject &object, const QString &name, int maxLength, QString *out,
                QString *error)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull()) {
        out->clear();
        return true;
    }
    if (!value.isString()) {
        *error = tr("\"%1\" is not text").arg(name);
        return false;
    }
    // The length is that of the text as it stands in the file, before parse tidies it, and counts
    // UTF-16 units; exactly maxLength still passes.
    if (value.toString().size() > maxLength) {
        *error = tr("\"%1\" is longer than %2 characters").arg(name).arg(maxLength);
        return false;
    }
    *out = value.toString();
    return true;
}

bool timeMember(const QJsonValue &value, const QString &name, std::optional<QTime> *out,
                QString *error)
{
    out->reset();
    if (value.isUndefined() || value.isNull())
        return true;
    *out = value.isString() ? ShowTime::parseTimeOfDay(value.toString()) : std::nullopt;
    // A value that is not text and text that does not parse both end up as an empty time here, so
    // a bare number such as 1930 is refused too.
    if (!*out) {
        *error = tr("\"%1\" is not a time of day (hh:mm or hh:mm:ss)").arg(name);
        return false;
    }
    return true;
}

// Fills the cue member by member, so after a false return it may be half filled and parse drops
// it. The error is a fragment that parse completes with the cue's number.
bool cueOf(const QJsonValue &value, Cue *cue, QString *error)
{
    if (!value.isObject()) {
        *error = tr("it is not an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    if (!textMember(object, QStringLiteral("title"), Cue::kMaxTitleLength, &cue->title, error) ||
        !textMember(object, QStringLiteral("speaker"), Cue::kMaxTitleLength, &cue->speaker,
                    error) ||
        !textMember(object, QStringLiteral("notes"), ShowFile::kMaxNotesLength, &cue->notes,
                    error) ||
        !textMember(object, QStringLiteral("message"), ShowFile::kMaxMessageLength, &cue->message,
                    error) ||
        !timeMember(object.value(QStringLiteral("endsAt")), QStringLiteral("endsAt"), &cue->endsAt,
                    error))
        return false;

    const QJsonValue duration = object.value(QStringLiteral("duration"));
    const bool hasDuration = !duration.isUndefined() && !duration.isNull();
    // Equal means both are there or neither is, and a cue needs exactly one. A null counts as
    // absent for both.
    if (hasDuration == cue->hasEndTime()) {
        *error = tr("it needs either \"duration\" or \"endsAt\"");
        return false;
    }
    if (hasDuration) {
        const double d = duration.toDouble(-1);
        // 90 and 90.0 pass, 90.5 does not survive the trip through an integer, and 0 is allowed.
        // The range check also makes the cast to int below fit.
        if (!duration.isDouble() || d != double(qint64(d)) || d < 0 || d > Cue::kMaxDuration) {
            *error = tr("\"duration\" is not a whole number of seconds from 0 to %1")
                         .arg(Cue::kMaxDuration);
            return false;
        }
        cue->duration = int(d);
    } else {
        cue->duration = 0;
    }

    // A member that is absent or not text counts as "stop"; other text, even empty text, is
    // refused below.
    const QString onEnd = object.value(QStringLiteral("onEnd")).toString(QStringLiteral("stop"));
    if (onEnd != QLatin1String("stop") && onEnd != QLatin1String("next")) {
        *error = tr("\"onEnd\" is neither \"stop\" nor \"next\"");
        return false;
    }
    cue->onEnd = onEnd == QLatin1String("next") ? Cue::OnEnd::Next : Cue::OnEnd::Stop;
    return true;
}

// Writes the plan alone: a cue's actual start and end are not saved. An end time takes precedence
// over a duration, so the one-of-two rule in cueOf holds when the file is read again.
QJsonObject cueJson(const Cue &cue)
{
    QJsonObject object{{QStringLiteral("title"), cue.title}};
    if (cue.hasEndTime())
        object.insert(QStringLiteral("endsAt"), ShowTime::timeOfDayText(*cue.endsAt));
    else
        object.insert(QStringLiteral("duration"), cue.duration);
    // Empty texts are left out, which loses nothing because textMember reads an absent member as
    // empty.
    const auto optional = [&](const QString &name, const QString &value) {
        if (!value.isEmpty())
            object.insert(name, value);
    };
    optional(QStringLiteral("speaker"), cue.speaker);
    optional(QStringLiteral("notes"), cue.notes);
    optional(QStringLiteral("message"), cue.message);
    object.insert(QStringLiteral("onEnd"),
                  cue.onEnd == Cue::OnEnd::Next ? QStringLiteral("next") : QStringLiteral("stop"));
    return object;
}

} // namespace

ShowFile::Result ShowFile::read(const QString &path)
{
    // A named pipe or a device is never opened: it could hold the stage.
    const RegularFile::Read file = RegularFile::read(path, kMaxBytes);
    if (file.status == RegularFile::Read::TooLarge)
        return failure(tr("The show file is larger than 4 MiB."));
    if (!file.ok())
        return failure(tr("The show file could not be opened: %1.").arg(file.reason));
    Result result = parse(file.bytes);
    // Set even when parsing failed, so the result still says which content was refused.
    result.stamp = stampOfBytes(file.bytes);
    return result;
}

ShowFile::Stamp ShowFile::stampOf(const QString &path)
{
    const RegularFile::Read file = RegularFile::read(path, kMaxBytes);
    if (file.status == RegularFile::Read::Missing)
        return Stamp{};
    // Something that is there but cannot be read gets an empty hash, which differs from that of
    // any content, even an empty file, whose SHA-256 still has 32 bytes.
    return file.ok() ? stampOfBytes(file.bytes) : Stamp{true, QByteArray()};
}

ShowFile::Result ShowFile::parse(const QByteArray &bytes)
{
    // Repeated here because parse can be given bytes that did not come through read.
    if (bytes.size() > kMaxBytes)
        return failure(tr("The show file is larger than 4 MiB."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(tr("The show file is damaged (%1 at byte %2).")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != kFormat)
        return failure(tr("This is not a Tessarin show file."));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // toInt gives 0 for a number that is not whole, so version 1.5 fails the comparison and is
    // refused like 0 or text.
    if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != version.toInt())
        return failure(tr("The show file has no valid version."));
    // Versions from 1 up to this one are read by the same code below; a newer one is refused
    // rather than read in part.
    if (version.toInt() > kVersion)
        return failure(tr("The show file was made by a newer Tessarin (format version %1).")
                           .arg(version.toInt()));

    RunningOrder order;
    QString error;
    if (!textMember(root, QStringLiteral("title"), Cue::kMaxTitleLength, &order.title, &error) ||
        !timeMember(root.value(QStringLiteral("plannedStart")), QStringLiteral("plannedStart"),
                    &order.plannedStart, &error))
        return failure(tr("The show file is damaged: %1.").arg(error));
    const QJsonValue cues = root.value(QStringLiteral("cues"));
    if (!cues.isArray())
        return failure(tr("The show file is damaged: it has no list of cues."));
    const QJsonArray list = cues.toArray();
    // Checked before space is reserved and before any cue is read, so an oversized list costs no
    // further work.
    if (list.size() > RunningOrder::kMaxCues)
        return failure(tr("The show has %1 cues; at most %2 are allowed.")
                           .arg(list.size())
                           .arg(RunningOrder::kMaxCues));
    order.cues.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        Cue cue;
        if (!cueOf(list.at(i), &cue, &error))
            return failure(tr("The show file is damaged: cue %1: %2.").arg(i + 1).arg(error));
        order.cues.append(cue);
    }
    // A show just read stands at its first cue, or at -1 when it has none.
    order.current = order.isEmpty() ? -1 : 0;
    order.tidyText();
    return Result{order, QString(), {}};
}

QByteArray ShowFile::serialise(const RunningOrder &order)
{
    QJsonArray cues;
    for (const Cue &cue : order.cues)
        cues.append(cueJson(cue));
    QJsonObject root{{QStringLiteral("format"), kFormat},
                     {QStringLiteral("version"), kVersion},
                     {QStringLiteral("title"), order.title},
                     {QStringLiteral("cues"), cues}};
    if (order.plannedStart)
        root.insert(QStringLiteral("plannedStart"), ShowTime::timeOfDayText(*order.plannedStart));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// `error` must point to a string, as it is set on failure without a check; `written` may be null.
bool ShowFile::write(const RunningOrder &order, const QString &path, QString *error, Stamp *written)
{
    const QByteArray bytes = serialise(order);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure at any
    // of the three steps leaves the old show file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (written)
        *written = stampOfBytes(bytes);
    return true;
}
