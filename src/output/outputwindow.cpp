#include "outputwindow.h"

#include "appsettings.h"
#include "displaytext.h"
#include "readoutlabel.h"
#include "repaintguard.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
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

const QString progressStyle =
    QStringLiteral("QProgressBar { background-color:#1a1a1a; border:none; border-radius:4px; }"
                   "QProgressBar::chunk { background-color:%1; border-radius:4px; }");

constexpr int clockIntervalMs = 500;
constexpr int blinkIntervalMs = 500;
constexpr int progressMax = 1000;

// A label for the big readouts. The style sheets ask for the generic
// monospace family; the hint keeps the digits fixed-width where that name
// is not an alias of a fixed-pitch face.
ReadoutLabel *makeReadout(const QString &text)
{
    auto *label = new ReadoutLabel(text);
    QFont font = label->font();
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Re-polishing a widget is not free and ticks arrive twice a second; an
// unchanged sheet is left alone.
void OutputWindow::applyStyle(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

OutputWindow::OutputWindow(AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
{
    setWindowTitle(QStringLiteral("Tessarin — Output"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildUi();

    connect(&clockTimer, &QTimer::timeout, this, &OutputWindow::tickClock);
    clockTimer.start(clockIntervalMs);
    connect(&blinkTimer, &QTimer::timeout, this, &OutputWindow::tickBlink);
    setupMessage();

    refreshLook();
    setViewMode(viewMode);
    if (viewMode != Timer)
        renderClock();
}

void OutputWindow::buildUi()
{
    timerLabel = makeReadout(QStringLiteral("00:00"));
    timerLabel->setObjectName(QStringLiteral("outputTimerLabel"));
    clockLabel = makeReadout(QStringLiteral("00:00:00"));
    clockLabel->setObjectName(QStringLiteral("outputClockLabel"));
    messageLabel = new QLabel;
    messageLabel->setObjectName(QStringLiteral("outputMessageLabel"));
    messageLabel->setWordWrap(false);
    messageLabel->setAlignment(Qt::AlignCenter);
    // Messages come from senders and files: shown as written, never as
    // markup (an image tag would have the label read the file it names).
    messageLabel->setTextFormat(Qt::PlainText);
    // Its lines are never squeezed: the fit has made room for them.
    messageLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    progressBar = new QProgressBar;
    progressBar->setObjectName(QStringLiteral("outputProgressBar"));
    progressBar->setRange(0, progressMax);
    progressBar->setValue(progressMax);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(20);

    auto *container = new QWidget;
    container->setStyleSheet(QStringLiteral("background-color: transparent;"));
    // In a window too short for all, the readouts give way: the message's
    // lines were fitted to the window's height.
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *readouts = new QVBoxLayout(container);
    readouts->setContentsMargins(0, 0, 0, 0);
    readouts->setSpacing(0);
    readouts->addStretch(1);
    // Hidden, it takes no room: without a cue title the readouts sit as ever.
    cueTitleLabel = new QLabel;
    cueTitleLabel->setObjectName(QStringLiteral("outputCueTitleLabel"));
    cueTitleLabel->setAlignment(Qt::AlignCenter);
    cueTitleLabel->setTextFormat(Qt::PlainText); // titles come from show files
    cueTitleLabel->hide();
    readouts->addWidget(cueTitleLabel);
    readouts->addWidget(timerLabel);
    readouts->addWidget(clockLabel);
    readouts->addStretch(1);

    auto *column = new QVBoxLayout(this);
    // The screen decides the window's size, never the text: the fonts grow
    // with the height, so a minimum size taken from the labels would push a
    // large-type window taller and taller without end.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(30, 20, 30, 14);
    column->setSpacing(0);
    column->addWidget(container, 1);
    column->addWidget(messageLabel, 0);
    column->addSpacing(8);
    column->addWidget(progressBar, 0);

    // Outside the layout, over everything, the whole window.
    blackoutCover = new QLabel(this);
    blackoutCover->setObjectName(QStringLiteral("outputBlackout"));
    blackoutCover->setStyleSheet(QStringLiteral("background-color:#000000;"));
    blackoutCover->hide();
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
    renderMessage();
    emit contentChanged();
}

void OutputWindow::clearMessage()
{
    ++changes;
    messageText.clear();
    flashTimer.stop();
    flashPhase = 0;
    renderMessage();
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
            // The clock's own 500 ms take the blink's step, so that both
            // wake the program once instead of twice; the clock still looks
            // at the time every 500 ms.
            clockTimer.start(clockIntervalMs);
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

void OutputWindow::tickClock()
{
    if (viewMode != Timer)
        renderClock();
    const QString text = clockText();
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
    if (settings->bgImageEnabled && !settings->bgImagePath.isEmpty()) {
        background = loadBackground(settings->bgImagePath);
    } else {
        background = QPixmap();
        imagePath.clear();
    }
    if (background.isNull())
        dropStretchedBackgrounds();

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

// The decoded image of `path`. The file is decoded again only when it is new
// or has changed since the last read, or when the window has grown past a
// decode made at reduced size; that read's result, a null pixmap for a file
// that cannot be decoded, stands until then. A missing file gives a null
// pixmap.
QPixmap OutputWindow::loadBackground(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        imagePath.clear();
        return QPixmap();
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    const QSize target = backgroundTarget();
    const bool sameFile = path == imagePath && size == imageSize && modified == imageModified;
    const bool bigEnough = !imageReduced || (background.width() >= target.width() &&
                                             background.height() >= target.height());
    if (sameFile && bigEnough)
        return background;

    imagePath = path;
    imageSize = size;
    imageModified = modified;
    dropStretchedBackgrounds();
    return decodeBackground(path, target);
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

// A JPEG larger than the window is decoded straight at a fraction of its size:
// libjpeg scales by eighths while it decodes, several times faster than a full
// decode followed by a scale. The fraction is the smallest that still covers
// `target`, so the stretched picture looks the same as one made from the
// full image.
QPixmap OutputWindow::decodeBackground(const QString &path, const QSize &target)
{
    QImageReader reader(path);
    imageReduced = false;
    // The size as stored; a photo turned by its orientation tag is turned
    // after decoding.
    const QSize full = reader.size();
    QSize cover = target;
    if (reader.autoTransform() &&
        (reader.transformation() & QImageIOHandler::TransformationRotate90))
        cover.transpose();
    if (reader.format() == "jpeg" && !full.isEmpty() && !cover.isEmpty()) {
        const double share =
            std::max(double(cover.width()) / full.width(), double(cover.height()) / full.height());
        const int eighths = std::clamp(int(std::ceil(share * 8)), 1, 8);
        if (eighths < 8) {
            reader.setScaledSize(QSize(full.width() * eighths / 8, full.height() * eighths / 8));
            imageReduced = true;
        }
    }
    return QPixmap::fromImage(reader.read());
}

const QPixmap &OutputWindow::stretchedBackground(const QSize &target)
{
    for (const QPixmap &copy : stretched) {
        if (!copy.isNull() && copy.size() == target)
            return copy;
    }
    QPixmap &slot = stretched[nextStretched];
    nextStretched = (nextStretched + 1) % stretched.size();
    slot = background.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return slot;
}

void OutputWindow::dropStretchedBackgrounds()
{
    stretched.fill(QPixmap());
}

QColor OutputWindow::thresholdColor(int s) const
{
    if (s > settings->warningThreshold)
        return settings->colorOrDefault(&AppSettings::timerColorNormal);
    if (s < 1)
        return settings->colorOrDefault(&AppSettings::timerColorCritical);
    return settings->colorOrDefault(&AppSettings::timerColorWarning);
}

void OutputWindow::updateProgress()
{
    int value = 0;
    if (totalSeconds > 0) {
        const double ratio = std::max(0, seconds) * double(progressMax) / totalSeconds;
        value = int(std::clamp<double>(std::round(ratio), 0, progressMax));
    }
    // QProgressBar repaints at once on a new value, a paint and a flush of
    // their own each second; held back, the bar is drawn with the labels'
    // change of the same tick.
    if (value != progressBar->value()) {
        {
            const RepaintGuard held(progressBar);
            progressBar->setValue(value);
        }
        progressBar->update();
    }
    applyStyle(progressBar, progressStyle.arg(thresholdColor(seconds).name()));
}

double OutputWindow::progress() const
{
    return double(progressBar->value()) / progressMax;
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
    painter.drawPixmap(window, stretchedBackground(target), QRectF(QPointF(), QSizeF(target)));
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
