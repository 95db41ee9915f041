#pragma once

#include <QStringList>

class CueSoundFactory;

// Finds and loads the sound module (the media stack) the first time a cue
// sound is needed, and keeps it loaded. Looked for in the installed modules'
// folder relative to the program, then beside the program.
namespace SoundModule {

// The module's factory, or null when it is not found or does not load; the
// reason is logged once.
CueSoundFactory *factory();

// Folders searched, in order.
QStringList searchPath();
// Replaces the folders searched (tests run from their own folder); the
// next factory() looks again.
void setSearchPath(const QStringList &folders);

} // namespace SoundModule
