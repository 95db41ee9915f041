#pragma once

#include <QAbstractTableModel>

class ShowController;

// The running order as a table for the Running Order window: number, title,
// duration or end time, planned start, expected start, actual start (or
// "skipped") and over/under. Title and length are edited in place; rows move
// by drag (a move, never a copy: the model has no removeRows for the view
// to call).
class CueTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Number,
        Title,
        Length,
        PlannedStart,
        ExpectedStart,
        ActualStart,
        OverUnder,
        ColumnCount
    };
    // True on every cell of the current cue's row.
    static constexpr int CurrentRole = Qt::UserRole + 1;

    explicit CueTableModel(ShowController *show, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // What moves with the clock: the current cue's over/under and the
    // expected starts from the current cue on.
    void refreshCurrentRow();
    // A cue before the current one that never started: the show passed it.
    bool isSkipped(int row) const;

    // "10:00", "1:05:00", "until 14:30"; and back, or nothing for bad text.
    static QString lengthText(int duration, bool hasEnd, const QTime &end);
    static bool parseLength(const QString &text, int *duration, std::optional<QTime> *end);

private:
    void onShowChanged();
    QVariant expectedStart(int row) const;

    ShowController *show;
    int rows = 0;
    mutable int plannedStartCache = -1; // revision the planned starts below belong to
    mutable QList<qint64> plannedStarts;
    // The expected starts and the moment and time left they were reckoned for.
    struct Expected
    {
        int revision = -1;
        qint64 now = 0;
        int left = 0;
        QList<std::optional<qint64>> starts;
    };
    mutable Expected expected;
};
