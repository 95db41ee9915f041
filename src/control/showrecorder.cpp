/*
 * Turns bursts of change notices into spaced writes of the show's snapshot. noteChange() only arms
 * a single-shot timer; its timeout, or flush() ahead of it, runs write(), which takes the snapshot
 * at that moment. Once finish() has run, later calls write nothing.
 */
#include "showrecorder.h"

#include <QDateTime>

#include <algorithm>

ShowRecorder::ShowRecorder(std::function<ShowState()> snapshot, QObject *parent)
    : QObject(parent)
    , snapshot(std::move(snapshot))
{
    pending.setSingleShot(true);
    connect(&pending, &QTimer::timeout, this, &ShowRecorder::write);
    noteChange();
}

void ShowRecorder::noteChange()
{
    if (finished || pending.isActive())
        return;
    // Coalesced within the event-loop turn, and spaced a second apart.
    const qint64 wait = hasWritten ? std::max<qint64>(0, kMinIntervalMs - sinceWrite.elapsed()) : 0;
    // 300 ms after a write the wait is 700 ms; after 1500 ms, or before the first write, it is 0.
    pending.start(int(wait));
}

void ShowRecorder::flush()
{
    if (pending.isActive()) {
        pending.stop();
        write();
    }
}

void ShowRecorder::write()
{
    if (finished)
        return;
    ShowState state = snapshot();
    state.finished = false;
    // The time of the count is part of the show only while it runs.
    ShowState compared = state;
    compared.at = 0;
    if (hasWritten && compared == written)
        return;
    QString reason;
    const bool ok = ShowStateFile::write(state, &reason);
    if (!ok && !failing)
        emit keepingFailed(
            QStringLiteral("The show could not be kept in %1: %2. After a crash Tessarin starts "
                           "afresh.")
                .arg(ShowStateFile::path(), reason));
    failing = !ok;
    written = compared;
    hasWritten = true;
    sinceWrite.start();
}

void ShowRecorder::finish()
{
    if (finished)
        return;
    pending.stop();
    ShowState state = snapshot();
    state.finished = true;
    // Written without the comparison in write(): the end mark must reach the file even when
    // nothing else changed.
    ShowStateFile::write(state);
    finished = true;
}
