#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The show as it was planned and as it ran, per cue and in total: what the
// report after the show (CSV, PDF, print, GET /api/report) says. A plain
// value; moments are local seconds (ShowTime), spans whole seconds.
struct ShowReport
{
    enum class Status {
        NotRun,      // after the last cue that ran: never reached
        Skipped,     // never ran while a cue after it did
        Running,     // the current cue, its timer running
        Stopped,     // the current cue, its timer stopped: ended there for now
        Interrupted, // running when the program ended without a clean quit
        Done,        // the show moved on from it
    };

    struct Row
    {
        int number = 0; // from 1
        QString title;
        std::optional<QTime> endsAt; // a cue that counts to a time of day
        std::optional<qint64> plannedStart;
        std::optional<qint64> actualStart;
        std::optional<qint64> actualEnd;
        std::optional<int> plannedDuration;
        std::optional<int> actualDuration;
        std::optional<int> overUnder; // positive: over its plan
        Status status = Status::NotRun;
        QStringList messages; // the stage messages shown while it was current
    };

    // Whether there was a running order at all.
    bool hasShow = false;
    QString title;
    QDate date;
    std::optional<qint64> plannedStart;
    std::optional<qint64> actualStart;
    std::optional<qint64> plannedEnd;
    std::optional<qint64> actualEnd; // none while a cue still runs
    std::optional<int> overUnder;    // actual end against planned end
    // False when the journal stopped at its size limit before the show ended.
    bool complete = true;
    QList<Row> rows;

    static QString statusName(Status status);
    // The sum of what is known: planned and actual durations of all rows.
    std::optional<int> plannedTotal() const;
    std::optional<int> actualTotal() const;

    QJsonObject toJson() const;
    // One header row, one row per cue, then a "Total" row; RFC 4180 quoting.
    QByteArray toCsv() const;
    // "Conference day 1 – 2026-05-04", for file names and page titles.
    QString heading() const;
};
