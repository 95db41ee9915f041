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
// ones come through. Too large a file, one that is not UTF-8 or Latin-1
// text, or too many cues is refused whole. Read in one pass: what it keeps
// is the cues and the first few bad rows, whatever the file holds.
class CsvImport
{
public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // Bad rows kept with their reasons; the rest are only counted.
    static constexpr int kMaxListedRows = 15;

    struct BadRow
    {
        int line = 0;
        QString reason;
    };

    struct Result
    {
        bool ok = false;
        QList<Cue> cues;
        QList<BadRow> badRows; // the first kMaxListedRows
        int badRowCount = 0;   // all of them
        QString error;         // why nothing was imported; badRows may say more
    };

    static Result read(const QString &path);
    static Result parse(const QByteArray &bytes);
};
