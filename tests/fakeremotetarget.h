/*
 * Stands in for a remote target: a test fills the public fields, the getters return them, and the
 * commands append a line of text to a shared list. Commands act on nothing else, except that the
 * blackout command also changes the stored state. A test that wants listeners told of a new state
 * goes through setState, since assigning the fields directly emits no signal.
 */
#pragma once

#include "remotetarget.h"

#include <QStringList>

// A remote target that records every call as text ("set 90", "view 2") and
// keeps a small state of its own, for the transports' tests.
class FakeRemoteTarget final : public RemoteTarget
{
public:
    using RemoteTarget::RemoteTarget;

    RemoteState state() const override { return current; }
    int presetCount() const override { return presets; }
    EncodedImage backgroundImage() const override
    {
        // Counted inside a const getter, so a test can tell how often the image was fetched.
        ++imageRequests;
        return image;
    }
    QDateTime currentDateTime() const override { return now; }

    void start() override { record(QStringLiteral("start")); }
    void pause() override { record(QStringLiteral("pause")); }
    void toggle() override { record(QStringLiteral("toggle")); }
    void reset() override { record(QStringLiteral("reset")); }
    // Arguments are recorded unchecked, so an out-of-range value shows up in the list just as the
    // caller passed it.
    void setDuration(int s) override { record(QStringLiteral("set %1").arg(s)); }
    void addSeconds(int s) override { record(QStringLiteral("add %1").arg(s)); }
    void selectPreset(int i) override { record(QStringLiteral("preset %1").arg(i)); }
    void pushMessage(const QString &t) override { record(QStringLiteral("message ") + t); }
    void clearMessage() override { record(QStringLiteral("message/clear")); }
    // The count and the list come from the same texts and so cannot disagree.
    int readyMessageCount() const override { return int(readyTexts.size()); }
    QStringList readyMessages() const override { return readyTexts; }
    void pushReadyMessage(int i) override { record(QStringLiteral("message/ready %1").arg(i)); }
    void flashMessage() override { record(QStringLiteral("message/flash")); }
    void setViewMode(int m) override { record(QStringLiteral("view %1").arg(m)); }
    void setOutputVisible(bool v) override
    {
        record(v ? QStringLiteral("output/show") : QStringLiteral("output/hide"));
    }
    void setCountUp(bool up) override
    {
        record(up ? QStringLiteral("count up") : QStringLiteral("count down"));
    }
    void countDownFrom(int s) override { record(QStringLiteral("count down from %1").arg(s)); }

    RemoteShow show() const override
    {
        // Counts calls to show() alone; cueCount() and cueIndex() leave it as it is.
        ++showRequests;
        return cueList;
    }
    int cueCount() const override { return cues; }
    int cueIndex() const override { return cue; }
    void nextCue() override { record(QStringLiteral("cue/next")); }
    void previousCue() override { record(QStringLiteral("cue/previous")); }
    void goToCue(int i) override { record(QStringLiteral("cue/go %1").arg(i)); }
    Report report() const override { return showReport; }
    void setBlackout(bool on) override
    {
        // The flag is written as a number: "blackout 1" for on, "blackout 0" for off.
        record(QStringLiteral("blackout %1").arg(int(on)));
        // Later calls of state() see the new value, but changed() is not emitted here.
        current.blackout = on;
    }

    // Changes the state and reports it, as the real target does.
    void setState(const RemoteState &state)
    {
        // Stored before the signal, so a directly connected slot that calls state() reads the new
        // one.
        current = state;
        emit changed();
    }

    // In call order; getters and setState leave no entry.
    QStringList calls;
    RemoteState current;
    int presets = 4;
    // A fixed clock: no test waits for a time of day.
    QDateTime now{QDate(2026, 5, 4), QTime(19, 0)};
    // This count, the index and the cue list are independent fields: a test that loads a running
    // order sets each to match the others.
    int cues = 0; // no running order unless a test loads one
    int cue = -1;
    RemoteShow cueList;
    Report showReport; // none unless a test gives one
    QStringList readyTexts{QStringLiteral("Five minutes"), QStringLiteral("Wrap up"),
                           QStringLiteral("Break")};
    EncodedImage image;
    mutable int imageRequests = 0;
    mutable int showRequests = 0;

private:
    void record(const QString &call) { calls.append(call); }
};
