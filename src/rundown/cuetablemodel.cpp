/*
 * Presents the show controller's running order as table cells and turns edits and row drags into
 * calls on the controller. Cells are read from the order at each request; the model itself keeps
 * only the row count and two lists of reckoned start times. Edits and drops do not touch the
 * model's own state: the controller's changed signal leads to onShowChanged, which tells the views
 * what to read again. The clock moves some cells without such a signal, and refreshCurrentRow
 * announces those.
 */
#include "cuetablemodel.h"

#include "displaytext.h"
#include "showcontroller.h"
#include "showschedule.h"
#include "showtime.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QMimeData>

namespace {

// The drag carries a row number as decimal text under a type of its own, so dropMimeData can turn
// away anything else that is dropped.
const QString kRowMime = QStringLiteral("application/x-tessarin-cue-row");

QString overUnderText(const std::optional<int> &seconds)
{
    if (!seconds)
        return QString();
    if (*seconds == 0)
        return QStringLiteral("on time");
    return ShowTime::spanText(*seconds);
}

} // namespace

CueTableModel::CueTableModel(ShowController *show, QObject *parent)
    : QAbstractTableModel(parent)
    , show(show)
    , rows(show->order().count())
{
    connect(show, &ShowController::changed, this, &CueTableModel::onShowChanged);
}

// The row count may change only between the two reset calls, or a view would hold indexes that no
// longer match it. With an equal count, as after a move, every cell is announced instead, which
// lets the view keep its selection and scroll position.
void CueTableModel::onShowChanged()
{
    const int count = show->order().count();
    if (count != rows) {
        beginResetModel();
        rows = count;
        endResetModel();
        return;
    }
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

void CueTableModel::refreshCurrentRow()
{
    const int current = show->order().current;
    // Also covers a current row beyond the count last announced to the views.
    if (current < 0 || current >= rows)
        return;
    emit dataChanged(index(current, OverUnder), index(current, OverUnder));
    emit dataChanged(index(current, ExpectedStart), index(rows - 1, ExpectedStart));
}

bool CueTableModel::isSkipped(int row) const
{
    const RunningOrder &order = show->order();
    // With current at -1 no row lies before it, so nothing counts as skipped.
    return order.isValidIndex(row) && row < order.current && !order.cues.at(row).started();
}

// Reckoned once for all the rows the view asks about at one moment.
QVariant CueTableModel::expectedStart(int row) const
{
    const qint64 now = show->now();
    const int left = show->currentLeft();
    // All three must match: time passing shifts the starts even while the order's revision stays
    // the same.
    if (expected.revision != show->revision() || expected.now != now || expected.left != left) {
        expected.starts = ShowSchedule::expectedStarts(show->order(), now, left);
        expected.revision = show->revision();
        expected.now = now;
        expected.left = left;
    }
    // A row beyond the list yields an empty optional here, and so an empty cell.
    const std::optional<qint64> start = expected.starts.value(row);
    return start ? ShowTime::clockText(*start) : QString();
}

int CueTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows;
}

int CueTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CueTableModel::lengthText(int duration, bool hasEnd, const QTime &end)
{
    return hasEnd ? QStringLiteral("until %1").arg(ShowTime::timeOfDayText(end))
                  : ShowTime::durationText(duration);
}

// Accepts "until 14:30" or "@14:30" as an end time and anything else as a duration. Success sets
// one of the two and clears the other. A bad end time also returns false, but by then both outputs
// have been overwritten, so a caller must drop them.
bool CueTableModel::parseLength(const QString &text, int *duration, std::optional<QTime> *end)
{
    QString t = text.trimmed();
    const bool until =
        t.startsWith(QLatin1String("until"), Qt::CaseInsensitive) || t.startsWith(u'@');
    if (until) {
        t = t.mid(t.startsWith(u'@') ? 1 : 5);
        *end = ShowTime::parseTimeOfDay(t);
        *duration = 0;
        return end->has_value();
    }
    const std::optional<int> seconds = ShowTime::parseDuration(t);
    if (!seconds)
        return false;
    *duration = *seconds;
    end->reset();
    return true;
}

QVariant CueTableModel::data(const QModelIndex &index, int role) const
{
    const RunningOrder &order = show->order();
    // The order can already be shorter than the row count the view knows, until the changed signal
    // has been handled.
    if (!index.isValid() || !order.isValidIndex(index.row()))
        return QVariant();
    const int row = index.row();
    const Cue &cue = order.cues.at(row);
    const bool isCurrent = row == order.current;
    if (role == CurrentRole)
        return isCurrent;
    if (role == Qt::BackgroundRole)
        return isCurrent ? QBrush(QColor(0x1f, 0x7a, 0x3f)) : QVariant();
    // Bold marks the current row and italic a skipped one; a skipped row lies before the current
    // one, so the two never meet.
    if (role == Qt::FontRole && (isCurrent || isSkipped(row))) {
        QFont font;
        font.setBold(isCurrent);
        font.setItalic(!isCurrent);
        return font;
    }
    if (role == Qt::ForegroundRole && isSkipped(row))
        return QBrush(QColor(0x88, 0x88, 0x88));
    // Tool tips guess rich text; notes are plain text, line breaks and all.
    if (role == Qt::ToolTipRole && !cue.notes.isEmpty())
        return DisplayText::asRichText(cue.notes);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case Number:
        // The arrow is for display only: row 2 shows "▶ 3" when current, while the edit role gives
        // the plain number 3.
        return isCurrent && role == Qt::DisplayRole ? QStringLiteral("\u25B6 %1").arg(row + 1)
                                                    : QVariant(row + 1);
    case Title:
        return cue.title;
    case Length:
        // The edit role gets this text too, so an editor opens with a form that parseLength is
        // meant to read back.
        return lengthText(cue.duration, cue.hasEndTime(), cue.endsAt.value_or(QTime()));
    case PlannedStart: {
        // The plan covers the whole order, so it is fetched once for each revision rather than for
        // each cell. Without a plan the list is empty and the column stays blank.
        if (plannedStartCache != show->revision()) {
            const auto plan = show->plan();
            plannedStarts = plan ? plan->starts : QList<qint64>();
            plannedStartCache = show->revision();
        }
        return row < plannedStarts.size() ? ShowTime::clockText(plannedStarts.at(row)) : QString();
    }
    case ExpectedStart:
        return expectedStart(row);
    case ActualStart:
        if (isSkipped(row))
            return tr("skipped");
        return cue.started() ? ShowTime::clockText(*cue.actualStart) : QString();
    case OverUnder:
        return overUnderText(show->overUnder(row));
    default:
        return QVariant();
    }
}

QVariant CueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case Number:
        return QStringLiteral("#");
    case Title:
        return tr("Title");
    case Length:
        return tr("Duration / ends");
    case PlannedStart:
        return tr("Planned");
    case ExpectedStart:
        return tr("Expected");
    case ActualStart:
        return tr("Started");
    case OverUnder:
        return tr("Over/under");
    default:
        return QVariant();
    }
}

Qt::ItemFlags CueTableModel::flags(const QModelIndex &index) const
{
    // Set for the invalid index as well: a drop between rows has no cell under it, and the view
    // then asks for the flags of the root.
    Qt::ItemFlags f = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
    if (!index.isValid())
        return f;
    f |= Qt::ItemIsDragEnabled;
    if (index.column() == Title || index.column() == Length)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CueTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !show->order().isValidIndex(index.row()))
        return false;
    // Changes go into a copy, so a rejected title or length leaves the show untouched, whatever
    // parseLength has written by then.
    Cue cue = show->order().cues.at(index.row());
    if (index.column() == Title) {
        const QString title = value.toString().trimmed();
        if (title.isEmpty())
            return false;
        cue.title = title;
    } else if (index.column() != Length ||
               !parseLength(value.toString(), &cue.duration, &cue.endsAt)) {
        return false;
    }
    show->setCue(index.row(), cue);
    return true;
}

Qt::DropActions CueTableModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList CueTableModel::mimeTypes() const
{
    return {kRowMime};
}

QMimeData *CueTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData; // the drag takes it
    // A selected row can arrive as one index per column, all with the same row, so the first is
    // enough. Only one cue moves per drag.
    data->setData(kRowMime, QByteArray::number(indexes.first().row()));
    return data;
}

bool CueTableModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                 const QModelIndex &parent)
{
    if (!data || !data->hasFormat(kRowMime))
        return false;
    bool ok = false;
    const int from = data->data(kRowMime).toInt(&ok);
    // The show may have changed during the drag, so the row is checked against the order as it is
    // now.
    if (!ok || !show->order().isValidIndex(from))
        return false;
    // Dropped on a row: take its place; between rows: go there.
    int to = parent.isValid() ? parent.row() : (row < 0 ? rows : row);
    // A gap is counted with the dragged row still in place, and taking that row out moves later
    // gaps up by one. Row 1 dropped in the gap before row 4 goes to 3; row 3 dropped before row 1
    // goes to 1 unchanged.
    if (!parent.isValid() && to > from)
        --to;
    // Since from is valid there is at least one cue, which keeps the upper bound from falling
    // below 0.
    to = std::clamp(to, 0, rows - 1);
    show->moveCue(from, to);
    return true;
}
