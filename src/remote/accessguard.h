#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>

#include <deque>

// Who may talk to the remote control: two keys, checked in constant time,
// and a brake on guessing them. The control key may do everything; the view
// key may only read. After kMaxFailures wrong keys from one address within
// kWindowMs, wrong keys from that address are refused for kBlockMs without
// being looked at; a right key is always served. Times are passed in
// (milliseconds of a monotonic clock) so the rules can be tested without
// waiting.
class AccessGuard
{
public:
    enum class Power { None, View, Control };

    static constexpr int kMaxFailures = 10;
    static constexpr qint64 kWindowMs = 10'000;
    static constexpr qint64 kBlockMs = 10'000;
    // Addresses remembered at most; the oldest records are dropped first.
    static constexpr int kMaxTracked = 4096;

    void setKey(const QByteArray &key) { accessKey = key; }
    void setViewKey(const QByteArray &key) { viewKey = key; }
    bool hasKey() const { return !accessKey.isEmpty(); }

    // True when `candidate` is the control key. Takes as long for any
    // candidate of the key's length wherever the first wrong character is.
    bool matches(const QByteArray &candidate) const;
    // What `candidate` may do. Both keys are compared whatever it is, so
    // the time taken tells neither which one nor how much of it matched.
    Power powerOf(const QByteArray &candidate) const;

    bool isBlocked(const QHostAddress &peer, qint64 nowMs) const;
    void noteFailure(const QHostAddress &peer, qint64 nowMs);

private:
    struct Record
    {
        std::deque<qint64> failures; // within the window, oldest first
        qint64 blockedUntil = 0;
    };

    void forgetStale(qint64 nowMs);
    static bool same(const QByteArray &key, const QByteArray &candidate);

    QByteArray accessKey;
    QByteArray viewKey;
    QHash<QHostAddress, Record> records;
};
