#include "cueplayer.h"

#include "cuesoundfactory.h"
#include "soundmodule.h"

#include <QFileInfo>

CuePlayer::CuePlayer(QObject *parent)
    : QObject(parent)
{}

void CuePlayer::setFile(const QString &path)
{
    file = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void CuePlayer::prepare()
{
    load();
}

void CuePlayer::play()
{
    if (load())
        sound->restart();
}

// Hands the file to the sound; false when there is nothing to play.
bool CuePlayer::load()
{
    // Checked right before the back-end opens the file. QFileInfo follows
    // links, so a link to a pipe is refused as well.
    if (!hasSource() || !QFileInfo(file.toLocalFile()).isFile())
        return false;
    if (!sound && !makeSound())
        return false;
    if (sound->source() != file)
        sound->setSource(file);
    return true;
}

bool CuePlayer::makeSound()
{
    CueSoundFactory *factory = SoundModule::factory();
    if (!factory)
        return false;
    sound = factory->createCueSound(this);
    sound->setStateListener([this](CueSound::State state) { emit playbackStateChanged(state); });
    return true;
}
