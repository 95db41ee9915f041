#include "csvimport.h"

#include "regularfile.h"
#include "runningorder.h"
#include "showtime.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <array>
#include <utility>

namespace {

// CsvImport is not a QObject and has no tr of its own, so the translation context is named here.
QString tr(const char *text)
{
    return QCoreApplication::translate("CsvImport", text);
}

// The values index the column arrays, and the first four are also the positions used when there is
// no header.
enum Column { Title, Duration, EndTime, Notes, Speaker, ColumnCount };

struct Record
{
    int line = 0; // where it starts, from 1
    QStringList cells;
    int unclosedQuote = 0; // the line of a quote that never closes, or 0
};

// A byte-order mark of UTF-16, or NULs in many of the first bytes, which
// neither UTF-8 nor Latin-1 text has.
bool looksLikeUtf16(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return true;
    const QByteArray head = bytes.left(4096);
    return head.size() >= 4 && head.count('\0') * 4 >= head.size();
}

// UTF-8 as spreadsheets save it (with or without a byte-order mark); a file
// that is not UTF-8 is read as Latin-1 rather than refused.
QString decode(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, so it also
    // leads to the Latin-1 reading.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // A mark left in place would stick to the first cell, and a "title" heading there would not be
    // recognised.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

// Counts the candidates outside quotes up to the first unquoted line break. A row
// `Title;Length;"a,b"` gives two semicolons and no comma, so the semicolon wins. A tie goes to the
// earlier candidate, and a row with none of them gets the comma.
QChar separatorOf(const QString &text)
{
    std::array<int, 3> counts{};
    const std::array<QChar, 3> candidates{u',', u';', u'\t'};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            counts[i] += (!quoted && c == candidates[i]) ? 1 : 0;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] > counts[best])
            best = i;
    }
    return candidates[best];
}

// RFC 4180 records, one at a time over the text: quoted cells may hold
// separators, doubled quotes and line breaks; each record keeps the line it
// starts on. One record's cells are held at a time.
class RecordReader
{
public:
    RecordReader(const QString &text, QChar separator)
        : text(text)
        , separator(separator)
    {}

    // The next record into `record`; false at the end of the text.
    bool next(Record *record)
    {
        if (pos >= text.size())
            return false;
        record->line = line;
        record->cells.clear();
        record->unclosedQuote = 0;
        const QChar *data = text.constData();
        const qsizetype size = text.size();
        QString cell;
        bool quoted = false;
        int quoteLine = 0;
        while (pos < size) {
            // Plain characters go into the cell a run at a time.
            const qsizetype from = pos;
            while (pos < size && !endsRun(data[pos], quoted))
                ++pos;
            cell.append(data + from, pos - from);
            if (pos == size)
                break;
            const QChar c = data[pos++];
            if (quoted) {
                if (c == u'"' && pos < size && data[pos] == u'"') {
                    cell += u'"';
                    ++pos;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    ++line; // a line break inside the quotes
                    cell += c;
                }
            } else if (c == u'"') {
                quoted = true;
                quoteLine = line;
            } else if (c == separator) {
                record->cells.append(cell);
                cell.clear();
            } else {
                if (c == u'\r' && pos < size && data[pos] == u'\n')
                    ++pos;
                ++line;
                record->cells.append(cell);
                return true;
            }
        }
        if (quoted)
            record->unclosedQuote = quoteLine;
        record->cells.append(cell);
        return true;
    }

private:
    // Whether `c` ends a run of plain characters: inside quotes the closing
    // quote and a line break (counted), outside them the separators too.
    bool endsRun(QChar c, bool quoted) const
    {
        if (quoted)
            return c == u'"' || c == u'\n';
        return c == u'"' || c == separator || c == u'\n' || c == u'\r';
    }

    const QString &text;
    const QChar separator;
    qsizetype pos = 0;
    int line = 1;
};

int columnNamed(const QString &name)
{
    const QString n = name.trimmed().toLower();
    static const QList<QPair<QStringList, Column>> names{
        {{"title", "name", "cue", "segment", "item"}, Title},
        {{"duration", "length", "time", "mins", "minutes"}, Duration},
        {{"end", "end time", "ends", "ends at", "until", "end at"}, EndTime},
        {{"notes", "note", "comment", "comments"}, Notes},
        {{"speaker", "presenter", "who"}, Speaker},
    };
    for (const auto &[words, column] : names) {
        if (words.contains(n))
            return column;
    }
    return -1;
}

// The column of each field when the first record is a header, else none.
std::optional<std::array<int, ColumnCount>> headerOf(const Record &record)
{
    std::array<int, ColumnCount> columns;
    columns.fill(-1);
    for (int i = 0; i < record.cells.size(); ++i) {
        const int column = columnNamed(record.cells.at(i));
        // When two headings mean the same field, the leftmost keeps it.
        if (column >= 0 && columns[std::size_t(column)] < 0)
            columns[std::size_t(column)] = i;
    }
    // The title is the one heading that makes a header; without it the record is read as data.
    if (columns[Title] < 0)
        return std::nullopt;
    return columns;
}

enum class Fault { None, NoTitle, LongTitle, LongText, NoLength, BothLengths, Duration, EndTime };

// Why a row makes no cue, told only for the rows that are listed: a file of
// bad rows costs no text for the others.
QString reasonFor(Fault fault, const QString &duration, const QString &endTime)
{
    switch (fault) {
    case Fault::None:
        break;
    case Fault::NoTitle:
        return tr("no title");
    case Fault::LongTitle:
        return tr("the title is longer than %1 characters").arg(Cue::kMaxTitleLength);
    case Fault::LongText:
        return tr("the notes or the speaker are too long");
    case Fault::NoLength:
        return tr("neither a duration nor an end time");
    case Fault::BothLengths:
        return tr("both a duration and an end time");
    case Fault::Duration:
        return tr("the duration \"%1\" is not mm:ss, h:mm:ss or minutes").arg(duration.left(20));
    case Fault::EndTime:
        return tr("the end time \"%1\" is not hh:mm").arg(endTime.left(20));
    }
    return QString();
}

// The row's cue; false with the reason, if asked for, when it makes none.
bool cueOf(const Record &record, const std::array<int, ColumnCount> &columns, Cue *cue,
           QString *reason)
{
    const auto cell = [&](Column c) {
        const int i = columns[std::size_t(c)];
        return i >= 0 && i < record.cells.size() ? record.cells.at(i).trimmed() : QString();
    };
    cue->title = cell(Title);
    cue->notes = cell(Notes);
    cue->speaker = cell(Speaker);
    cue->tidyText();
    const QString duration = cell(Duration);
    const QString endTime = cell(EndTime);
    Fault fault = Fault::None;
    if (cue->title.isEmpty()) {
        fault = Fault::NoTitle;
    } else if (cue->title.size() > Cue::kMaxTitleLength) {
        fault = Fault::LongTitle;
    } else if (cue->notes.size() > 2000 || cue->speaker.size() > Cue::kMaxTitleLength) {
        fault = Fault::LongText;
    } else if (duration.isEmpty() == endTime.isEmpty()) {
        fault = duration.isEmpty() ? Fault::NoLength : Fault::BothLengths;
    } else if (!duration.isEmpty()) {
        const std::optional<int> seconds = ShowTime::parseDuration(duration);
        if (!seconds)
            fault = Fault::Duration;
        cue->duration = seconds.value_or(0);
    } else {
        cue->endsAt = ShowTime::parseTimeOfDay(endTime);
        cue->duration = 0;
        if (!cue->endsAt)
            fault = Fault::EndTime;
    }
    if (fault != Fault::None && reason)
        *reason = reasonFor(fault, duration, endTime);
    return fault == Fault::None;
}

// Blank lines and rows of bare separators are passed over by parse instead of being listed as bad.
bool isBlank(const Record &record)
{
    for (const QString &cell : record.cells) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

void addBadRow(CsvImport::Result *result, int line, const QString &reason)
{
    if (result->badRows.size() < CsvImport::kMaxListedRows)
        result->badRows.append(CsvImport::BadRow{line, reason});
    ++result->badRowCount;
}

} // namespace

CsvImport::Result CsvImport::read(const QString &path)
{
    Result result;
    // A named pipe or a device is never opened: it could hold the stage.
    const RegularFile::Read file = RegularFile::read(path, kMaxBytes);
    if (file.status == RegularFile::Read::TooLarge)
        result.error = tr("The file is larger than 4 MiB.");
    else if (!file.ok())
        result.error = tr("The file could not be opened: %1.").arg(file.reason);
    else
        result = parse(file.bytes);
    return result;
}

CsvImport::Result CsvImport::parse(const QByteArray &bytes)
{
    Result result;
    if (bytes.size() > kMaxBytes) {
        result.error = tr("The file is larger than 4 MiB.");
        return result;
    }
    if (looksLikeUtf16(bytes)) {
        result.error = tr("The file is UTF-16 text (or not text at all), not UTF-8 or Latin-1. "
                          "Save it from the spreadsheet as CSV UTF-8.");
        return result;
    }
    const QString text = decode(bytes);
    RecordReader reader(text, separatorOf(text));
    Record record;
    std::array<int, ColumnCount> columns{Title, Duration, EndTime, Notes, -1};
    bool first = true;
    while (reader.next(&record)) {
        if (std::exchange(first, false)) {
            if (const auto header = headerOf(record)) {
                columns = *header;
                continue;
            }
        }
        if (record.unclosedQuote > 0) {
            addBadRow(&result, record.unclosedQuote, tr("a quote opens here and is never closed"));
            break;
        }
        if (isBlank(record))
            continue;
        Cue cue;
        QString reason;
        const bool listed = result.badRows.size() < kMaxListedRows;
        if (cueOf(record, columns, &cue, listed ? &reason : nullptr))
            result.cues.append(cue);
        else
            addBadRow(&result, record.line, reason);
        if (result.cues.size() > RunningOrder::kMaxCues) {
            result = Result{};
            result.error = tr("The file has more than %1 cues.").arg(RunningOrder::kMaxCues);
            return result;
        }
    }
    if (result.cues.isEmpty()) {
        result.error =
            result.badRowCount > 0 ? tr("No row makes a cue.") : tr("The file holds no cues.");
        return result;
    }
    result.ok = true;
    return result;
}
