/*
 * Turns change signals from the live show into spaced-out writes of its snapshot. A change goes
 * through noteChange(), which arms one single-shot timer; its timeout, or flush(), runs write(),
 * which skips a snapshot equal to the last one and hands others to store(). finish() bypasses the
 * timer and the comparison, and after it nothing more is written.
 */
#include "showrecorder.h"

#include "liveshow.h"

#include <algorithm>

ShowRecorder::ShowRecorder(LiveShow *live, QObject *parent)
    : QObject(parent)
    , live(live)
{
    pending.setSingleShot(true);
    connect(&pending, &QTimer::timeout, this, &ShowRecorder::write);
    // A change that is nothing but a count tick is dropped; a tick combined with another flag
    // still counts.
    connect(live, &LiveShow::changed, this, [this](LiveShow::Changes what) {
        if (what != LiveShow::Changes(LiveShow::Count))
            noteChange();
    });
    noteChange();
}

void ShowRecorder::noteChange()
{
    if (finished || pending.isActive())
        return;
    // Written 50 ms ago gives a wait of 150; 300 ms ago, or never, gives 0.
    const qint64 wait =
        sinceWrite.isValid() ? std::max<qint64>(0, kMinIntervalMs - sinceWrite.elapsed()) : 0;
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
    ShowState state = live->snapshot();
    state.finished = false;
    // A running count's moment changes with every tick; what is kept of it
    // is the count at the last tick and when that was.
    if (hasWritten && state == written)
        return;
    store(state);
    written = state;
    hasWritten = true;
    sinceWrite.start();
}

void ShowRecorder::store(const ShowState &state)
{
    QString reason;
    const bool ok = ShowStateFile::write(state, &reason);
    if (!ok && !writeFailed)
        emit keepingFailed(
            tr("The show could not be kept in %1: %2. After a crash Tessarin starts afresh.")
                .arg(ShowStateFile::path(), reason));
    writeFailed = !ok;
}

void ShowRecorder::finish()
{
    if (finished)
        return;
    pending.stop();
    ShowState state = live->snapshot();
    state.finished = true;
    store(state);
    finished = true;
}
