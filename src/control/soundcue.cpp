#include "soundcue.h"

#include "appsettings.h"
#include "cueplayer.h"
#include "liveshow.h"
#include "savereporter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

SoundCue::SoundCue(AppSettings *settings, SaveReporter *saver, LiveShow *live, QWidget *owner)
    : QObject(owner)
    , settings(settings)
    , saver(saver)
    , live(live)
    , owner(owner)
    , cuePlayer(new CuePlayer(this))
{
    cuePlayer->setFile(settings->soundFilePath);
    connect(live, &LiveShow::changed, this, [this](LiveShow::Changes what) {
        if (what & LiveShow::Count)
            follow(this->live->remaining());
        if ((what & LiveShow::Duration) || ((what & LiveShow::Running) && !this->live->isRunning()))
            played = false;
    });
}

// Only ticks come here, never a blink redraw: the cue plays once per
// arrival at zero, even when a stop or a "Set" re-arms it there.
void SoundCue::follow(int seconds)
{
    // The audio device is opened and the file loaded a few seconds ahead,
    // so the cue starts on time at zero.
    constexpr int kPrepareSeconds = 5;
    if (seconds > 0 && seconds <= kPrepareSeconds && settings->soundEnabled && !live->isCountUp())
        cuePlayer->prepare();
    if (seconds != 0 || played || !settings->soundEnabled || !cuePlayer->hasSource())
        return;
    played = true;
    cuePlayer->play();
}

void SoundCue::setEnabled(bool enabled)
{
    settings->soundEnabled = enabled;
    saver->save();
}

void SoundCue::browse(QLabel *fileLabel)
{
    const QString path = QFileDialog::getOpenFileName(
        owner, QStringLiteral("Select Sound File"), QString(),
        QStringLiteral("Audio Files (*.wav *.mp3 *.ogg *.flac *.aac);;All Files (*)"));
    if (path.isEmpty())
        return;
    settings->soundFilePath = path;
    saver->save();
    fileLabel->setText(QFileInfo(path).fileName());
    cuePlayer->setFile(path);
}

void SoundCue::test()
{
    if (cuePlayer->hasSource())
        cuePlayer->play();
}
