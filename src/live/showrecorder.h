#pragma once

#include "showstate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class LiveShow;

// Keeps the live show in its state file: after each operation of the
// operator and each change of cue, coalesced and at most five times a
// second (a storm of remote commands costs no storm of disk flushes), and
// only when the snapshot differs from the one written last. The ticks of a count
// that runs untouched write nothing: the snapshot's count and the time of
// its last tick give the count at any later moment. finish() marks the show
// as ended cleanly.
class ShowRecorder final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMinIntervalMs = 200;

    ShowRecorder(LiveShow *live, QObject *parent);

    // Writes a pending change now.
    void flush();
    // The clean end: the state file says the show is over.
    void finish();
signals:
    // The show is not kept (the path is a folder, a pipe, a link, or the
    // disk is full): `text` says where and why, for the operator. Told once,
    // until a write works again.
    void keepingFailed(const QString &text);

private:
    void noteChange();
    void write();
    void store(const ShowState &state);

    LiveShow *live;
    QTimer pending;
    QElapsedTimer sinceWrite;
    ShowState written;
    bool hasWritten = false;
    bool finished = false;
    bool writeFailed = false;
};
