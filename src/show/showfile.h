#pragma once

#include "runningorder.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The show file: a running order as UTF-8 JSON with a format name and a
// version, written atomically. Reading is all or nothing: a file too large,
// not a regular file, damaged, of a newer version or with one bad cue gives
// an error that says where, and no running order.
class ShowFile
{
public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kVersion = 1;
    static constexpr int kMaxNotesLength = 2000;
    static constexpr int kMaxMessageLength = 500; // as the remote control's messages
    static const QString kFormat;
    static const QString kSuffix;   // "tessarin-show"
    static const QString kMimeType; // "application/x-tessarin-show"

    // What a show file held when it was read or written, to tell later
    // whether someone else has changed it since.
    struct Stamp
    {
        bool exists = false;
        QByteArray digest; // of its bytes; empty when they could not be read
        bool operator==(const Stamp &o) const { return exists == o.exists && digest == o.digest; }
        bool operator!=(const Stamp &o) const { return !(*this == o); }
    };

    struct Result
    {
        std::optional<RunningOrder> order;
        QString error; // empty when the order is there
        Stamp stamp;   // of the bytes read
    };

    static Result read(const QString &path);
    static Result parse(const QByteArray &bytes);
    static QByteArray serialise(const RunningOrder &order);
    // False with the reason when the file could not be written; a file that
    // was there stays as it was. `written` gets the new file's stamp.
    static bool write(const RunningOrder &order, const QString &path, QString *error,
                      Stamp *written = nullptr);
    // The file at `path` as it is now (read within the same bound).
    static Stamp stampOf(const QString &path);
};
