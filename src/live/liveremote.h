#pragma once

#include "remotetarget.h"

#include <QTimer>

class AppSettings;
class LiveShow;
class ShowJournal;
class StageFeed;

// The remote control's way into the show: each action is the live show's
// own operation, so a remote START, Set or Push does exactly what the
// operator's button does. Changes are reported once per event-loop turn.
class LiveRemote final : public RemoteTarget
{
    Q_OBJECT

public:
    LiveRemote(LiveShow *show, const AppSettings *settings, const StageFeed *stage,
               QObject *parent = nullptr);

    RemoteState state() const override;
    int presetCount() const override;
    EncodedImage backgroundImage() const override;
    QDateTime currentDateTime() const override;

    void start() override;
    void pause() override;
    void toggle() override;
    void reset() override;
    void setDuration(int seconds) override;
    void addSeconds(int seconds) override;
    void selectPreset(int index) override;
    void pushMessage(const QString &text) override;
    void clearMessage() override;
    int readyMessageCount() const override;
    QStringList readyMessages() const override;
    void pushReadyMessage(int index) override;
    void flashMessage() override;
    void setViewMode(int mode) override;
    void setOutputVisible(bool visible) override;
    void setCountUp(bool up) override;
    void setBlackout(bool on) override;
    void countDownFrom(int seconds) override;

    RemoteShow show() const override;
    int cueCount() const override;
    int cueIndex() const override;
    void nextCue() override;
    void previousCue() override;
    void goToCue(int index) override;
    bool canUndoCue() const override;
    bool canRedoCue() const override;
    void undoCue() override;
    void redoCue() override;

    // Where the report comes from; without it there is none.
    void setJournal(const ShowJournal *journal) { this->journal = journal; }
    Report report() const override;

    // The web view's copy of the stage's picture: at most this many pixels
    // either way.
    static constexpr int kMaxServedSide = 3840;
    static EncodedImage encode(const QPixmap &picture);

private:
    void noteChange();
    void fillLook(RemoteState *s) const;
    void fillShowState(RemoteState *s) const;
    void fillTiming(RemoteState *s) const;
    QColor timerColour(const QString &phase) const;

    LiveShow *live;
    const AppSettings *settings;
    const StageFeed *stage;
    const ShowJournal *journal = nullptr;
    QTimer coalesce;
    // The count's last change on the steady clock (RemoteClock::steadyMs).
    qint64 countAt = 0;
    // The stage's picture as last encoded, and the key of the picture it
    // came from: one encoding per change, however many requests.
    mutable EncodedImage encoded;
    mutable qint64 encodedKey = 0;
};
