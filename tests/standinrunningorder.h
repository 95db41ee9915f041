#pragma once

#include "remotetarget.h"

#include <QStringList>

// The program's remote target with a running order of its own laid over it,
// for the browser tests of the pages' running-order parts while the program
// loads none itself: everything else goes to the program's real target.
// Going to a cue sets the timer to its duration, as Set does. Without
// stand-in cues every call goes to the program.
class StandInRunningOrder final : public RemoteTarget
{
public:
    explicit StandInRunningOrder(RemoteTarget *program, QObject *parent = nullptr)
        : RemoteTarget(parent)
        , program(program)
    {
        connect(program, &RemoteTarget::changed, this, &RemoteTarget::changed);
    }

    // Cues of a minute each, the first one current; none takes the order away.
    void load(const QString &showTitle, const QStringList &cueTitles)
    {
        title = showTitle;
        titles = cueTitles;
        current = titles.isEmpty() ? -1 : 0;
        ++revision;
        emit changed();
    }

    RemoteState state() const override
    {
        RemoteState s = program->state();
        if (titles.isEmpty())
            return s;
        s.show.loaded = true;
        s.show.title = title;
        s.show.revision = revision;
        s.cue.index = current;
        s.cue.count = int(titles.size());
        s.cue.title = titles.at(current);
        s.cue.next = titles.value(current + 1);
        return s;
    }

    RemoteShow show() const override
    {
        if (titles.isEmpty())
            return program->show();
        RemoteShow list;
        list.loaded = !titles.isEmpty();
        list.title = title;
        list.current = current;
        list.revision = revision;
        for (const QString &title : titles) {
            RemoteShow::Entry cue;
            cue.title = title;
            cue.duration = kCueSeconds;
            cue.onEnd = QStringLiteral("stop");
            list.cues.append(cue);
        }
        return list;
    }
    int cueCount() const override
    {
        return titles.isEmpty() ? program->cueCount() : int(titles.size());
    }
    int cueIndex() const override { return titles.isEmpty() ? program->cueIndex() : current; }
    void nextCue() override
    {
        if (titles.isEmpty())
            program->nextCue();
        else
            goToCue(current + 1);
    }
    void previousCue() override
    {
        if (titles.isEmpty())
            program->previousCue();
        else
            goToCue(current - 1);
    }
    void goToCue(int index) override
    {
        if (titles.isEmpty()) {
            program->goToCue(index);
            return;
        }
        current = index;
        program->setDuration(kCueSeconds);
        emit changed();
    }

    int presetCount() const override { return program->presetCount(); }
    QString backgroundImagePath() const override { return program->backgroundImagePath(); }
    QDateTime currentDateTime() const override { return program->currentDateTime(); }
    void start() override { program->start(); }
    void pause() override { program->pause(); }
    void toggle() override { program->toggle(); }
    void reset() override { program->reset(); }
    void setDuration(int seconds) override { program->setDuration(seconds); }
    void addSeconds(int seconds) override { program->addSeconds(seconds); }
    void selectPreset(int index) override { program->selectPreset(index); }
    void pushMessage(const QString &text) override { program->pushMessage(text); }
    void clearMessage() override { program->clearMessage(); }
    void setViewMode(int mode) override { program->setViewMode(mode); }
    void setOutputVisible(bool visible) override { program->setOutputVisible(visible); }
    void setCountUp(bool up) override { program->setCountUp(up); }
    void countDownFrom(int seconds) override { program->countDownFrom(seconds); }

private:
    static constexpr int kCueSeconds = 60;

    RemoteTarget *program;
    QString title;
    QStringList titles;
    int current = -1;
    int revision = 0;
};
