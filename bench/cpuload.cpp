/*
 * Starts threads that spin until the destructor raises a shared flag and joins them.
 */
#include "cpuload.h"

CpuLoad::CpuLoad(int threads)
{
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([this] {
            // Volatile keeps the counting from being optimised away.
            volatile unsigned long sink = 0;
            while (!stop.load(std::memory_order_relaxed))
                sink = sink + 1;
        });
    }
}

CpuLoad::~CpuLoad()
{
    stop = true;
    for (std::thread &worker : workers)
        worker.join();
}
