#pragma once

#include <QByteArray>
#include <QString>

// Files from outside the program, read and written with care. Only a
// regular file is ever opened: opening a named pipe waits for a writer that
// may never come, and a device may never end. Reads stop at a bound, so a
// huge file costs no more than the bound. The store, the show's state file,
// show files and spreadsheets all go through here.
namespace RegularFile {

enum class Links {
    Follow, // a symbolic link to a regular file reads as that file
    Refuse, // a symbolic link at the path is not used at all
};

// Why what sits at `path` is not a regular file, for the operator (as in
// "… : the path is a folder, not a file"); empty when it is one or when
// nothing is there.
QString problem(const QString &path, Links links = Links::Follow);

struct Read
{
    enum Status { Ok, Missing, NotRegular, TooLarge, Failed };
    Status status = Failed;
    QByteArray bytes;
    QString reason;        // for the operator; empty when Ok
    qint64 modifiedMs = 0; // the file's last change, in ms since the epoch
    bool ok() const { return status == Ok; }
};

// The whole file when it is a regular file of at most `maxBytes`. Looked at
// before it is opened, and opened so that whatever took its place meanwhile
// cannot block; the memory it takes follows the file's size, not the bound.
Read read(const QString &path, qint64 maxBytes, Links links = Links::Follow);

// Puts `bytes` at `path` through a new file in the same folder renamed over
// the old one: the old file stays whole until the new one is complete, and
// a symbolic link at the path is refused, never followed (a link's target
// is neither created nor overwritten). False with the reason otherwise.
bool replace(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

} // namespace RegularFile
