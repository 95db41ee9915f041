#pragma once

namespace PlatformSetup {

// Qt 6.4 ships an FFmpeg media backend that crashes on machines without an
// audio device; on Linux, pin the GStreamer one unless the user chose a
// backend. Must run before the application object exists.
void selectMediaBackend();

// The program's names and desktop entry, right after the application object
// exists. The window icon is AppIcon's, set before the first window shows.
void identifyApplication();

} // namespace PlatformSetup
