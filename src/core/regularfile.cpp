/*
 * Reads and replaces files by path, turning away what is not a regular file. A read checks the
 * path by name, opens it, then repeats the checks on the open descriptor, since the path may lead
 * elsewhere by then; readUpTo() bounds the bytes whatever size was reported. A replacement is
 * written to a temporary file, forced to disk and only then renamed into place, and that order
 * must stay.
 */
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kFolder[] = "the path is a folder, not a file";
const char kLink[] = "the path is a symbolic link";
const char kOther[] = "the path is not a regular file";

// Uses a larger unit only where it divides evenly, so the bound is never rounded: 262144 is "256
// KiB", 1536 stays "1536 bytes".
QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

RegularFile::Read failure(RegularFile::Read::Status status, const QString &reason)
{
    RegularFile::Read read;
    read.status = status;
    read.reason = reason;
    return read;
}

RegularFile::Read tooLarge(qint64 maxBytes)
{
    return failure(RegularFile::Read::TooLarge,
                   QStringLiteral("the file is larger than %1").arg(sizeText(maxBytes)));
}

// Non-blocking, so that a pipe swapped in after the look cannot hold the
// caller; fstat() then says what was really opened.
int openForReading(const QString &path, RegularFile::Links links)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (links == RegularFile::Links::Refuse)
        flags |= O_NOFOLLOW;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads what is there, at most `limit` bytes, into a buffer that starts at
// the size the file had and grows only if the file grows meanwhile.
bool readUpTo(QFile &file, qint64 expected, qint64 limit, QByteArray *bytes)
{
    // One byte more than expected leaves room for the read that finds the end: a 100-byte file
    // gets 101 bytes, and the second read returns 0 without the buffer growing.
    bytes->resize(qsizetype(std::clamp<qint64>(expected + 1, 1, limit)));
    qint64 got = 0;
    for (;;) {
        if (got == bytes->size()) {
            if (got >= limit)
                break;
            bytes->resize(qsizetype(std::min<qint64>(limit, got * 2)));
        }
        const qint64 n = file.read(bytes->data() + got, bytes->size() - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    bytes->truncate(qsizetype(got));
    return true;
}

} // namespace

QString RegularFile::problem(const QString &path, Links links)
{
    const QFileInfo info(path);
    if (links == Links::Refuse && info.isSymLink())
        return QLatin1String(kLink);
    // Nothing at the path is no problem, which lets replace() create a new file.
    if (!info.exists() || info.isFile())
        return QString();
    if (info.isDir())
        return QLatin1String(kFolder);
    return QLatin1String(kOther);
}

RegularFile::Read RegularFile::read(const QString &path, qint64 maxBytes, Links links)
{
    const QFileInfo info(path);
    if (links == Links::Refuse && info.isSymLink())
        return failure(Read::NotRegular, QLatin1String(kLink));
    if (!info.exists())
        return failure(Read::Missing, QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return failure(Read::NotRegular, problem(path, links));
    if (info.size() > maxBytes)
        return tooLarge(maxBytes);

    const int fd = openForReading(path, links);
    if (fd < 0)
        return failure(Read::Failed, qt_error_string(errno));
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it on every return below; until
    // then it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(Read::Failed, file.errorString());
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return failure(Read::Failed, qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return failure(Read::NotRegular,
                       S_ISDIR(st.st_mode) ? QLatin1String(kFolder) : QLatin1String(kOther));
    if (st.st_size > maxBytes)
        return tooLarge(maxBytes);

    Read read;
    // Asks for one byte past the bound to tell a file exactly at it from one that grew beyond it
    // after fstat().
    if (!readUpTo(file, st.st_size, maxBytes + 1, &read.bytes))
        return failure(Read::Failed, file.errorString());
    if (read.bytes.size() > maxBytes)
        return tooLarge(maxBytes);
    read.status = Read::Ok;
    // Whole milliseconds: 12 s and 345678901 ns give 12345.
    read.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return read;
}

bool RegularFile::replace(const QString &path, const QByteArray &bytes, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString there = problem(path, Links::Refuse);
    if (!there.isEmpty())
        return fail(there);
    // Made beside the target because rename() cannot cross file systems. On a failed return its
    // destructor removes it.
    QTemporaryFile next(path + QStringLiteral(".XXXXXX"));
    if (!next.open())
        return fail(next.errorString());
    if (next.write(bytes) != bytes.size() || !next.flush())
        return fail(next.errorString());
    // Without this a crash after the rename could leave the path naming a file whose data never
    // reached the disk.
    if (::fdatasync(next.handle()) != 0)
        return fail(qt_error_string(errno));
    // rename() replaces whatever is at the path, a link included, and never
    // writes through it.
    if (::rename(QFile::encodeName(next.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0)
        return fail(qt_error_string(errno));
    next.setAutoRemove(false);
    return true;
}
