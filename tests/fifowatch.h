#pragma once

// A named pipe that tells whether anyone opened it for reading. A reader's
// open() of a pipe waits for a writer: code that opens one would hang the
// test. The watch plays that writer: it looks every few milliseconds for a
// reader (a non-blocking open for writing succeeds only when one is there),
// notes it and lets the reader go with an empty read. So a test that would
// open the pipe fails instead of hanging.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoWatch
{
public:
    explicit FifoWatch(const QString &path)
        : name(QFile::encodeName(path))
    {
        made = ::mkfifo(name.constData(), 0600) == 0;
        if (made)
            watcher = std::thread([this] { watch(); });
    }

    ~FifoWatch()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
    }

    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    bool isMade() const { return made; }
    bool wasOpened() const { return opened; }

private:
    void watch()
    {
        // Bounded: a test runs far shorter than this.
        for (int i = 0; i < kMaxLooks && !stop; ++i) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
        }
    }

    static constexpr int kLookMs = 5;
    static constexpr int kMaxLooks = 120000 / kLookMs;

    QByteArray name;
    bool made = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> opened{false};
    std::thread watcher;
};
