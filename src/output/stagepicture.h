#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>

#include <array>

// The picture behind the stage: its file decoded once per change, at no
// more than the pixels it must cover, and stretched copies kept for the
// sizes it is drawn at. Decoding a large photo costs far more than a resize
// or a show may take, so the file is read again only when it changes, or
// when the window has outgrown a reduced decode.
class StagePicture
{
public:
    // `target`: the most device pixels the picture may have to fill.
    void load(const QString &path, const QSize &target);
    void clear();

    const QPixmap &picture() const { return shown; }
    bool isNull() const { return shown.isNull(); }
    // The picture stretched to `target`, made once per size: the screen's,
    // and the operator's preview, which draws the window scaled down.
    const QPixmap &stretched(const QSize &target);

private:
    QPixmap decode(const QString &path, const QSize &target);

    QPixmap shown;
    QString imagePath;
    qint64 imageSize = -1;
    QDateTime imageModified;
    bool imageReduced = false;
    std::array<QPixmap, 2> stretchedCopies;
    std::size_t nextStretched = 0;
};
