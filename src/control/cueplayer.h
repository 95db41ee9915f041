#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

class QAudioOutput;

// The sound played at zero. The media player and its audio output are made
// on the first play, so a start with the cue unused opens no audio device and
// prints nothing. The media player gets a file only when it is a regular
// file at the moment of playing: opening a named pipe or a device would block
// the GUI thread inside the media back-end. Anything else stays silent, as a
// missing file does.
class CuePlayer final : public QObject
{
    Q_OBJECT

public:
    explicit CuePlayer(QObject *parent = nullptr);

    // The file to play; an empty path leaves no source.
    void setFile(const QString &path);
    QUrl source() const { return file; }
    bool hasSource() const { return file.isValid(); }

    // Makes the media player and loads the file, so that a play soon after
    // starts without delay.
    void prepare();
    // Plays from the beginning, restarting a sound that still plays.
    void play();

signals:
    // The media player's state, once the first play has made it.
    void playbackStateChanged(QMediaPlayer::PlaybackState state);

private:
    bool load();
    void makePlayer();

    QUrl file;
    QMediaPlayer *player = nullptr;
    QAudioOutput *audioOutput = nullptr;
};
