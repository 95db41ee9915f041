#pragma once

#include "journalfile.h"
#include "journalreplay.h"
#include "liveshow.h"
#include "runningorder.h"
#include "showreport.h"

#include <QDateTime>
#include <QObject>

#include <functional>

// The show day's journal: every operation on the live show, whichever
// input it came from, and what it did to the running order and the stage,
// one JSON line each (see JournalReplay) in `Tessarin.journal` beside the
// state file. Each line is written as it happens, so a crash loses at most
// the line being written; the report after the show is read from it, and
// a clean quit leaves it as it is. Loading a running order starts a new
// show in it; a show taken up after a crash goes on where it stood.
//
// The file is bounded: a new show starts a new file once the old one is
// past kNewFileBytes (the old one is kept beside it as `.old`), and a show
// that fills kMaxBytes is journaled no further, which the operator is told
// once. What the report needs is kept in memory as well, so a journal that
// cannot be written still gives the report of this run.
class ShowJournal final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr qint64 kNewFileBytes = 2 * 1024 * 1024;

    enum class Start {
        Fresh,   // a normal start of the program
        Resumed, // the live show was taken up after an unexpected end
    };
    using Clock = std::function<QDateTime()>;

    ShowJournal(LiveShow *live, Start start, Clock clock = {}, QObject *parent = nullptr);
    ~ShowJournal() override;

    static QString path();
    static QString asidePath();

    // Smaller bounds, for tests.
    void setLimits(qint64 maxBytes, qint64 newFileBytes);

    ShowReport report() const;
    // The clean end: a last line, on the disk before the program goes.
    void finish();

signals:
    // The journal is not kept (a link or folder at its path, a full disk,
    // its size limit): `text` says so, for the operator. Told once.
    void keepingFailed(const QString &text);

private:
    void readBack();
    void begin(Start start);
    void beginShow(const char *op);
    void write(QJsonObject line);
    void fail(const QString &text);

    void onOperated(LiveShow::Operation operation, int seconds);
    void onChanged(LiveShow::Changes what);
    void onRundownChanged();
    void onCurrentChanged(int index);
    QList<std::optional<int>> overUnders() const;

    LiveShow *live;
    Clock clock;
    JournalFile file;
    JournalReplay replay;
    qint64 maxBytes = kMaxBytes;
    qint64 newFileBytes = kNewFileBytes;
    bool writable = false;
    bool full = false;
    bool told = false;
    bool finished = false;

    // What the lines so far have said, to write only what changes.
    RunningOrder known;
    int current = -1;
    bool inShow = false; // a section with a plan is open
    bool loadPending = false;
    QString message;
    int flashes = 0;
    int lastTick = 0;
    int tickBefore = 0;
};
