/*
 * Resets a cue's run record, tidies its texts and compares plans.
 */
#include "cue.h"

#include "displaytext.h"

void Cue::clearRun()
{
    actualStart.reset();
    actualEnd.reset();
    leftWith.reset();
}

void Cue::tidyText()
{
    title = DisplayText::oneLine(title).trimmed();
    speaker = DisplayText::oneLine(speaker).trimmed();
    notes = DisplayText::withBreaks(notes);
    message = DisplayText::oneLine(message).trimmed();
}

// A field added to the plan must be compared here too, or a change to it goes unnoticed.
bool Cue::samePlan(const Cue &other) const
{
    return title == other.title && duration == other.duration && endsAt == other.endsAt &&
           speaker == other.speaker && notes == other.notes && message == other.message &&
           onEnd == other.onEnd;
}
