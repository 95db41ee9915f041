#pragma once

#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "messagelayout.h"
#include "stagepicture.h"

#include <array>

class AppSettings;
class QLabel;
class QProgressBar;
class ReadoutLabel;

// The audience-facing window: timer, wall clock, message line and progress
// bar on a colour or an image. It only shows what it is given; it never
// writes the settings record. Fitting the type to the window lives in
// outputwindowfit.cpp.
class OutputWindow final : public QWidget
{
    Q_OBJECT

public:
    enum ViewMode { Timer = 0, Clock = 1, Both = 2 };

    explicit OutputWindow(AppSettings *settings, QWidget *parent = nullptr);

    void setViewMode(int mode);
    // The text is the window's message at once (message() says so); its
    // lines are laid out when the event loop next turns.
    void setMessage(const QString &text);
    void clearMessage();
    void setTotalSeconds(int secs);
    // Draws attention to the message on show: it inverts three times, then
    // stays. Without a message nothing happens.
    void flashMessage();
    // Plain black over everything until lifted; the window keeps its place
    // and its state, and the time runs on underneath.
    void setBlackout(bool on);
    // The running order's current cue above the time; empty: no line at all,
    // and the stage is laid out as without one.
    void setCueTitle(const QString &title);
    QString cueTitle() const { return cueTitleText; }
    bool isBlackout() const { return blackout; }

    // What the window shows, for observers such as the remote control.
    QString message() const { return messageText; }
    int currentViewMode() const { return viewMode; }
    bool isBlinking() const { return blinkTimer.isActive(); }
    // A number of its own for each flash while it runs, 0 otherwise.
    int messageFlash() const { return flashTimer.isActive() ? flashId : 0; }
    bool messageInverted() const { return flashTimer.isActive() && flashPhase % 2 == 1; }
    // The blink's phase: true while the time shows.
    bool isBlinkLit() const { return blinkOn; }
    // The decoded picture the window draws, null when it shows a colour; its
    // key changes whenever the picture does (0 for none).
    const QPixmap &shownBackground() const { return background.picture(); }
    qint64 backgroundKey() const
    {
        return background.isNull() ? 0 : background.picture().cacheKey();
    }
    double progress() const;
    QString clockText() const;
    // How many times the message was laid out anew (not for the same text
    // and room again).
    int messageLayouts() const { return messageLayout.layouts(); }
    // Lays out now a message that was set since the event loop last turned,
    // for a copy of the stage drawn before the loop gets to it.
    void settleMessage();
    // Grows with every call that may change what the window shows, so that
    // a copy of it (the operator's preview) can tell when it is out of date.
    quint64 changeCount() const { return changes; }

signals:
    // One of the operations above (or a count direction or settings change)
    // altered what the window shows; ticks and the clock do not emit it.
    void contentChanged();
    // The wall clock's text moved on (whether or not the view shows it).
    void clockChanged();
    // What the stage shows moved on: a tick, a blink phase, the clock's
    // second. Copies of the stage redraw on it to stay in step.
    void frameChanged();
    // The operator asked, on the window itself, for full screen or the
    // window (F11, a double-click); the owner of the placement decides.
    void fullScreenToggleRequested();
    // The window's right-click menu is about to open at `globalPos`.
    void menuRequested(const QPoint &globalPos);

public slots:
    void onTimerTick(int seconds);
    void refreshSettings();
    void setCountUp(bool up);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void tickClock();
    void tickBlink();
    void tickFlash();

private:
    static constexpr int kProgressMax = 1000;

    void buildUi();
    void aimClock();
    void refreshLook();
    bool typeWaits() const;
    void updateFontScale();
    void updateBackground();
    QSize backgroundTarget() const;
    void updateReadoutBackdrop();
    void renderTimer();
    void renderTimerDark();
    void renderClock();
    void renderClock(const QString &text);
    void setupMessage();
    void renderMessage();
    void scheduleMessage();
    void renderCueTitle();
    const MessageLayout::Result &fitMessage();
    int messageRoom() const;
    int textWidth() const;
    int applyFitted(QLabel *label, const QString &style, const QColor &color, int px,
                    const QString &sample, int minPx);
    int fitReadout(QLabel *label, const QColor &color, int px, const QString &text);
    static void applyStyle(QWidget *widget, const QString &sheet);
    void updateProgress();
    void stopBlink();
    QColor thresholdColor(int s) const;

    AppSettings *settings;
    int viewMode = Both;
    int seconds = 300;
    int totalSeconds = 300;
    bool blinkOn = true;
    bool countUp = false;
    StagePicture background;
    // The message as it was given; the label may show it shortened.
    QString messageText;
    QString lastClockText;
    // Set once the window was shown, refreshed from outside or resized:
    // until then its size is Qt's placeholder and the type waits.
    bool typeAsked = false;
    int timerPx = 150;
    int clockPx = 80;
    int messagePx = 36;
    ReadoutLabel *timerLabel = nullptr;
    ReadoutLabel *clockLabel = nullptr;
    QLabel *messageLabel = nullptr;
    QLabel *cueTitleLabel = nullptr;
    QString cueTitleText;
    QProgressBar *progressBar = nullptr;
    QLabel *blackoutCover = nullptr;
    bool blackout = false;
    QTimer clockTimer;
    QTimer blinkTimer;
    QTimer flashTimer;
    int flashPhase = 0;
    int flashId = 0;
    // The last fit of each label, and what it was asked.
    struct FitQuestion
    {
        QString sample;
        QString family;
        int weight = 0;
        int px = 0;
        int width = 0;
        int minPx = 0;
        bool operator==(const FitQuestion &o) const
        {
            return sample == o.sample && family == o.family && weight == o.weight && px == o.px &&
                   width == o.width && minPx == o.minPx;
        }
    };
    struct FitAnswer
    {
        FitQuestion question;
        int px = 0;
    };
    QHash<const QLabel *, FitAnswer> fits;
    // The message's lines, kept for the same text and room.
    MessageLayout messageLayout;
    // A message set since the event loop last turned, laid out when it
    // turns: of many pushed at once only the last is measured.
    QTimer messageSoon;
    quint64 changes = 1;
};
