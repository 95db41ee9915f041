/*
 * Plays a sound file through a QMediaPlayer and reports its state changes as CueSound states.
 * Player and output are children of this object and go with it. The player's signal drives the
 * listener; while none is set, changes pass unreported.
 */
#include "mediacuesound.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <utility>

namespace {

CueSound::State stateOf(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::PlayingState:
        return CueSound::State::Playing;
    case QMediaPlayer::PausedState:
        return CueSound::State::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return CueSound::State::Stopped;
}

} // namespace

MediaCueSound::MediaCueSound(QObject *parent)
    : QObject(parent)
    , player(new QMediaPlayer(this))
    , audioOutput(new QAudioOutput(this))
{
    audioOutput->setVolume(1.0f);
    player->setAudioOutput(audioOutput);
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (stateListener)
                    stateListener(stateOf(state));
            });
}

QUrl MediaCueSound::source() const
{
    return player->source();
}

void MediaCueSound::setSource(const QUrl &file)
{
    player->setSource(file);
}

void MediaCueSound::restart()
{
    // play() alone would let a sound already playing run on; stopping first takes it back to the
    // beginning.
    player->stop();
    player->play();
}

void MediaCueSound::setStateListener(std::function<void(State)> listener)
{
    stateListener = std::move(listener);
}
