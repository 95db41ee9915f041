#include "journalfile.h"

#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// However slow the disk, a quit waits no longer than this for the sync.
constexpr auto kSyncWait = std::chrono::seconds(5);

QString errnoText(int error)
{
    return qt_error_string(error);
}

} // namespace

JournalFile::JournalFile(const QString &path)
    : filePath(path)
{}

JournalFile::~JournalFile()
{
    close();
    {
        const std::lock_guard<std::mutex> lock(stateLock);
        stopping = true;
    }
    wake.notify_all();
    if (syncer.joinable())
        syncer.join();
}

bool JournalFile::open(QString *reason)
{
    if (fd >= 0)
        return true;
    const QString problem = RegularFile::problem(filePath, RegularFile::Links::Refuse);
    if (!problem.isEmpty()) {
        *reason = problem;
        return false;
    }
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Non-blocking and without following a link, so that whatever took the
    // file's place after the look above can neither hold nor redirect us.
    const QByteArray name = QFile::encodeName(filePath);
    int opened = -1;
    do {
        opened = ::open(
            name.constData(),
            O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        *reason = errno == ELOOP ? QStringLiteral("the path is a symbolic link") : errnoText(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(opened);
        *reason = QStringLiteral("the path is not a regular file");
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(fdLock);
        fd = opened;
    }
    bytes = st.st_size;
    // A line cut off by a crash ends here, so the next one starts clean.
    char last = '\n';
    if (bytes > 0 && ::pread(fd, &last, 1, bytes - 1) == 1 && last != '\n') {
        if (!writeAll("\n", 1)) {
            *reason = errnoText(errno);
            return false;
        }
    }
    if (!syncer.joinable())
        syncer = std::thread([this] { syncLoop(); });
    return true;
}

bool JournalFile::writeAll(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            bytes += done;
            // What was cut off here must not run into the next line.
            lineCut = done > 0 || lineCut;
            errno = error;
            return false;
        }
        done += n;
    }
    bytes += size;
    return true;
}

bool JournalFile::append(const QByteArray &line, QString *reason)
{
    if (fd < 0) {
        *reason = QStringLiteral("the file is not open");
        return false;
    }
    // One write() for the line and its break: another reader never sees
    // half of it unless the disk is full.
    QByteArray whole;
    whole.reserve(line.size() + 2);
    if (lineCut)
        whole.append('\n');
    whole.append(line);
    whole.append('\n');
    if (!writeAll(whole.constData(), whole.size())) {
        *reason = errnoText(errno);
        return false;
    }
    lineCut = false;
    {
        const std::lock_guard<std::mutex> lock(stateLock);
        ++written;
        dirty = true;
    }
    wake.notify_one();
    return true;
}

void JournalFile::syncLoop()
{
    std::unique_lock<std::mutex> lock(stateLock);
    for (;;) {
        wake.wait(lock, [this] { return dirty || stopping; });
        if (!dirty)
            return; // stopping, and nothing left to sync
        dirty = false;
        const quint64 target = written;
        lock.unlock();
        {
            const std::lock_guard<std::mutex> fdGuard(fdLock);
            if (fd >= 0)
                ::fdatasync(fd);
        }
        lock.lock();
        synced = target;
        done.notify_all();
    }
}

void JournalFile::sync()
{
    std::unique_lock<std::mutex> lock(stateLock);
    done.wait_for(lock, kSyncWait, [this] { return synced >= written; });
}

bool JournalFile::setAside(const QString &asidePath, QString *reason)
{
    sync();
    close();
    // rename() replaces whatever is at the other name, a link included,
    // and never writes through it.
    if (::rename(QFile::encodeName(filePath).constData(),
                 QFile::encodeName(asidePath).constData()) != 0) {
        *reason = errnoText(errno);
        return false;
    }
    return open(reason);
}

void JournalFile::close()
{
    if (fd < 0)
        return;
    sync();
    const std::lock_guard<std::mutex> lock(fdLock);
    ::close(fd);
    fd = -1;
    bytes = 0;
}
