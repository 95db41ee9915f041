#pragma once

#include "cue.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Cues from the operator's spreadsheet, saved as CSV: columns title,
// duration ("mm:ss", "h:mm:ss" or minutes), end time ("hh:mm") and notes,
// in that order, or in any order under a header row that names them. The
// separator is a comma, a semicolon or a tab, whichever the first row uses.
// Rows that do not make a cue are listed with their line number; the good
// ones come through. Too large a file or too many cues is refused whole.
class CsvImport
{
public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    struct BadRow
    {
        int line = 0;
        QString reason;
    };

    struct Result
    {
        bool ok = false;
        QList<Cue> cues;
        QList<BadRow> badRows;
        QString error; // why nothing was imported
    };

    static Result read(const QString &path);
    static Result parse(const QByteArray &bytes);
};
