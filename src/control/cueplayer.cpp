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

void CuePlayer::play()
{
    // Checked right before the back-end opens the file. QFileInfo follows
    // links, so a link to a pipe is refused as well.
    if (!hasSource() || !QFileInfo(file.toLocalFile()).isFile())
        return;
    if (!player)
        makePlayer();
    if (player->source() != file)
        player->setSource(file);
    player->stop();
    player->play();
}

void CuePlayer::makePlayer()
{
    player = new QMediaPlayer(this);
    audioOutput = new QAudioOutput(this);
    audioOutput->setVolume(1.0f);
    player->setAudioOutput(audioOutput);
    connect(player, &QMediaPlayer::playbackStateChanged, this, &CuePlayer::playbackStateChanged);
}
