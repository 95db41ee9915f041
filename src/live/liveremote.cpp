/*
 * Turns the live show into what a remote client reads, and a client's commands into calls on
 * LiveShow. Signals from the show and the stage feed meet in noteChange(), which leads to one
 * changed() signal. The state itself is put together afresh from the show, the settings and the
 * stage feed whenever state() is called. The encoded background picture is the one costly part and
 * is kept between calls. The show, settings and stage feed pointers are used without a null check,
 * so they must outlive this object, while the journal may be missing.
 */
#include "liveremote.h"

#include "appsettings.h"
#include "liveshow.h"
#include "remoteclock.h"
#include "showcontroller.h"
#include "showjournal.h"
#include "showtime.h"
#include "stagefeed.h"
#include "timerengine.h"
#include "timertext.h"

#include <QBuffer>
#include <QImage>
#include <QMetaMethod>
#include <QTime>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// The stage's progress bar at `seconds` of `duration`, in its thousandths
// (OutputWindow::updateProgress).
double stageProgress(int seconds, int duration)
{
    constexpr int kSteps = 1000;
    // Seconds below zero count as zero and a duration below one counts as one, so there is no
    // division by zero. 90 of 120 seconds gives 750 steps and 0.75; 1 of 300 gives 3.33, rounded
    // to 3 steps and 0.003.
    const double ratio = std::max(0, seconds) * double(kSteps) / std::max(1, duration);
    // The clamp matters when more seconds are left than the duration: 150 of 120 gives 1250 steps
    // and still returns 1.
    return std::clamp<double>(std::round(ratio), 0, kSteps) / kSteps;
}

} // namespace

LiveRemote::LiveRemote(LiveShow *show, const AppSettings *settings, const StageFeed *stage,
                       QObject *parent)
    : RemoteTarget(parent)
    , live(show)
    , settings(settings)
    , stage(stage)
{
    // A single shot with no delay fires when control is back in the event loop, so several changes
    // made in one turn end in one changed().
    coalesce.setSingleShot(true);
    coalesce.setInterval(0);
    connect(&coalesce, &QTimer::timeout, this, &RemoteTarget::changed);
    connect(live, &LiveShow::changed, this, [this](LiveShow::Changes what) {
        // The moment is taken when the signal arrives, not when the state is read, because
        // fillTiming() sends it as the time since which the count has stood.
        if (what & (LiveShow::Count | LiveShow::Running))
            countAt = RemoteClock::steadyMs();
        noteChange();
    });
    connect(stage, &StageFeed::changed, this, &LiveRemote::noteChange);
    // While the count runs, its tick comes within the second and carries the
    // clock's text too: one message a second to each client instead of two.
    connect(stage, &StageFeed::clockChanged, this, [this] {
        if (!live->isRunning())
            noteChange();
    });
}

// Nobody listening (remote control off): a tick costs no turn of the loop.
void LiveRemote::noteChange()
{
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&RemoteTarget::changed);
    // A change that comes while the timer is pending needs no new start: state() reads live
    // values, so the signal already on its way covers it.
    if (!coalesce.isActive() && isSignalConnected(changedSignal))
        coalesce.start();
}

RemoteState LiveRemote::state() const
{
    RemoteState s;
    s.seconds = live->remaining();
    s.text = TimerText::format(s.seconds);
    s.running = live->isRunning();
    s.countUp = live->isCountUp();
    s.overtime = settings->overtimeEnabled;
    s.phase = RemoteState::phaseName(s.seconds, settings->warningThreshold);
    s.duration = live->duration();
    s.message = live->message();
    s.view = RemoteState::viewName(live->view());
    s.outputVisible = live->isOutputShown();
    s.clock = stage->clockText();
    s.presets = live->presets();
    s.blackout = live->isBlackout();
    // The order matters from here on: fillLook() picks its colour from s.phase, and fillTiming()
    // works from the seconds, direction, overtime and duration set above.
    fillLook(&s);
    fillShowState(&s);
    fillTiming(&s);
    return s;
}

void LiveRemote::fillTiming(RemoteState *s) const
{
    RemoteState::Timing &t = s->timing;
    // `now` and `countAt` come from the same steady clock, so their difference is the age of the
    // count, untouched by changes to the system time. `clockMs` is local time of day instead:
    // 01:00:00 is 3600000.
    t.now = RemoteClock::steadyMs();
    t.countAt = countAt;
    t.nextTickIn = live->engine()->msToNextTick();
    t.clockMs = QTime::currentTime().msecsSinceStartOfDay();
    // A countdown without overtime stops at zero: no tick after it.
    const bool ends = !s->countUp && !s->overtime && s->seconds <= 0;
    // A negative wait is taken as no tick to come. In both cases hasNext and the fields of the
    // next tick stay as RemoteState sets them up.
    if (t.nextTickIn < 0 || ends)
        return;
    t.hasNext = true;
    // The next second is worked out ahead with the same helpers as the current one, so both follow
    // the same rules. A countdown at 0 with overtime gives -1, whose progress is 0; a count-up at
    // 59 gives 60.
    t.nextSeconds = s->countUp ? s->seconds + 1 : s->seconds - 1;
    t.nextText = TimerText::format(t.nextSeconds);
    t.nextPhase = RemoteState::phaseName(t.nextSeconds, settings->warningThreshold);
    t.nextTimerColor = timerColour(t.nextPhase);
    t.nextProgress = stageProgress(t.nextSeconds, s->duration);
}

QColor LiveRemote::timerColour(const QString &phase) const
{
    if (phase == QLatin1String("normal"))
        return settings->colorOrDefault(&AppSettings::timerColorNormal);
    if (phase == QLatin1String("warning"))
        return settings->colorOrDefault(&AppSettings::timerColorWarning);
    // Whatever is neither normal nor warning ends here, so a phase name added later gets the
    // critical colour unless it has its own test above.
    return settings->colorOrDefault(&AppSettings::timerColorCritical);
}

void LiveRemote::fillLook(RemoteState *s) const
{
    s->look.timerColor = timerColour(s->phase);
    s->look.clockColor = settings->colorOrDefault(&AppSettings::clockColor);
    s->look.messageColor = settings->colorOrDefault(&AppSettings::messageColor);
    s->look.bgColor = settings->colorOrDefault(&AppSettings::bgColor);
    s->look.blinking = stage->isBlinking();
    s->look.progress = stage->progress();
    s->look.timerSize = settings->timerFontSize;
    s->look.clockSize = settings->clockFontSize;
    s->look.messageSize = settings->messageFontSize;
    s->look.messageFlash = stage->messageFlash();
    s->look.clock24hr = settings->clock24hr;
    s->look.clockShowSeconds = settings->clockShowSeconds;
    // Key 0 stands for no picture, here as in backgroundImage(), and the tag is then left unset.
    // Otherwise the tag changes whenever the key does.
    if (stage->backgroundKey() != 0)
        s->look.backgroundTag = QString::number(stage->backgroundKey());
}

int LiveRemote::presetCount() const
{
    return int(live->presets().size());
}

RemoteTarget::EncodedImage LiveRemote::backgroundImage() const
{
    const qint64 key = stage->backgroundKey();
    // Both members start out as "no picture", so a first call without one returns the empty image
    // and encodes nothing. A failed encoding is kept as well and is not tried again until the key
    // changes.
    if (key != encodedKey) {
        encodedKey = key;
        encoded = key != 0 ? encode(stage->stagePicture()) : EncodedImage();
    }
    return encoded;
}

// PNG keeps a picture's transparency and the exact pixels of one up to the
// size of a full HD screen; a larger photo travels as JPEG, a tenth of the
// size and far quicker to make.
RemoteTarget::EncodedImage LiveRemote::encode(const QPixmap &picture)
{
    QImage image = picture.toImage();
    // The longer side is brought down to the limit and the shape is kept: 6000 by 4000 becomes
    // 3840 by 2560. Smaller pictures are never enlarged.
    if (image.width() > kMaxServedSide || image.height() > kMaxServedSide)
        image = image.scaled(kMaxServedSide, kMaxServedSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    constexpr qint64 kLosslessPixels = 1920 * 1080;
    // The size tested is the one after scaling. 3840 by 2560 is 9830400 pixels, above the limit of
    // 2073600, so it becomes JPEG unless it has an alpha channel, which JPEG cannot hold.
    const bool png =
        image.hasAlphaChannel() || qint64(image.width()) * image.height() <= kLosslessPixels;
    EncodedImage result;
    QBuffer buffer(&result.data);
    buffer.open(QIODevice::WriteOnly);
    // Quality -1 is Qt's default for the format. A null picture fails here too, and the caller
    // gets an image with neither data nor type.
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 90))
        return EncodedImage();
    result.mimeType = png ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
    return result;
}

QDateTime LiveRemote::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

void LiveRemote::start()
{
    live->start();
}

void LiveRemote::pause()
{
    live->pause();
}

void LiveRemote::toggle()
{
    live->toggle();
}

void LiveRemote::reset()
{
    live->reset();
}

void LiveRemote::setDuration(int seconds)
{
    live->setDuration(seconds);
}

void LiveRemote::addSeconds(int seconds)
{
    live->addSeconds(seconds);
}

void LiveRemote::selectPreset(int index)
{
    // LiveShow ignores an index out of range and nothing is returned, so a caller that must report
    // a bad number has to compare it with presetCount() first.
    live->selectPreset(index);
}

void LiveRemote::pushMessage(const QString &text)
{
    // The text counts as the operator's own, so it stays on stage when the current cue changes.
    live->pushMessage(text);
}

void LiveRemote::clearMessage()
{
    live->clearMessage();
}

int LiveRemote::readyMessageCount() const
{
    return int(live->readyMessages().size());
}

QStringList LiveRemote::readyMessages() const
{
    return live->readyMessages();
}

void LiveRemote::pushReadyMessage(int index)
{
    live->pushReadyMessage(index);
}

void LiveRemote::flashMessage()
{
    live->flashMessage();
}

void LiveRemote::setViewMode(int mode)
{
    live->setView(mode);
}

void LiveRemote::setOutputVisible(bool visible)
{
    live->setOutputShown(visible);
}

void LiveRemote::setCountUp(bool up)
{
    live->setCountUp(up);
}

void LiveRemote::setBlackout(bool on)
{
    live->setBlackout(on);
}

void LiveRemote::countDownFrom(int seconds)
{
    live->countDownFrom(seconds);
}

// --- The running order

namespace {

QString clockOrEmpty(const std::optional<qint64> &moment)
{
    return moment ? ShowTime::clockText(*moment) : QString();
}

} // namespace

void LiveRemote::fillShowState(RemoteState *s) const
{
    const ShowController &show = *live->rundown();
    // Without a show the show and cue parts stay as the new RemoteState has them.
    if (!show.isLoaded())
        return;
    const RunningOrder &order = show.order();
    const ShowSchedule::Forecast forecast = show.forecast();
    s->show.loaded = true;
    s->show.title = order.title;
    // The flag tells an offset of exactly 0 from one that is not known, since both send the number
    // 0.
    s->show.hasOffset = forecast.offset.has_value();
    s->show.offset = forecast.offset.value_or(0);
    s->show.plannedEnd = clockOrEmpty(forecast.plannedEnd);
    // The forecast's expected end is a plain value, so the planned end decides whether it is sent:
    // without one both texts are empty.
    s->show.expectedEnd =
        forecast.plannedEnd ? ShowTime::clockText(forecast.expectedEnd) : QString();
    s->show.revision = show.revision();
    s->show.planRevision = show.planRevision();
    s->cue.index = order.current;
    s->cue.count = order.count();
    if (const Cue *cue = order.currentCue()) {
        s->cue.title = cue->title;
        // On the last cue there is no next title: with 5 cues and index 4, index 5 is not valid.
        if (order.isValidIndex(order.current + 1))
            s->cue.next = order.cues.at(order.current + 1).title;
        if (cue->hasEndTime())
            s->cue.endsAt = cue->endsAt->toString(QStringLiteral("HH:mm:ss"));
        s->cue.plannedStart = clockOrEmpty(show.plannedStartOf(order.current));
    }
}

RemoteShow LiveRemote::show() const
{
    const ShowController &show = *live->rundown();
    RemoteShow out;
    if (!show.isLoaded())
        return out;
    const RunningOrder &order = show.order();
    // Fetched once before the loop. When there is a plan, its starts are read by cue index, so it
    // must hold one for each cue.
    const auto plan = show.plan();
    out.loaded = true;
    out.title = order.title;
    out.plannedStart =
        order.plannedStart ? order.plannedStart->toString(QStringLiteral("HH:mm:ss")) : QString();
    out.current = order.current;
    out.revision = show.revision();
    out.planRevision = show.planRevision();
    out.cues.reserve(order.count());
    for (int i = 0; i < order.count(); ++i) {
        const Cue &cue = order.cues.at(i);
        RemoteShow::Entry entry;
        entry.title = cue.title;
        // Duration and end time exclude each other: a cue of 300 seconds sends 300 and an empty
        // endsAt, one that ends at 10:30 sends 0 and "10:30:00".
        entry.duration = cue.hasEndTime() ? 0 : cue.duration;
        entry.endsAt =
            cue.hasEndTime() ? cue.endsAt->toString(QStringLiteral("HH:mm:ss")) : QString();
        entry.speaker = cue.speaker;
        entry.notes = cue.notes;
        entry.onEnd =
            cue.onEnd == Cue::OnEnd::Next ? QStringLiteral("next") : QStringLiteral("stop");
        entry.plannedStart = plan ? ShowTime::clockText(plan->starts.at(i)) : QString();
        entry.actualStart = clockOrEmpty(cue.actualStart);
        entry.actualEnd = clockOrEmpty(cue.actualEnd);
        const std::optional<int> over = show.overUnder(i);
        entry.hasOverUnder = over.has_value();
        entry.overUnder = over.value_or(0);
        out.cues.append(entry);
    }
    return out;
}

int LiveRemote::cueCount() const
{
    return live->rundown()->order().count();
}

int LiveRemote::cueIndex() const
{
    return live->rundown()->order().current;
}

void LiveRemote::nextCue()
{
    // Whether there was a cue to go to is dropped here, as in the other cue commands, because they
    // return nothing.
    live->nextCue();
}

void LiveRemote::previousCue()
{
    live->previousCue();
}

void LiveRemote::goToCue(int index)
{
    live->goToCue(index);
}

RemoteTarget::Report LiveRemote::report() const
{
    if (!journal)
        return Report();
    // Both formats are made from one report, so the JSON and the CSV describe the same moment.
    const ShowReport made = journal->report();
    return {made.toJson(), made.toCsv()};
}

bool LiveRemote::canUndoCue() const
{
    return live->rundown()->history()->canUndo();
}

bool LiveRemote::canRedoCue() const
{
    return live->rundown()->history()->canRedo();
}

void LiveRemote::undoCue()
{
    live->undoCue();
}

void LiveRemote::redoCue()
{
    live->redoCue();
}
