/*
 * Turns the signals of the live show, its running order and its timer into numbered JSON lines,
 * kept both in a file and in a replay in memory. The constructor first feeds earlier files to the
 * replay, then opens the file, connects the signals and writes the opening lines. Handlers compare
 * the new state with what was last written, and write() stamps each line, hands it to the replay
 * and appends it to the file. The report comes from the replay, so it does not depend on the file
 * being writable.
 */
#include "showjournal.h"

#include "regularfile.h"
#include "showcontroller.h"
#include "showstate.h"
#include "timerengine.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace {

// Room kept under the limit for the lines that close a journal.
constexpr qint64 kClosingRoom = 4096;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QJsonObject opLine(const char *op)
{
    return QJsonObject{{key("op"), QString::fromLatin1(op)}};
}

// These words end up in the file, and readBack() feeds files of earlier runs to the replay, so
// renaming one affects journals already written.
const char *operationName(LiveShow::Operation operation)
{
    switch (operation) {
    case LiveShow::Operation::Set:
        return "set";
    case LiveShow::Operation::Add:
        return "add";
    case LiveShow::Operation::Start:
        return "start";
    case LiveShow::Operation::Pause:
        return "pause";
    case LiveShow::Operation::Reset:
        return "reset";
    case LiveShow::Operation::CountUp:
        return "countUp";
    case LiveShow::Operation::CountDown:
        break;
    }
    return "countDown";
}

} // namespace

ShowJournal::ShowJournal(LiveShow *live, Start start, Clock clock, QObject *parent)
    : QObject(parent)
    , live(live)
    , clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , file(path())
{
    // Comes before any line is written: write() numbers on from the replay's last line, and
    // begin() asks the replay whether a show was in progress.
    readBack();
    QString reason;
    writable = file.open(&reason);
    // Neither failure stops the constructor. Left in place, a file beyond the limit would make the
    // first write() find the journal full.
    if (!writable)
        fail(tr("The show's journal cannot be kept in %1: %2. The report covers this run only.")
                 .arg(path(), reason));
    else if (file.size() > kMaxBytes && !file.setAside(asidePath(), &reason))
        fail(tr("The show's journal %1 is too large and could not be set aside: %2.")
                 .arg(path(), reason));

    ShowController *rundown = live->rundown();
    connect(live, &LiveShow::operated, this, &ShowJournal::onOperated);
    connect(live, &LiveShow::changed, this, &ShowJournal::onChanged);
    connect(rundown, &ShowController::showLoaded, this, [this] { beginShow("show"); });
    connect(rundown, &ShowController::loadedChanged, this, [this](bool loaded) {
        if (!loaded) {
            write(opLine("close"));
            known = RunningOrder();
            inShow = false;
        }
    });
    connect(rundown, &ShowController::changed, this, &ShowJournal::onRundownChanged);
    connect(rundown, &ShowController::currentChanged, this, &ShowJournal::onCurrentChanged);
    // Two ticks are kept because a new cue's time may already have ticked when the change of cue
    // is handled: after 1, 0, 300 lastTick is 300 and tickBefore still holds the 0 that
    // onCurrentChanged() looks for.
    connect(live->engine(), &TimerEngine::tick, this, [this](int seconds) {
        tickBefore = lastTick;
        lastTick = seconds;
    });
    message = live->message();
    // Taken before any change is handled, or flashes from earlier would make the next message look
    // like a flash.
    flashes = live->flashCount();
    lastTick = live->remaining();
    begin(start);
}

// Writes no closing line; that takes a call to finish().
ShowJournal::~ShowJournal() = default;

QString ShowJournal::path()
{
    return QFileInfo(ShowStateFile::path()).absolutePath() + QStringLiteral("/Tessarin.journal");
}

QString ShowJournal::asidePath()
{
    return path() + QStringLiteral(".old");
}

// Affects later writes only, as the constructor has already checked the file against kMaxBytes. A
// maxSize of kClosingRoom or less leaves no room for even one ordinary line.
void ShowJournal::setLimits(qint64 maxSize, qint64 newFileSize)
{
    maxBytes = maxSize;
    newFileBytes = newFileSize;
}

// The older file first, then the newer: the sections in the order they
// were written, and the sequence going on from the last number.
void ShowJournal::readBack()
{
    for (const QString &name : {asidePath(), path()}) {
        const RegularFile::Read read =
            RegularFile::read(name, kMaxBytes, RegularFile::Links::Refuse);
        if (!read.ok())
            continue;
        const QList<QByteArray> lines = read.bytes.split('\n');
        for (const QByteArray &line : lines) {
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            // Skips whatever is not a whole JSON object, such as a line cut off by a crash or the
            // empty piece after the last line break.
            if (doc.isObject())
                replay.take(doc.object());
        }
    }
}

void ShowJournal::begin(Start start)
{
    const ShowController *rundown = live->rundown();
    // A resumed start with a running order the replay does not know as in progress falls through
    // and begins a new show.
    if (start == Start::Resumed &&
        (!rundown->isLoaded() || replay.isShowInProgress(rundown->order(), rundown->filePath()))) {
        write(opLine("resume"));
        if (rundown->isLoaded()) {
            // The running order as it was taken up: its cue and its runs.
            known = rundown->order();
            current = known.current;
            inShow = true;
            write(JournalReplay::planLine("plan", known, rundown->filePath(), overUnders()));
        }
        return;
    }
    write(opLine("begin"));
    if (rundown->isLoaded())
        beginShow("show");
}

void ShowJournal::beginShow(const char *op)
{
    const ShowController *rundown = live->rundown();
    QString reason;
    // Tested left to right, so the file is set aside only when it is in use and past its size. If
    // that fails, the journal goes on in memory alone.
    if (writable && !full && file.size() > newFileBytes && !file.setAside(asidePath(), &reason)) {
        writable = false;
        fail(tr("The show's journal could not start a new file in %1: %2.").arg(path(), reason));
    }
    known = rundown->order();
    current = known.current;
    inShow = true;
    loadPending = true; // the load's own change of cue is in this line
    write(JournalReplay::planLine(op, known, rundown->filePath(), overUnders()));
}

void ShowJournal::write(QJsonObject line)
{
    const QString op = line.value(key("op")).toString();
    // A full journal still lets "quit" through; after finish() nothing more is taken.
    if (finished || (full && op != key("quit")))
        return;
    // JSON numbers are doubles, which hold a count of milliseconds since 1970 exactly.
    line.insert(key("seq"), double(replay.lastSeq() + 1));
    line.insert(key("t"), double(clock().toMSecsSinceEpoch()));
    line.insert(key("running"), live->isRunning());
    line.insert(key("left"), live->remaining());
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    const bool closing = op == key("full") || op == key("quit");
    // The 1 is for the line break. By default ordinary lines stop at 8388608 - 4096 = 8384512
    // bytes, and the closing lines may use the rest.
    if (writable && !closing && file.size() + bytes.size() + 1 > maxBytes - kClosingRoom) {
        // Must come before `full` is set, or the check at the top would drop it. As a closing line
        // it skips the size test, so the call goes one level deep. The line that did not fit is
        // discarded, and "full" takes its number.
        write(opLine("full"));
        full = true;
        fail(tr("The show's journal reached %1 KiB and stops here; the report covers the show "
                "until now.")
                 .arg(maxBytes / 1024));
        return;
    }
    // Done even without a writable file: this feeds the report and advances the sequence number
    // for the next line.
    replay.take(line);
    if (!writable)
        return;
    QString reason;
    // A failed append leaves `writable` set, so the next line is tried again, while fail() tells
    // the operator just once.
    if (!file.append(bytes, &reason))
        fail(tr("The show's journal could not be written to %1: %2.").arg(path(), reason));
}

void ShowJournal::fail(const QString &text)
{
    if (told)
        return;
    told = true;
    // After the event loop's turn, so that whoever made the journal (and
    // is about to listen) hears what its construction found.
    QMetaObject::invokeMethod(
        this, [this, text] { emit keepingFailed(text); }, Qt::QueuedConnection);
}

QList<std::optional<int>> ShowJournal::overUnders() const
{
    const ShowController *rundown = live->rundown();
    QList<std::optional<int>> list;
    list.reserve(rundown->order().count());
    for (int i = 0; i < rundown->order().count(); ++i)
        list.append(rundown->overUnder(i));
    return list;
}

void ShowJournal::onOperated(LiveShow::Operation operation, int seconds)
{
    QJsonObject line = opLine(operationName(operation));
    if (operation == LiveShow::Operation::Set || operation == LiveShow::Operation::Add)
        line.insert(key("seconds"), seconds);
    write(line);
}

void ShowJournal::onChanged(LiveShow::Changes what)
{
    // The flags can come combined, so each is tested by itself and one signal may write several
    // lines.
    if (what & LiveShow::Message) {
        if (live->flashCount() != flashes) {
            flashes = live->flashCount();
            write(opLine("flash"));
        } else {
            message = live->message();
            QJsonObject line = opLine("message");
            line.insert(key("text"), message);
            line.insert(key("origin"), live->messageOrigin() == LiveShow::Origin::Cue
                                           ? key("cue")
                                           : key("operator"));
            line.insert(key("cue"), current);
            write(line);
        }
    }
    if (what & LiveShow::Blackout)
        write(QJsonObject{{key("op"), key("blackout")}, {key("on"), live->isBlackout()}});
    if (what & LiveShow::View)
        write(QJsonObject{{key("op"), key("view")}, {key("mode"), live->view()}});
    if (what & LiveShow::Output)
        write(QJsonObject{{key("op"), key("output")}, {key("shown"), live->isOutputShown()}});
    // A countdown without overtime stops by itself at zero: when, for the
    // report, which ends a last cue where its timer stopped.
    if ((what & LiveShow::Running) && !live->isRunning() && live->remaining() == 0 &&
        !live->isCountUp())
        write(opLine("stopped"));
}

void ShowJournal::onRundownChanged()
{
    const ShowController *rundown = live->rundown();
    if (!rundown->isLoaded())
        return;
    const RunningOrder &order = rundown->order();
    // Cues added to no running order make a show of their own.
    if (!inShow) {
        beginShow("show");
        return;
    }
    // A changed plan is written as one edit line. Otherwise the loop below pairs cues by index,
    // which relies on planDiffers() reporting a different number of cues.
    if (JournalReplay::planDiffers(known, order)) {
        write(JournalReplay::editLine(known, order, overUnders()));
        known = order;
        return;
    }
    for (int i = 0; i < order.count(); ++i) {
        const Cue &now = order.cues.at(i);
        const Cue &before = known.cues.at(i);
        if (now.actualStart != before.actualStart || now.actualEnd != before.actualEnd)
            write(JournalReplay::runLine(order, i, rundown->overUnder(i)));
    }
    known = order;
}

void ShowJournal::onCurrentChanged(int index)
{
    const ShowController *rundown = live->rundown();
    // loadPending is used up by the first change of cue after a load, whether or not the index
    // matches, so it cannot swallow a later one.
    const bool ownChange = loadPending && index == current;
    loadPending = false;
    if (ownChange || !rundown->isLoaded()) {
        current = index;
        return;
    }
    const RunningOrder &order = rundown->order();
    // An invalid index leaves `current` alone, so the next line's "from" names the last cue that
    // was written.
    if (!order.isValidIndex(index))
        return;
    // Moved on by itself: the tick before the new cue's time was zero on a
    // cue that starts the next when it ends.
    const bool automatic = tickBefore == 0 && index == current + 1 && known.isValidIndex(current) &&
                           known.cues.at(current).onEnd == Cue::OnEnd::Next;
    write(QJsonObject{{key("op"), key("cue")},
                      {key("cue"), index},
                      {key("from"), current},
                      {key("title"), order.cues.at(index).title},
                      {key("auto"), automatic}});
    // Set after the line is written, because "from" still needs the old cue.
    current = index;
}

ShowReport ShowJournal::report() const
{
    const ShowController *rundown = live->rundown();
    return replay.report(true, rundown->now(), rundown->currentLeft());
}

void ShowJournal::finish()
{
    if (finished)
        return;
    // Written before `finished` is set, since write() drops everything afterwards. A second call
    // returns early, so there is one "quit" per run.
    write(opLine("quit"));
    finished = true;
    file.sync();
}
