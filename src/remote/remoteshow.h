#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The running order's cue list as the remote control reports it on request
// (GET /api/show): too long for every state message, which carries only
// the current cue and the show's offset. Times of day are "HH:MM:SS" text,
// empty when unknown; durations and offsets whole seconds.
struct RemoteShow
{
    struct Entry
    {
        QString title;
        int duration = 0; // planned seconds; 0 for a cue with an end time
        QString endsAt;   // the time of day it counts to, or empty
        QString speaker;  // crew only: never on the stage
        QString notes;    // crew only
        QString onEnd;    // "stop" | "next"
        QString plannedStart;
        QString actualStart;
        QString actualEnd;
        bool hasOverUnder = false;
        int overUnder = 0; // seconds: positive over its plan, negative under
    };

    bool loaded = false;
    QString title;
    QString plannedStart;
    int current = -1;
    int revision = 0;
    int planRevision = 0; // as the state's show.planRevision
    QList<Entry> cues;

    QJsonObject toJson() const;
};
