#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// An append-only file of lines that must outlive a crash. Each line is
// written with one write() as it comes, so a program that dies keeps every
// line it finished; the sync to the disk runs on a thread of its own and
// covers every line written before it began, so a power cut loses at most
// the line being written, and a slow disk never holds the GUI thread. Only
// a regular file is opened, never through a symbolic link.
class JournalFile final
{
public:
    explicit JournalFile(const QString &path);
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    QString path() const { return filePath; }
    // Opens (or creates) the file for appending; false with the reason for
    // the operator. A file whose last line was cut off gets its line ended.
    bool open(QString *reason);
    bool isOpen() const { return fd >= 0; }
    qint64 size() const { return bytes; }
    // `line` without its line break; false with the reason (a full disk).
    bool append(const QByteArray &line, QString *reason);
    // Moves the file to `asidePath` (replacing what was there) and starts
    // an empty one at the path.
    bool setAside(const QString &asidePath, QString *reason);
    // Waits until everything written is on the disk.
    void sync();
    void close();

private:
    void syncLoop();
    bool writeAll(const char *data, qint64 size);

    QString filePath;
    int fd = -1;
    qint64 bytes = 0;
    bool lineCut = false; // a write stopped part-way through a line
    // The sync thread's state. `fdLock` is held while the descriptor is
    // synced or replaced; `stateLock` guards the flags, never held for I/O.
    std::mutex fdLock;
    std::mutex stateLock;
    std::condition_variable wake;
    std::condition_variable done;
    bool dirty = false;
    bool stopping = false;
    quint64 written = 0; // lines written, as the sync thread counts them
    quint64 synced = 0;  // lines known on the disk
    std::thread syncer;
};
