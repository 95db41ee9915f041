#pragma once

#include <QObject>

class AppSettings;
class CuePlayer;
class LiveShow;
class QLabel;
class QWidget;
class SaveReporter;

// The sound played once when a countdown reaches zero: its file and switch
// in the settings record, the player opened a few seconds ahead so that it
// starts on time, and the Browse and Test buttons' work.
class SoundCue final : public QObject
{
    Q_OBJECT

public:
    SoundCue(AppSettings *settings, SaveReporter *saver, LiveShow *live, QWidget *owner);

    CuePlayer *player() const { return cuePlayer; }
    void setEnabled(bool enabled);
    // "Select Sound File"; the chosen file's name goes into `fileLabel`.
    void browse(QLabel *fileLabel);
    void test();

private:
    void follow(int seconds);

    AppSettings *settings;
    SaveReporter *saver;
    LiveShow *live;
    QWidget *owner;
    CuePlayer *cuePlayer;
    // Played at this arrival at zero; a stop or a new time re-arms it.
    bool played = false;
};
