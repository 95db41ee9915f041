#include "outputwindow.h"

#include "appsettings.h"
#include "displaytext.h"
#include "readoutlabel.h"
#include "repaintguard.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The clock looks again just after each whole second of the wall clock, so
// that it shows a new second within a few milliseconds of it; a wake-up
// that comes a hair early looks again at once.
constexpr qint64 clockLateMs = 2;
constexpr int blinkIntervalMs = 500;

} // namespace

OutputWindow::OutputWindow(AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
{
    setWindowTitle(QStringLiteral("Tessarin — Output"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildUi();

    clockTimer.setSingleShot(true);
    clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&clockTimer, &QTimer::timeout, this, &OutputWindow::tickClock);
    aimClock();
    connect(&blinkTimer, &QTimer::timeout, this, &OutputWindow::tickBlink);
    setupMessage();

    refreshLook();
    setViewMode(viewMode);
    if (viewMode != Timer)
        renderClock();
}

void OutputWindow::setCueTitle(const QString &title)
{
    const QString line = DisplayText::oneLine(title).trimmed();
    if (line == cueTitleText)
        return;
    ++changes;
    cueTitleText = line;
    renderCueTitle();
    emit contentChanged();
}

void OutputWindow::setBlackout(bool on)
{
    if (on == blackout)
        return;
    ++changes;
    blackout = on;
    blackoutCover->setGeometry(rect());
    blackoutCover->setVisible(on);
    blackoutCover->raise();
    emit contentChanged();
    emit frameChanged();
}

void OutputWindow::setViewMode(int mode)
{
    ++changes;
    viewMode = mode;
    switch (mode) {
    case Timer:
        timerLabel->show();
        clockLabel->hide();
        break;
    case Clock:
        timerLabel->hide();
        clockLabel->show();
        break;
    case Both:
        timerLabel->show();
        clockLabel->show();
        break;
    default:
        break;
    }
    renderMessage();
    emit contentChanged();
}

void OutputWindow::setMessage(const QString &text)
{
    ++changes;
    // Every way a message comes here, a stage message is one paragraph.
    messageText = DisplayText::oneLine(text).trimmed();
    // A new message starts plain; a flash is asked for on its own.
    flashTimer.stop();
    flashPhase = 0;
    scheduleMessage();
    emit contentChanged();
}

void OutputWindow::clearMessage()
{
    ++changes;
    messageText.clear();
    flashTimer.stop();
    flashPhase = 0;
    scheduleMessage();
    emit contentChanged();
}

void OutputWindow::setTotalSeconds(int secs)
{
    ++changes;
    totalSeconds = std::max(1, secs);
    updateProgress();
    emit contentChanged();
}

void OutputWindow::onTimerTick(int v)
{
    ++changes;
    seconds = v;
    // A countdown below zero leaves a running blink alone: it goes on through overtime.
    if (!countUp && v == 0) {
        if (!blinkTimer.isActive() && settings->blinkEnabled) {
            blinkOn = true;
            blinkTimer.start(blinkIntervalMs);
        }
    } else if (countUp || v > 0) {
        if (blinkTimer.isActive()) {
            blinkTimer.stop();
            blinkOn = true;
        }
    }
    renderTimer();
    updateProgress();
    emit frameChanged();
}

void OutputWindow::refreshSettings()
{
    typeAsked = true;
    refreshLook();
}

// All the window shows, from the settings and at its size.
void OutputWindow::refreshLook()
{
    ++changes;
    updateFontScale();
    updateBackground();
    // The clock's size is fitted to the text its pattern gives now; in the
    // Timer view the label keeps its old text until it is shown.
    fitReadout(clockLabel, settings->colorOrDefault(&AppSettings::clockColor), clockPx,
               clockText());
    renderCueTitle();
    // The message takes the room the readouts leave: it comes after them.
    renderTimer();
    renderMessage();
    updateProgress();
    if (viewMode != Timer)
        renderClock();
    emit contentChanged();
}

void OutputWindow::setCountUp(bool up)
{
    ++changes;
    countUp = up;
    if (blinkTimer.isActive()) {
        blinkTimer.stop();
        blinkOn = true;
        renderTimer();
    }
    emit contentChanged();
}

void OutputWindow::aimClock()
{
    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
    clockTimer.start(int(1000 - intoSecond + clockLateMs));
}

void OutputWindow::tickClock()
{
    aimClock();
    const QString text = clockText();
    if (viewMode != Timer)
        renderClock(text);
    if (text != lastClockText) {
        lastClockText = text;
        emit clockChanged();
        emit frameChanged();
    }
}

void OutputWindow::tickBlink()
{
    ++changes;
    blinkOn = !blinkOn;
    if (blinkOn)
        renderTimer();
    else
        renderTimerDark();
    emit frameChanged();
}

void OutputWindow::updateBackground()
{
    if (settings->bgImageEnabled && !settings->bgImagePath.isEmpty())
        background.load(settings->bgImagePath, backgroundTarget());
    else
        background.clear();

    if (!background.isNull()) {
        setAutoFillBackground(false);
    } else {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setBrush(QPalette::Window, QBrush(settings->colorOrDefault(&AppSettings::bgColor)));
        setPalette(pal);
    }
    updateReadoutBackdrop();
    update();
}

// The readouts lie straight on the window: on a colour it fills itself
// with, they copy their glyphs onto that colour instead of blending them.
void OutputWindow::updateReadoutBackdrop()
{
    const QBrush &fill = palette().brush(backgroundRole());
    const bool plain =
        background.isNull() && autoFillBackground() && fill.style() == Qt::SolidPattern;
    const QColor backdrop = plain ? fill.color() : QColor();
    timerLabel->setBackdrop(backdrop);
    clockLabel->setBackdrop(backdrop);
}

// The most device pixels the picture may have to fill: the window's own, or
// a whole screen's, so that putting the window full screen on the stage
// screen does not decode the picture a second time.
QSize OutputWindow::backgroundTarget() const
{
    QSize target = (QSizeF(size()) * devicePixelRatioF()).toSize();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        target = target.expandedTo((QSizeF(screen->size()) * screen->devicePixelRatio()).toSize());
    return target;
}

double OutputWindow::progress() const
{
    return double(progressBar->value()) / kProgressMax;
}

QString OutputWindow::clockText() const
{
    QString pattern;
    if (settings->clock24hr)
        pattern = settings->clockShowSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    else
        pattern =
            settings->clockShowSeconds ? QStringLiteral("hh:mm:ss AP") : QStringLiteral("hh:mm AP");
    return QTime::currentTime().toString(pattern);
}

void OutputWindow::paintEvent(QPaintEvent *event)
{
    if (background.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    // Stretched to the window, aspect ratio not kept. Scaling a photo
    // several times the screen's size on every paint would cost more than
    // the frame it draws, so the stretched copy is kept per size. It is made
    // for the device pixels the window lands on, so that a window drawn
    // scaled down (the operator's preview) shows the picture averaged, not
    // sampled.
    QPainter painter(this);
    const QRectF window(rect());
    const QSize target = painter.deviceTransform().mapRect(window).size().toSize();
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(window, background.stretched(target), QRectF(QPointF(), QSizeF(target)));
}

void OutputWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    blackoutCover->setGeometry(rect());
    refreshSettings();
}

void OutputWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshSettings();
}

void OutputWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11 && !(event->modifiers() & ~Qt::KeypadModifier)) {
        emit fullScreenToggleRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OutputWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit fullScreenToggleRequested();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void OutputWindow::contextMenuEvent(QContextMenuEvent *event)
{
    emit menuRequested(event->globalPos());
}

// A style sheet polishing the window may give it another palette.
void OutputWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && timerLabel)
        updateReadoutBackdrop();
}
