#pragma once

#include "cue.h"

#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// A show as a list of cues: its title, an optional planned start (a time of
// day), the cues in order and which one is current. A plain value: the
// controller (ShowController) moves through it and records what happens.
struct RunningOrder
{
    static constexpr int kMaxCues = 1000;

    QString title;
    std::optional<QTime> plannedStart;
    QList<Cue> cues;
    int current = -1; // -1 only while there are no cues
    // When the timer first started on any cue, in local seconds. The plan's
    // day is read from it: a cue run afresh later never moves the show to
    // another day.
    std::optional<qint64> begun;

    bool isEmpty() const { return cues.isEmpty(); }
    int count() const { return int(cues.size()); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }
    const Cue *currentCue() const { return isValidIndex(current) ? &cues.at(current) : nullptr; }
    // Keeps `current` on a cue after the list has changed.
    void clampCurrent();
    // The show's title and every cue's texts as they are shown.
    void tidyText();
};
