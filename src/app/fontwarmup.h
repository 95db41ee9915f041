#pragma once

#include <thread>

// Loads fontconfig's configuration and font list on a second core while Qt
// starts. The first text the windows measure needs them, and reading them
// (about 7 ms: the configuration files and the cache of every installed
// font) would otherwise wait until then. The rest of font loading belongs
// to Qt's GUI thread and stays there.
class FontWarmup
{
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup &) = delete;
    FontWarmup &operator=(const FontWarmup &) = delete;

    // Returns once fontconfig is ready. Called before the first text is
    // measured, so that Qt does not start a second load of its own.
    void wait();

private:
    std::thread loader;
};
