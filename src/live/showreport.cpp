/*
 * Renders a filled-in show report as JSON and as CSV, and derives the totals both of them print.
 * Each output has its own small helpers for missing values: JSON keeps the key with a null, CSV
 * leaves the cell empty. Both take status words from statusName() and totals from plannedTotal()
 * and actualTotal(), so the two formats agree. Nothing here changes the report, so the calls can
 * come in any order.
 */
#include "showreport.h"

#include "showtime.h"

#include <QJsonArray>

namespace {

// An unset moment becomes an explicit null, so a reader finds the key whether or not the value is
// known.
QJsonValue timeOrNull(const std::optional<qint64> &moment)
{
    return moment ? QJsonValue(ShowTime::clockText(*moment)) : QJsonValue(QJsonValue::Null);
}

QJsonValue secondsOrNull(const std::optional<int> &seconds)
{
    return seconds ? QJsonValue(*seconds) : QJsonValue(QJsonValue::Null);
}

QJsonObject rowJson(const ShowReport::Row &row)
{
    // "skipped" repeats what "status" already says, as a plain boolean.
    return QJsonObject{
        {QStringLiteral("number"), row.number},
        {QStringLiteral("title"), row.title},
        {QStringLiteral("endsAt"), row.endsAt ? QJsonValue(ShowTime::timeOfDayText(*row.endsAt))
                                              : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("plannedStart"), timeOrNull(row.plannedStart)},
        {QStringLiteral("actualStart"), timeOrNull(row.actualStart)},
        {QStringLiteral("actualEnd"), timeOrNull(row.actualEnd)},
        {QStringLiteral("plannedDuration"), secondsOrNull(row.plannedDuration)},
        {QStringLiteral("actualDuration"), secondsOrNull(row.actualDuration)},
        {QStringLiteral("overUnder"), secondsOrNull(row.overUnder)},
        {QStringLiteral("status"), ShowReport::statusName(row.status)},
        {QStringLiteral("skipped"), row.status == ShowReport::Status::Skipped},
        {QStringLiteral("messages"), QJsonArray::fromStringList(row.messages)},
    };
}

// A spreadsheet takes a cell that starts with one of these for a formula:
// text from a show file must stay text.
QString inert(const QString &text)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // Only the first character decides: "-5 minutes" becomes "'-5 minutes", while "Part 1-2" stays
    // as it is. The empty check comes first because front() needs a character.
    if (!text.isEmpty() && kFormulaStarts.contains(text.front()))
        return u'\'' + text;
    return text;
}

// Quotes a cell only when it holds a comma, a quote or a line break: Say "hi" becomes "Say
// ""hi""", and plain text passes through unchanged.
QString csvCell(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvTime(const std::optional<qint64> &moment)
{
    return moment ? ShowTime::clockText(*moment) : QString();
}

QString csvSeconds(const std::optional<int> &seconds)
{
    return seconds ? QString::number(*seconds) : QString();
}

QString csvLine(const QStringList &cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString &cell : cells)
        out << csvCell(cell);
    return out.join(u',') + QStringLiteral("\r\n");
}

// Unknown as soon as either end is unknown. The result is negative when `to` lies before `from`.
std::optional<int> spanBetween(const std::optional<qint64> &from, const std::optional<qint64> &to)
{
    if (!from || !to)
        return std::nullopt;
    return int(*to - *from);
}

} // namespace

QString ShowReport::statusName(Status status)
{
    switch (status) {
    case Status::NotRun:
        return QStringLiteral("not run");
    case Status::Skipped:
        return QStringLiteral("skipped");
    case Status::Running:
        return QStringLiteral("running");
    case Status::Stopped:
        return QStringLiteral("stopped");
    case Status::Interrupted:
        return QStringLiteral("interrupted");
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case Status::Done:
        break;
    }
    return QStringLiteral("done");
}

// The span from planned start to planned end wins when both are known. Otherwise the rows are
// added up: 300 and 600 give 900, but 300 and an unset duration give no total, since a partial sum
// would pass for the whole.
std::optional<int> ShowReport::plannedTotal() const
{
    if (const auto span = spanBetween(plannedStart, plannedEnd))
        return span;
    int sum = 0;
    for (const Row &row : rows) {
        if (!row.plannedDuration)
            return std::nullopt;
        sum += *row.plannedDuration;
    }
    // Without rows the sum is 0, which would read as a real planned length, so the total is
    // unknown instead.
    return rows.isEmpty() ? std::nullopt : std::optional<int>(sum);
}

// Taken from the show's own start and end, not added up from the rows, so time between cues is
// included. There is no value until both moments are set.
std::optional<int> ShowReport::actualTotal() const
{
    return spanBetween(actualStart, actualEnd);
}

QString ShowReport::heading() const
{
    const QString name = title.isEmpty() ? QStringLiteral("Show") : title;
    // Both values go into one arg() call, so a "%2" inside the title is not taken for a
    // placeholder.
    return date.isValid() ? QStringLiteral("%1 \u2013 %2").arg(name, date.toString(Qt::ISODate))
                          : name;
}

QJsonObject ShowReport::toJson() const
{
    QJsonArray list;
    // Rows keep their order from the report; an empty report gives an empty array, not null.
    for (const Row &row : rows)
        list.append(rowJson(row));
    return QJsonObject{
        {QStringLiteral("show"), hasShow},
        {QStringLiteral("title"), title},
        {QStringLiteral("date"),
         date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("plannedStart"), timeOrNull(plannedStart)},
        {QStringLiteral("actualStart"), timeOrNull(actualStart)},
        {QStringLiteral("plannedEnd"), timeOrNull(plannedEnd)},
        {QStringLiteral("actualEnd"), timeOrNull(actualEnd)},
        {QStringLiteral("plannedDuration"), secondsOrNull(plannedTotal())},
        {QStringLiteral("actualDuration"), secondsOrNull(actualTotal())},
        {QStringLiteral("overUnder"), secondsOrNull(overUnder)},
        {QStringLiteral("complete"), complete},
        {QStringLiteral("cues"), list},
    };
}

QByteArray ShowReport::toCsv() const
{
    QString text = csvLine({QStringLiteral("Cue"), QStringLiteral("Title"),
                            QStringLiteral("Planned start"), QStringLiteral("Actual start"),
                            QStringLiteral("Actual end"), QStringLiteral("Planned duration (s)"),
                            QStringLiteral("Actual duration (s)"), QStringLiteral("Over/under (s)"),
                            QStringLiteral("Status"), QStringLiteral("Messages")});
    for (const Row &row : rows) {
        // The cells must stay in the order of the header row above. Only the title and the
        // messages pass through inert(): an over/under of -30 starts with a minus too, but has to
        // remain a number.
        text += csvLine({QString::number(row.number), inert(row.title), csvTime(row.plannedStart),
                         csvTime(row.actualStart), csvTime(row.actualEnd),
                         csvSeconds(row.plannedDuration), csvSeconds(row.actualDuration),
                         csvSeconds(row.overUnder), statusName(row.status),
                         inert(row.messages.join(QStringLiteral(" | ")))});
    }
    if (hasShow) {
        // Ten cells like the other rows, the last one empty because messages belong to cues. The
        // end is tested before the start, as a finished show has both: "done" with an end,
        // "running" with only a start, "not run" with neither.
        text += csvLine({QStringLiteral("Total"), inert(title), csvTime(plannedStart),
                         csvTime(actualStart), csvTime(actualEnd), csvSeconds(plannedTotal()),
                         csvSeconds(actualTotal()), csvSeconds(overUnder),
                         actualEnd     ? QStringLiteral("done")
                         : actualStart ? QStringLiteral("running")
                                       : QStringLiteral("not run"),
                         QString()});
    }
    return text.toUtf8();
}
