#pragma once

// A short show run on a clock the test sets, through the live show and its
// journal: a late start, a cue that starts the next at zero, an overrun and
// a message from the operator, a cue counting to a time of day run past it,
// a skipped cue and a last cue stopped in overtime. Planned: 15:36:00
// Welcome 0:30, 15:36:30 Keynote 1:00, 15:37:30 Panel until 15:39, 15:39:00
// Coffee break 2:00, 15:41:00 Closing 0:30, end 15:41:30.

#include "liveshow.h"
#include "runningorder.h"
#include "showcontroller.h"
#include "showjournal.h"
#include "timerengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

struct WalkDayShow
{
    QDateTime now;
    std::unique_ptr<LiveShow> live;
    std::unique_ptr<ShowJournal> journal;

    static RunningOrder plan()
    {
        RunningOrder order;
        order.title = QStringLiteral("Walk Day 1");
        order.plannedStart = QTime(15, 36);
        const auto cue = [&order](const char *title, int seconds) -> Cue & {
            Cue c;
            c.title = QString::fromLatin1(title);
            c.duration = seconds;
            order.cues.append(c);
            return order.cues.last();
        };
        Cue &welcome = cue("Welcome", 30);
        welcome.onEnd = Cue::OnEnd::Next;
        welcome.message = QStringLiteral("Welcome to Walk Day 1");
        cue("Keynote", 60);
        cue("Panel", 0).endsAt = QTime(15, 39);
        cue("Coffee break", 120);
        cue("Closing", 30);
        return order;
    }

    void at(const char *time)
    {
        now = QDateTime(QDate(2026, 5, 4), QTime::fromString(QLatin1String(time)));
    }

    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            now = now.addSecs(1);
            QMetaObject::invokeMethod(live->engine(), "onTimeout");
            // A cue that starts the next at zero does so after its tick.
            QCoreApplication::sendPostedEvents();
        }
    }

    // From a journal of its own: whatever was in the folder goes first.
    void runShow()
    {
        QDir(QFileInfo(ShowJournal::path()).absolutePath()).removeRecursively();
        at("15:31:00");
        live = std::make_unique<LiveShow>();
        live->rundown()->setClock([this] { return now; });
        journal = std::make_unique<ShowJournal>(live.get(), ShowJournal::Start::Fresh,
                                                [this] { return now; });
        live->rundown()->load(plan(), QStringLiteral("/shows/walk.tessarin-show"));
        live->goToCue(0);
        at("15:36:04");
        live->start(); // 4 s late
        run(30);       // Welcome reaches zero and Keynote starts by itself
        run(70);       // Keynote at -00:10
        live->pushMessage(QStringLiteral("Wrap up"));
        run(10);         // Keynote 20 s over
        live->nextCue(); // 15:37:54, Panel until 15:39
        run(76);         // 15:39:10
        live->clearMessage();
        live->goToCue(4); // Closing; Coffee break skipped
        run(35);          // 5 s into overtime
        live->pause();    // the show's end
    }
};
