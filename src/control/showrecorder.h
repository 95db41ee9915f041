#pragma once

#include "showstate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Keeps the live show in its state file: on every change, at most once a
// second, and only when the snapshot differs from the one written last.
// finish() marks the show as ended cleanly. A write that fails is told
// once, until one works again.
class ShowRecorder final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMinIntervalMs = 1000;

    ShowRecorder(std::function<ShowState()> snapshot, QObject *parent);

    // Something of the show may have changed.
    void noteChange();
    // Writes a pending change now.
    void flush();
    // The clean end: the state file says the show is over.
    void finish();

signals:
    // The show is not kept: `text` says where and why, for the operator.
    void keepingFailed(const QString &text);

private:
    void write();

    std::function<ShowState()> snapshot;
    QTimer pending;
    QElapsedTimer sinceWrite;
    ShowState written;
    bool hasWritten = false;
    bool finished = false;
    bool failing = false;
};
