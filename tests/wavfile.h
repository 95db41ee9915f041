/*
 * Builds a WAV file in memory, a 44-byte header and a 440 Hz sine tone, and reports success only
 * if every byte was written.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>

namespace TestSupport {

// Writes a short mono 16-bit PCM tone, a valid WAV file for the sound cue.
inline bool writeWav(const QString &path, int milliseconds = 200)
{
    const int rate = 8000;
    // The default 200 ms give 1600 samples, or 3200 bytes.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray wav;
    // The RIFF size leaves out its own field and the tag before it: 44 - 8 = 36 header bytes, plus
    // the samples.
    wav += QByteArray("RIFF") + le32(36 + pcm.size()) + QByteArray("WAVE");
    wav += QByteArray("fmt ") + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) +
           le16(2) + le16(16);
    wav += QByteArray("data") + le32(pcm.size()) + pcm;

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

} // namespace TestSupport
