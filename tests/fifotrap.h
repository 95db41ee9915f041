#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that tells whether anything in the process opened it to
// read. Shown text must never make the program open a path named in it, and
// an open of a pipe waits for a writer for ever: so a thread here looks for
// a reader (the write end opens without waiting only when there is one),
// and when it finds one opens and closes the write end, which hands the
// reader the end of the file at once. The test then fails instead of
// hanging. The thread stops with the trap, or by itself after a minute.
class FifoTrap
{
public:
    FifoTrap()
        : fifo(dir.filePath(QStringLiteral("trap")))
    {
        made = ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
        if (made)
            watcher = std::thread([this] { watch(); });
    }

    ~FifoTrap()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
    }

    FifoTrap(const FifoTrap &) = delete;
    FifoTrap &operator=(const FifoTrap &) = delete;

    bool isMade() const { return made; }
    QString path() const { return fifo; }
    bool wasOpened() const { return opened; }

private:
    void watch()
    {
        const QByteArray name = QFile::encodeName(fifo);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!stop && std::chrono::steady_clock::now() < until) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QTemporaryDir dir;
    QString fifo;
    bool made = false;
    std::atomic<bool> opened{false};
    std::atomic<bool> stop{false};
    std::thread watcher;
};
