#pragma once

#include "remoteshow.h"
#include "remotestate.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

// What a remote transport may do to the show, and what it may read of it.
// Start-up wires one implementation to the control window's own operations,
// so a remote action does exactly what the operator's button does; tests use
// a fake. Arguments reach here already checked by RemoteActions.
class RemoteTarget : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual RemoteState state() const = 0;
    virtual int presetCount() const = 0;
    // The picture the stage shows, encoded for the web view, with its
    // media type; empty data when the stage shows none. Implementations
    // encode once per change: this is called on every request.
    struct EncodedImage
    {
        QByteArray data;
        QByteArray mimeType;
    };
    virtual EncodedImage backgroundImage() const = 0;
    // The wall clock a time of day is counted to from: the stage clock's
    // time, local time with its time zone.
    virtual QDateTime currentDateTime() const = 0;

    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void toggle() = 0;
    virtual void reset() = 0;
    virtual void setDuration(int seconds) = 0;
    virtual void addSeconds(int seconds) = 0;
    virtual void selectPreset(int index) = 0;
    virtual void pushMessage(const QString &text) = 0;
    virtual void clearMessage() = 0;
    virtual int readyMessageCount() const = 0;
    // The ready-made messages' texts, in their order, for a remote to list.
    virtual QStringList readyMessages() const = 0;
    virtual void pushReadyMessage(int index) = 0;
    // Flashes the message on stage; without one nothing happens.
    virtual void flashMessage() = 0;
    virtual void setViewMode(int mode) = 0;
    virtual void setOutputVisible(bool visible) = 0;
    virtual void setCountUp(bool up) = 0;
    virtual void setBlackout(bool on) = 0;
    // Counts down from `seconds` as Set does, a count-up switched back to
    // counting down first: the show counts to a time of day.
    virtual void countDownFrom(int seconds) = 0;

    // The running order: a count of 0 while none is loaded.
    virtual RemoteShow show() const = 0;
    virtual int cueCount() const = 0;
    virtual int cueIndex() const = 0;
    virtual void nextCue() = 0;
    virtual void previousCue() = 0;
    virtual void goToCue(int index) = 0;
    // The running order's last operation (a cue gone to, an edit, an
    // import) undone, or made again after an undo.
    virtual bool canUndoCue() const = 0;
    virtual bool canRedoCue() const = 0;
    virtual void undoCue() = 0;
    virtual void redoCue() = 0;

    // The report of the show, planned against actual, made by the target
    // in both forms: JSON (GET /api/report) and CSV (?format=csv). An empty
    // object where there is no report to give.
    struct Report
    {
        QJsonObject json;
        QByteArray csv;
    };
    virtual Report report() const { return Report(); }

signals:
    // Something in state() may have changed. Implementations coalesce, so a
    // burst of changes in one event-loop turn arrives as one signal.
    void changed();
};
