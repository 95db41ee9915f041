/*
 * Serves a remote control on behalf of the control window: snapshots of the show go out, commands
 * come in. Signals from the engine, the stage window and the show controller meet in noteChange(),
 * which folds them into one changed(). state() and show() read the current values afresh on each
 * call; only the encoded background picture is cached. Commands go partly through the window's own
 * methods, so that its buttons and fields follow, and partly straight to the engine, the output or
 * the show controller.
 */
#include "controlremote.h"

#include "appsettings.h"
#include "controlwindow.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "showtime.h"
#include "timerengine.h"
#include "visibilitywatcher.h"

#include <QBuffer>
#include <QImage>

// The window must be fully built by now: its show desk, used below, is made near the end of its
// constructor. The pointer is kept, so the window has to outlive this object.
ControlRemote::ControlRemote(ControlWindow *window, QObject *parent)
    : RemoteTarget(parent)
    , window(window)
{
    // With a zero interval and a single shot, changed() goes out once control is back in the event
    // loop. A tick and a content change from the same pass give one message, sent after both are
    // in place.
    coalesce.setSingleShot(true);
    coalesce.setInterval(0);
    connect(&coalesce, &QTimer::timeout, this, &RemoteTarget::changed);

    connect(window->engine, &TimerEngine::tick, this, &ControlRemote::noteChange);
    connect(window->engine, &TimerEngine::stateChanged, this, &ControlRemote::noteChange);
    connect(window->output, &OutputWindow::contentChanged, this, &ControlRemote::noteChange);
    // While the engine runs, its tick comes within the second and carries the
    // clock's text too: one message a second to each client instead of two.
    connect(window->output, &OutputWindow::clockChanged, this, [this] {
        if (!this->window->engine->isRunning())
            noteChange();
    });
    auto *watcher = new VisibilityWatcher(window->output, this);
    connect(watcher, &VisibilityWatcher::visibilityChanged, this, &ControlRemote::noteChange);
    connect(window->showDesk()->controller(), &ShowController::changed, this,
            &ControlRemote::noteChange);
}

void ControlRemote::noteChange()
{
    // A pending shot is left alone: it covers this change as well, because state() reads the
    // values at the time it is called.
    if (!coalesce.isActive())
        coalesce.start();
}

RemoteState ControlRemote::state() const
{
    const AppSettings &settings = *window->settings;
    const TimerEngine &engine = *window->engine;
    const OutputWindow &output = *window->output;

    RemoteState s;
    s.seconds = engine.remaining();
    s.text = ControlWindow::formatTime(s.seconds);
    s.running = engine.isRunning();
    s.countUp = engine.isCountUp();
    s.overtime = settings.overtimeEnabled;
    // The phase name also picks the timer's colour further down, so the two cannot disagree; any
    // name but "normal" and "warning" gets the critical colour.
    s.phase = RemoteState::phaseName(s.seconds, settings.warningThreshold);
    s.duration = engine.duration();
    s.message = output.message();
    s.view = RemoteState::viewName(output.currentViewMode());
    // Right after start the output may still wait for its place.
    s.outputVisible = output.isVisible() || OutputPlacement::isPending(&output);
    s.clock = output.clockText();
    s.presets = settings.presets;

    if (s.phase == QLatin1String("normal"))
        s.look.timerColor = settings.colorOrDefault(&AppSettings::timerColorNormal);
    else if (s.phase == QLatin1String("warning"))
        s.look.timerColor = settings.colorOrDefault(&AppSettings::timerColorWarning);
    else
        s.look.timerColor = settings.colorOrDefault(&AppSettings::timerColorCritical);
    s.look.clockColor = settings.colorOrDefault(&AppSettings::clockColor);
    s.look.messageColor = settings.colorOrDefault(&AppSettings::messageColor);
    s.look.bgColor = settings.colorOrDefault(&AppSettings::bgColor);
    s.look.blinking = output.isBlinking();
    s.look.progress = output.progress();
    s.look.timerSize = settings.timerFontSize;
    s.look.clockSize = settings.clockFontSize;
    s.look.messageSize = settings.messageFontSize;
    s.look.messageFlash = output.messageFlash();
    s.look.clock24hr = settings.clock24hr;
    s.look.clockShowSeconds = settings.clockShowSeconds;
    s.blackout = output.isBlackout();
    // Key 0 stands for no background and leaves the tag unset. Otherwise the tag is the same key
    // that backgroundImage() caches by.
    if (output.backgroundKey() != 0)
        s.look.backgroundTag = QString::number(output.backgroundKey());
    fillShowState(&s);
    return s;
}

int ControlRemote::presetCount() const
{
    return int(window->settings->presets.size());
}

RemoteTarget::EncodedImage ControlRemote::backgroundImage() const
{
    const qint64 key = window->output->backgroundKey();
    // Encoding is costly, so it runs only when the key differs from the cached one. Key 0 empties
    // the cache, and an empty result from a failed encoding also stays until the key changes.
    if (key != encodedKey) {
        encodedKey = key;
        encoded = key != 0 ? encode(window->output->shownBackground()) : EncodedImage();
    }
    return encoded;
}

// PNG keeps a picture's transparency and the exact pixels of one up to the
// size of a full HD screen; a larger photo travels as JPEG, a tenth of the
// size and far quicker to make.
RemoteTarget::EncodedImage ControlRemote::encode(const QPixmap &picture)
{
    QImage image = picture.toImage();
    if (image.width() > kMaxServedSide || image.height() > kMaxServedSide)
        image = image.scaled(kMaxServedSide, kMaxServedSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    constexpr qint64 kLosslessPixels = 1920 * 1080;
    // Counted after the scaling, and in 64 bits so that the product cannot overflow an int. The
    // limit is 2,073,600 pixels: an opaque 1920 by 1080 image just fits and stays PNG, one of 2000
    // by 1500 has 3,000,000 and becomes JPEG. JPEG has no transparency, so alpha forces PNG.
    const bool png =
        image.hasAlphaChannel() || qint64(image.width()) * image.height() <= kLosslessPixels;
    EncodedImage result;
    QBuffer buffer(&result.data);
    buffer.open(QIODevice::WriteOnly);
    // save() fails on a null image too. The caller then gets a fresh empty result instead of
    // half-written data.
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 90))
        return EncodedImage();
    result.mimeType = png ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
    return result;
}

QDateTime ControlRemote::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

// The START, PAUSE and RESET buttons and the Start/Pause key drive the
// engine straight; so does the remote.
void ControlRemote::start()
{
    window->engine->start();
}

void ControlRemote::pause()
{
    window->engine->pause();
}

void ControlRemote::toggle()
{
    if (window->engine->isRunning())
        window->engine->pause();
    else
        window->engine->start();
}

void ControlRemote::reset()
{
    window->engine->reset();
}

void ControlRemote::setDuration(int seconds)
{
    // Two steps, because applyDuration() only hands the seconds to the live show; the second call
    // puts them in the fields, 90 as 1 minute and 30 seconds.
    window->applyDuration(seconds);
    window->showDurationInFields(seconds);
}

void ControlRemote::addSeconds(int seconds)
{
    window->engine->addSeconds(seconds);
}

void ControlRemote::selectPreset(int index)
{
    // The index must lie between 0 and presetCount() - 1, as at() needs a valid one and nothing
    // here checks it.
    window->onPreset(window->settings->presets.at(index));
}

void ControlRemote::pushMessage(const QString &text)
{
    window->output->setMessage(text);
}

void ControlRemote::clearMessage()
{
    window->onClearMessage();
}

int ControlRemote::readyMessageCount() const
{
    return int(window->readyMessages.texts.size());
}

QStringList ControlRemote::readyMessages() const
{
    return window->readyMessages.texts;
}

void ControlRemote::pushReadyMessage(int index)
{
    window->pushReadyMessage(index, false);
}

void ControlRemote::flashMessage()
{
    window->flashStageMessage();
}

void ControlRemote::setViewMode(int mode)
{
    window->onViewChanged(mode);
}

void ControlRemote::setOutputVisible(bool visible)
{
    // toggleOutput() flips whatever is there, so it runs only when the wish differs from what is
    // shown; without the test a repeated "show" would hide the output.
    if (window->output->isVisible() != visible)
        window->toggleOutput();
}

void ControlRemote::setCountUp(bool up)
{
    window->setCountDirection(up);
}

void ControlRemote::countDownFrom(int seconds)
{
    // Direction first, then length, so the new duration is set on a count that already runs down.
    if (window->engine->isCountUp())
        window->setCountDirection(false);
    setDuration(seconds);
}

// --- The running order

namespace {

QString clockOrEmpty(const std::optional<qint64> &moment)
{
    return moment ? ShowTime::clockText(*moment) : QString();
}

} // namespace

void ControlRemote::fillShowState(RemoteState *s) const
{
    const ShowController &show = *window->showDesk()->controller();
    if (!show.isLoaded())
        return;
    const RunningOrder &order = show.order();
    const ShowSchedule::Forecast forecast = show.forecast();
    s->show.loaded = true;
    s->show.title = order.title;
    // An offset of 0 could mean on time or not known; hasOffset tells the two apart.
    s->show.hasOffset = forecast.offset.has_value();
    s->show.offset = forecast.offset.value_or(0);
    s->show.plannedEnd = clockOrEmpty(forecast.plannedEnd);
    // The expected end is given only beside a planned one; without a planned end both texts are
    // empty.
    s->show.expectedEnd =
        forecast.plannedEnd ? ShowTime::clockText(forecast.expectedEnd) : QString();
    s->show.revision = show.revision();
    s->show.planRevision = show.planRevision();
    s->cue.index = order.current;
    s->cue.count = order.count();
    if (const Cue *cue = order.currentCue()) {
        s->cue.title = cue->title;
        // The last cue has no successor: with 5 cues and current at 4, index 5 is not valid and
        // next stays unset.
        if (order.isValidIndex(order.current + 1))
            s->cue.next = order.cues.at(order.current + 1).title;
        if (cue->hasEndTime())
            s->cue.endsAt = cue->endsAt->toString(QStringLiteral("HH:mm:ss"));
        s->cue.plannedStart = clockOrEmpty(show.plannedStartOf(order.current));
    }
}

RemoteShow ControlRemote::show() const
{
    const ShowController &show = *window->showDesk()->controller();
    RemoteShow out;
    if (!show.isLoaded())
        return out;
    const RunningOrder &order = show.order();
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
        // A cue ends either after a duration or at a clock time. For the second kind the duration
        // is reported as 0 and endsAt carries the time.
        entry.duration = cue.hasEndTime() ? 0 : cue.duration;
        entry.endsAt =
            cue.hasEndTime() ? cue.endsAt->toString(QStringLiteral("HH:mm:ss")) : QString();
        entry.speaker = cue.speaker;
        entry.notes = cue.notes;
        entry.onEnd =
            cue.onEnd == Cue::OnEnd::Next ? QStringLiteral("next") : QStringLiteral("stop");
        // plan->starts runs parallel to the cues, so it needs a start at every cue's index;
        // without a plan the text is empty.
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

int ControlRemote::cueCount() const
{
    return window->showDesk()->controller()->order().count();
}

int ControlRemote::cueIndex() const
{
    return window->showDesk()->controller()->order().current;
}

void ControlRemote::nextCue()
{
    window->showDesk()->controller()->next();
}

void ControlRemote::previousCue()
{
    window->showDesk()->controller()->previous();
}

void ControlRemote::goToCue(int index)
{
    window->showDesk()->controller()->go(index);
}

void ControlRemote::setBlackout(bool on)
{
    window->setBlackout(on);
}
