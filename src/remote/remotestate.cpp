/*
 * Turns one snapshot of the show into the JSON object that goes out to remotes, and translates
 * phases and view modes to their names. toJson() writes the plain fields itself and leaves the
 * cue, the show and the timing to helpers, which put null where there is nothing to report. It
 * only reads the snapshot, so its values have to be filled in beforehand.
 */
#include "remotestate.h"

#include <QJsonArray>

#include <array>

namespace {
// The position in this array is the mode number that viewName and viewMode translate, so a new
// order would change what each number means.
const std::array<QString, 3> kViewNames{QStringLiteral("timer"), QStringLiteral("clock"),
                                        QStringLiteral("both")};
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A cue has no flag of its own, so the show's `loaded` decides; the default index of -1 is then
// not sent.
QJsonValue cueJson(const RemoteState &state)
{
    if (!state.show.loaded)
        return QJsonValue(QJsonValue::Null);
    const RemoteState::Cue &cue = state.cue;
    return QJsonObject{
        {QStringLiteral("index"), cue.index},
        {QStringLiteral("count"), cue.count},
        {QStringLiteral("title"), cue.title},
        {QStringLiteral("next"), textOrNull(cue.next)},
        {QStringLiteral("plannedStart"), textOrNull(cue.plannedStart)},
        {QStringLiteral("endsAt"), textOrNull(cue.endsAt)},
    };
}

QJsonValue showJson(const RemoteState &state)
{
    // hasOffset keeps an offset of 0, exactly on plan, apart from a show that has no offset, which
    // reports null.
    const RemoteState::Show &show = state.show;
    if (!show.loaded)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{
        {QStringLiteral("title"), show.title},
        {QStringLiteral("offset"),
         show.hasOffset ? QJsonValue(show.offset) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("plannedEnd"), textOrNull(show.plannedEnd)},
        {QStringLiteral("expectedEnd"), textOrNull(show.expectedEnd)},
        {QStringLiteral("revision"), show.revision},
        {QStringLiteral("planRevision"), show.planRevision},
    };
}

// `next` is null unless hasNext is set, so the default zeros of the next fields are not mistaken
// for a prediction.
QJsonValue timingJson(const RemoteState::Timing &timing)
{
    QJsonValue next(QJsonValue::Null);
    if (timing.hasNext) {
        next = QJsonObject{
            {QStringLiteral("seconds"), timing.nextSeconds},
            {QStringLiteral("text"), timing.nextText},
            {QStringLiteral("phase"), timing.nextPhase},
            {QStringLiteral("timerColor"), timing.nextTimerColor.name()},
            {QStringLiteral("progress"), timing.nextProgress},
        };
    }
    // A nextTickIn of 0 is a real value, a tick due now; only a negative one becomes null.
    return QJsonObject{
        {QStringLiteral("now"), timing.now},
        {QStringLiteral("countAt"), timing.countAt},
        {QStringLiteral("nextTickIn"),
         timing.nextTickIn >= 0 ? QJsonValue(timing.nextTickIn) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("clockMs"), timing.clockMs},
        {QStringLiteral("next"), next},
    };
}

} // namespace

const QString RemoteState::kTimingKey = QStringLiteral("timing");

QJsonObject RemoteState::toJson() const
{
    // QColor::name() gives "#rrggbb", so transparency is not carried over, and a colour never set
    // comes out as "#000000".
    const QJsonObject lookJson{
        {QStringLiteral("timerColor"), look.timerColor.name()},
        {QStringLiteral("clockColor"), look.clockColor.name()},
        {QStringLiteral("messageColor"), look.messageColor.name()},
        {QStringLiteral("bgColor"), look.bgColor.name()},
        {QStringLiteral("blinking"), look.blinking},
        {QStringLiteral("progress"), look.progress},
        {QStringLiteral("timerSize"), look.timerSize},
        {QStringLiteral("clockSize"), look.clockSize},
        {QStringLiteral("messageSize"), look.messageSize},
        {QStringLiteral("messageFlash"), look.messageFlash},
        {QStringLiteral("clock24hr"), look.clock24hr},
        {QStringLiteral("clockShowSeconds"), look.clockShowSeconds},
        {QStringLiteral("background"), look.backgroundTag},
    };
    QJsonArray presetsJson;
    for (const int seconds : presets)
        presetsJson.append(seconds);
    // An empty message or clock stays an empty string here, unlike the texts of the cue and the
    // show, which become null.
    QJsonObject object{
        {QStringLiteral("seconds"), seconds},    {QStringLiteral("text"), text},
        {QStringLiteral("running"), running},    {QStringLiteral("countUp"), countUp},
        {QStringLiteral("overtime"), overtime},  {QStringLiteral("phase"), phase},
        {QStringLiteral("duration"), duration},  {QStringLiteral("message"), message},
        {QStringLiteral("view"), view},          {QStringLiteral("outputVisible"), outputVisible},
        {QStringLiteral("clock"), clock},        {QStringLiteral("look"), lookJson},
        {QStringLiteral("cue"), cueJson(*this)}, {QStringLiteral("show"), showJson(*this)},
        {QStringLiteral("blackout"), blackout},
    };
    object.insert(QStringLiteral("presets"), presetsJson);
    // Kept under a single name, so that code comparing two states can take this part out of both
    // first.
    object.insert(kTimingKey, timingJson(timing));
    return object;
}

// The stage's rule: above the threshold normal, at zero and below critical.
QString RemoteState::phaseName(int seconds, int warningThreshold)
{
    // With a threshold of 60, 61 is normal, 60 down to 1 is warning, and 0 or -5 is critical. The
    // threshold is tested first; at 0 there is no warning phase, as 1 is normal and 0 critical.
    if (seconds > warningThreshold)
        return QStringLiteral("normal");
    if (seconds < 1)
        return QStringLiteral("critical");
    return QStringLiteral("warning");
}

QString RemoteState::viewName(int mode)
{
    // The range is checked before the cast, since a negative mode would turn into a huge index.
    // Modes outside 0 to 2 give an empty name.
    if (mode < 0 || mode >= int(kViewNames.size()))
        return QString();
    return kViewNames[std::size_t(mode)];
}

int RemoteState::viewMode(const QString &name)
{
    // The match is exact, including case: "clock" gives 1, which viewName turns back into "clock",
    // while "Clock" gives -1.
    for (std::size_t i = 0; i < kViewNames.size(); ++i) {
        if (kViewNames[i] == name)
            return int(i);
    }
    return -1;
}
