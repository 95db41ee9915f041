#include "cueplayer.h"

#include <QAudioOutput>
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
    if (!load())
        return;
    player->stop();
    player->play();
}

// Hands the file to the media player; false when there is nothing to play.
bool CuePlayer::load()
{
    // Checked right before the back-end opens the file. QFileInfo follows
    // links, so a link to a pipe is refused as well.
    if (!hasSource() || !QFileInfo(file.toLocalFile()).isFile())
        return false;
    if (!player)
        makePlayer();
    if (player->source() != file)
        player->setSource(file);
    return true;
}

void CuePlayer::makePlayer()
{
    player = new QMediaPlayer(this);
    audioOutput = new QAudioOutput(this);
    audioOutput->setVolume(1.0f);
    player->setAudioOutput(audioOutput);
    connect(player, &QMediaPlayer::playbackStateChanged, this, &CuePlayer::playbackStateChanged);
}
