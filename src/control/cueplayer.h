#pragma once

#include "cuesound.h"

#include <QObject>
#include <QUrl>

// The sound played at zero. The sound itself (the media player and its audio
// output, in the sound module) is made on the first prepare or play, so a
// start with the cue unused loads no media stack, opens no audio device and
// prints nothing. The sound gets a file only when it is a regular file at the
// moment of playing: opening a named pipe or a device would block the GUI
// thread inside the media back-end. Anything else stays silent, as a missing
// file or a missing sound module does.
class CuePlayer final : public QObject
{
    Q_OBJECT

public:
    explicit CuePlayer(QObject *parent = nullptr);

    // The file to play; an empty path leaves no source.
    void setFile(const QString &path);
    QUrl source() const { return file; }
    bool hasSource() const { return file.isValid(); }
    // The file the sound holds: empty until a prepare or play has made it.
    QUrl loadedSource() const { return sound ? sound->source() : QUrl(); }

    // Makes the sound and loads the file, so that a play soon after starts
    // without delay.
    void prepare();
    // Plays from the beginning, restarting a sound that still plays.
    void play();

signals:
    // The sound's playback state, once the first play has made it.
    void playbackStateChanged(CueSound::State state);

private:
    bool load();
    bool makeSound();

    QUrl file;
    CueSound *sound = nullptr;
};
