#pragma once

#include "cuesound.h"

#include <QObject>

class QAudioOutput;
class QMediaPlayer;

// A cue sound played by Qt Multimedia. The media player and its audio output
// are made with the sound, which is made on the cue's first use, so a start
// with the cue unused opens no audio device.
class MediaCueSound final : public QObject, public CueSound
{
    Q_OBJECT

public:
    explicit MediaCueSound(QObject *parent = nullptr);

    QUrl source() const override;
    void setSource(const QUrl &file) override;
    void restart() override;
    void setStateListener(std::function<void(State)> listener) override;

private:
    QMediaPlayer *player;
    QAudioOutput *audioOutput;
    std::function<void(State)> stateListener;
};
