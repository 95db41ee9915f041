#include "fontwarmup.h"

#include <fontconfig/fontconfig.h>

FontWarmup::FontWarmup()
    : loader([] {
        // Fontconfig keeps what it loads as its process-wide configuration;
        // Qt's own FcInit() later finds it there.
        FcInit();
    })
{}

FontWarmup::~FontWarmup()
{
    wait();
}

void FontWarmup::wait()
{
    if (loader.joinable())
        loader.join();
}
