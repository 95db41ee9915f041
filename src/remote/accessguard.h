#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>

#include <deque>

// Who may talk to the remote control: the access key, checked in constant
// time, and a brake on guessing it. After kMaxFailures wrong keys from one
// address within kWindowMs that address is refused for kBlockMs. Times are
// passed in (milliseconds of a monotonic clock) so the rules can be tested
// without waiting.
class AccessGuard
{
public:
    static constexpr int kMaxFailures = 10;
    static constexpr qint64 kWindowMs = 10'000;
    static constexpr qint64 kBlockMs = 10'000;
    // Addresses remembered at most; the oldest records are dropped first.
    static constexpr int kMaxTracked = 4096;

    void setKey(const QByteArray &key) { accessKey = key; }
    bool hasKey() const { return !accessKey.isEmpty(); }

    // True when `candidate` is the key. Takes as long for any candidate of
    // the key's length wherever the first wrong character is.
    bool matches(const QByteArray &candidate) const;

    bool isBlocked(const QHostAddress &peer, qint64 nowMs) const;
    void noteFailure(const QHostAddress &peer, qint64 nowMs);

private:
    struct Record
    {
        std::deque<qint64> failures; // within the window, oldest first
        qint64 blockedUntil = 0;
    };

    void forgetStale(qint64 nowMs);

    QByteArray accessKey;
    QHash<QHostAddress, Record> records;
};
