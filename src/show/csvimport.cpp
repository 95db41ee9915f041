#include "csvimport.h"

#include "runningorder.h"
#include "showtime.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <array>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CsvImport", text);
}

enum Column { Title, Duration, EndTime, Notes, Speaker, ColumnCount };

struct Record
{
    int line = 0; // where it starts, from 1
    QStringList cells;
};

// UTF-8 as spreadsheets save it (with or without a byte-order mark); a file
// that is not UTF-8 is read as Latin-1 rather than refused.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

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

// RFC 4180 records: quoted cells may hold separators, doubled quotes and
// line breaks; each record keeps the line it starts on.
QList<Record> recordsOf(const QString &text, QChar separator)
{
    QList<Record> records;
    Record record{1, {}};
    QString cell;
    bool quoted = false;
    int line = 1;
    const auto endRecord = [&] {
        record.cells.append(cell);
        cell.clear();
        records.append(record);
        record = Record{line, {}};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                line += c == u'\n' ? 1 : 0;
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            record.cells.append(cell);
            cell.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            ++line;
            endRecord();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !record.cells.isEmpty())
        endRecord();
    return records;
}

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
        if (column >= 0 && columns[std::size_t(column)] < 0)
            columns[std::size_t(column)] = i;
    }
    if (columns[Title] < 0)
        return std::nullopt;
    return columns;
}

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
    if (cue->title.isEmpty()) {
        *reason = tr("no title");
    } else if (cue->title.size() > Cue::kMaxTitleLength) {
        *reason = tr("the title is longer than %1 characters").arg(Cue::kMaxTitleLength);
    } else if (cue->notes.size() > 2000 || cue->speaker.size() > Cue::kMaxTitleLength) {
        *reason = tr("the notes or the speaker are too long");
    } else if (duration.isEmpty() == endTime.isEmpty()) {
        *reason = duration.isEmpty() ? tr("neither a duration nor an end time")
                                     : tr("both a duration and an end time");
    } else if (!duration.isEmpty()) {
        const std::optional<int> seconds = ShowTime::parseDuration(duration);
        if (!seconds)
            *reason =
                tr("the duration \"%1\" is not mm:ss, h:mm:ss or minutes").arg(duration.left(20));
        cue->duration = seconds.value_or(0);
    } else {
        cue->endsAt = ShowTime::parseTimeOfDay(endTime);
        cue->duration = 0;
        if (!cue->endsAt)
            *reason = tr("the end time \"%1\" is not hh:mm").arg(endTime.left(20));
    }
    return reason->isEmpty();
}

bool isBlank(const Record &record)
{
    for (const QString &cell : record.cells) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

CsvImport::Result CsvImport::read(const QString &path)
{
    QFile file(path);
    Result result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = tr("The file could not be opened: %1").arg(file.errorString());
        return result;
    }
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        result.error = tr("The file is larger than 4 MiB.");
        return result;
    }
    return parse(bytes);
}

CsvImport::Result CsvImport::parse(const QByteArray &bytes)
{
    Result result;
    if (bytes.size() > kMaxBytes) {
        result.error = tr("The file is larger than 4 MiB.");
        return result;
    }
    const QString text = decode(bytes);
    const QList<Record> records = recordsOf(text, separatorOf(text));
    std::array<int, ColumnCount> columns{Title, Duration, EndTime, Notes, -1};
    qsizetype first = 0;
    if (!records.isEmpty()) {
        if (const auto header = headerOf(records.first())) {
            columns = *header;
            first = 1;
        }
    }
    for (qsizetype i = first; i < records.size(); ++i) {
        const Record &record = records.at(i);
        if (isBlank(record))
            continue;
        Cue cue;
        QString reason;
        if (cueOf(record, columns, &cue, &reason))
            result.cues.append(cue);
        else
            result.badRows.append(BadRow{record.line, reason});
        if (result.cues.size() > RunningOrder::kMaxCues) {
            result.cues.clear();
            result.badRows.clear();
            result.error = tr("The file has more than %1 cues.").arg(RunningOrder::kMaxCues);
            return result;
        }
    }
    if (result.cues.isEmpty() && result.error.isEmpty()) {
        result.error = tr("The file holds no cues.");
        return result;
    }
    result.ok = true;
    return result;
}
