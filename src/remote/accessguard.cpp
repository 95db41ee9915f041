#include "accessguard.h"

bool AccessGuard::matches(const QByteArray &candidate) const
{
    if (accessKey.isEmpty())
        return false;
    // Walk the key's whole length whatever arrives, so neither the place of
    // the first difference nor the candidate's content shows in the time.
    unsigned difference = candidate.size() == accessKey.size() ? 0U : 1U;
    for (qsizetype i = 0; i < accessKey.size(); ++i) {
        const char c = i < candidate.size() ? candidate.at(i) : char(0);
        difference |= unsigned(static_cast<unsigned char>(c ^ accessKey.at(i)));
    }
    return difference == 0;
}

bool AccessGuard::isBlocked(const QHostAddress &peer, qint64 nowMs) const
{
    const auto it = records.constFind(peer);
    return it != records.constEnd() && nowMs < it->blockedUntil;
}

void AccessGuard::noteFailure(const QHostAddress &peer, qint64 nowMs)
{
    if (records.size() >= kMaxTracked && !records.contains(peer))
        forgetStale(nowMs);
    if (records.size() >= kMaxTracked && !records.contains(peer))
        return; // a flood from many addresses: each still needs the key
    Record &record = records[peer];
    while (!record.failures.empty() && record.failures.front() <= nowMs - kWindowMs)
        record.failures.pop_front();
    record.failures.push_back(nowMs);
    if (int(record.failures.size()) >= kMaxFailures) {
        record.blockedUntil = nowMs + kBlockMs;
        record.failures.clear();
    }
}

void AccessGuard::forgetStale(qint64 nowMs)
{
    for (auto it = records.begin(); it != records.end();) {
        const bool recent = !it->failures.empty() && it->failures.back() > nowMs - kWindowMs;
        if (!recent && nowMs >= it->blockedUntil)
            it = records.erase(it);
        else
            ++it;
    }
}
