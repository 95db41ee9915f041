#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Keeps `threads` cores busy with a spinning loop until destroyed.
class CpuLoad final
{
public:
    explicit CpuLoad(int threads);
    ~CpuLoad();
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

    int size() const { return int(workers.size()); }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
};
