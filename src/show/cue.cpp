/*
 * Forgets a cue's recorded run, and compares two cues by their planned fields alone.
 */
#include "cue.h"

void Cue::clearRun()
{
    actualStart.reset();
    actualEnd.reset();
}

bool Cue::samePlan(const Cue &other) const
{
    return title == other.title && duration == other.duration && endsAt == other.endsAt &&
           speaker == other.speaker && notes == other.notes && message == other.message &&
           onEnd == other.onEnd;
}
