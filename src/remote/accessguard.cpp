/*
 * Compares keys and counts wrong ones per address. The two halves meet only in the caller:
 * comparing never looks at the records, so a block takes effect only where isBlocked is asked, and
 * a wrong key counts only once noteFailure is called.
 */
#include "accessguard.h"

bool AccessGuard::matches(const QByteArray &candidate) const
{
    return same(accessKey, candidate);
}

AccessGuard::Power AccessGuard::powerOf(const QByteArray &candidate) const
{
    const bool control = same(accessKey, candidate);
    const bool view = same(viewKey, candidate);
    if (control)
        return Power::Control;
    return view ? Power::View : Power::None;
}

bool AccessGuard::same(const QByteArray &key, const QByteArray &candidate)
{
    // An unset key matches nothing; without this, an empty candidate would equal it.
    if (key.isEmpty())
        return false;
    // Walk the key's whole length whatever arrives, so neither the place of
    // the first difference nor the candidate's content shows in the time.
    unsigned difference = candidate.size() == key.size() ? 0U : 1U;
    for (qsizetype i = 0; i < key.size(); ++i) {
        // A short candidate is padded with zeros; the length difference noted above still rejects
        // it when the key itself ends in zeros.
        const char c = i < candidate.size() ? candidate.at(i) : char(0);
        difference |= unsigned(static_cast<unsigned char>(c ^ key.at(i)));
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
    // A failure at 1000 has left the window at 11000. Times must not run backwards, since only the
    // front is examined.
    while (!record.failures.empty() && record.failures.front() <= nowMs - kWindowMs)
        record.failures.pop_front();
    record.failures.push_back(nowMs);
    if (int(record.failures.size()) >= kMaxFailures) {
        record.blockedUntil = nowMs + kBlockMs;
        // Emptied, so ten further failures are needed for another block.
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
