// The output window's widgets and their type: the readouts and the message
// at the largest size that fits the window, and what they show at that size.

#include "outputwindow.h"

#include "appsettings.h"
#include "readoutlabel.h"
#include "repaintguard.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString progressStyle =
    QStringLiteral("QProgressBar { background-color:#1a1a1a; border:none; border-radius:4px; }"
                   "QProgressBar::chunk { background-color:%1; border-radius:4px; }");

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

const QString boldLabelStyle = QStringLiteral(
    "color:%1;font-size:%2px;font-weight:bold;font-family:monospace;background-color:transparent;");
const QString cueTitleStyle =
    QStringLiteral("color:%1;font-size:%2px;background-color:transparent;");

// Minutes and seconds, minutes uncapped; widened so that the lowest int
// still has an absolute value.
QString formatTime(int s)
{
    const qint64 a = std::abs(qint64(s));
    const QString text = QStringLiteral("%1:%2")
                             .arg(a / 60, 2, 10, QLatin1Char('0'))
                             .arg(a % 60, 2, 10, QLatin1Char('0'));
    if (s < 0)
        return QLatin1Char('-') + text;
    return text;
}

QString styled(const QString &style, const QColor &color, int px)
{
    return style.arg(color.name()).arg(px);
}

// The widest text of the same length: a readout keeps its size from one
// second to the next while the number of characters stays the same.
QString widestOfLength(QString text)
{
    for (QChar &c : text) {
        if (c.isDigit())
            c = QLatin1Char('8');
    }
    return text;
}

// The largest size from `minPx` up to `px` at which `sample` is at most
// `width` wide in `label`'s font; `minPx` if even that is too wide.
int fittedPx(const QLabel *label, const QString &sample, int px, int width, int minPx)
{
    QFont font = label->font();
    const auto fits = [&](int size) {
        font.setPixelSize(size);
        return std::ceil(QFontMetricsF(font).horizontalAdvance(sample)) <= width;
    };
    if (fits(px))
        return px;
    // The width grows about in proportion with the size: start from that
    // guess and correct it by the pixel.
    font.setPixelSize(px);
    const qreal full = QFontMetricsF(font).horizontalAdvance(sample);
    int size = std::clamp(int(px * width / full), minPx, px);
    while (size > minPx && !fits(size))
        --size;
    while (size < px && fits(size + 1))
        ++size;
    return size;
}

} // namespace

// Re-polishing a widget is not free and ticks arrive twice a second; an
// unchanged sheet is left alone.
void OutputWindow::applyStyle(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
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
    progressBar->setRange(0, kProgressMax);
    progressBar->setValue(kProgressMax);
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

void OutputWindow::updateFontScale()
{
    const int h = height();
    if (h < 1)
        return;
    const double scale = h / 1080.0;
    // std::lround rounds halves away from zero.
    timerPx = std::max(12, int(std::lround(settings->timerFontSize * scale)));
    clockPx = std::max(10, int(std::lround(settings->clockFontSize * scale)));
    messagePx = std::max(8, int(std::lround(settings->messageFontSize * scale)));
}

void OutputWindow::renderTimer()
{
    // In the dark phase of the blink the label keeps its text and colour
    // until the next lit phase draws the latest value.
    if (!blinkOn) {
        // A timer that went dark while the type waited has no sheet yet.
        if (!fits.contains(timerLabel)) {
            renderTimerDark();
            return;
        }
        timerLabel->changeLine([this] { timerLabel->setTextVisible(!background.isNull()); });
        return;
    }
    const QString text = formatTime(seconds);
    timerLabel->changeLine([this, &text] {
        fitReadout(timerLabel, thresholdColor(seconds), timerPx, text);
        timerLabel->setText(text);
        timerLabel->setTextVisible(true);
    });
}

// The blink's dark phase: the timer in the background colour.
void OutputWindow::renderTimerDark()
{
    timerLabel->changeLine([this] {
        fitReadout(timerLabel, settings->colorOrDefault(&AppSettings::bgColor), timerPx,
                   timerLabel->text());
        // On a plain colour the dark phase is invisible: nothing to paint.
        timerLabel->setTextVisible(!background.isNull());
    });
}

void OutputWindow::renderClock()
{
    renderClock(clockText());
}

void OutputWindow::renderClock(const QString &text)
{
    if (text != clockLabel->text())
        ++changes;
    clockLabel->changeLine([this, &text] {
        fitReadout(clockLabel, settings->colorOrDefault(&AppSettings::clockColor), clockPx, text);
        clockLabel->setText(text);
    });
}

// The running order's cue title, in the message's size and colour, cut
// short to one line.
void OutputWindow::renderCueTitle()
{
    cueTitleLabel->setVisible(!cueTitleText.isEmpty());
    if (cueTitleText.isEmpty())
        return;
    if (typeWaits()) {
        cueTitleLabel->setText(cueTitleText);
        return;
    }
    const int half = (messagePx + 1) / 2;
    applyFitted(cueTitleLabel, cueTitleStyle, settings->colorOrDefault(&AppSettings::messageColor),
                messagePx, cueTitleText, half);
    const QFontMetricsF metrics(cueTitleLabel->font());
    cueTitleLabel->setText(metrics.elidedText(cueTitleText, Qt::ElideRight, textWidth()));
}

// A window built hidden has Qt's placeholder size until it is given one
// (resized, shown) or refreshed from outside. Type fitted to that size would
// never be seen, and every size of every font costs fontconfig a font
// engine: the labels get their text, and their sheets wait for the fit.
bool OutputWindow::typeWaits() const
{
    return !typeAsked && !testAttribute(Qt::WA_Resized) && !isVisible();
}

// The width the labels have: the window's, less the layout's margins.
int OutputWindow::textWidth() const
{
    const QMargins margins = layout()->contentsMargins();
    return std::max(1, width() - margins.left() - margins.right());
}

// Sets `label`'s sheet from `style` at the largest size up to `px` at
// which `sample` fits the window's width, and returns that size. The sheet
// only changes when the size or colour do.
int OutputWindow::applyFitted(QLabel *label, const QString &style, const QColor &color, int px,
                              const QString &sample, int minPx)
{
    if (typeWaits())
        return px;
    // A label's first sheet may change the family it is measured in: it
    // gets one before the first measure, which then loads no font the
    // label never draws.
    if (!fits.contains(label))
        applyStyle(label, styled(style, color, px));
    // Measuring makes fonts of several sizes; a tick mostly asks again what
    // the last one asked.
    const QFont current = label->font();
    const FitQuestion question{sample, current.family(), current.weight(), px, textWidth(), minPx};
    FitAnswer &answer = fits[label];
    if (!(answer.question == question)) {
        answer.question = question;
        answer.px = fittedPx(label, sample, px, question.width, minPx);
    }
    applyStyle(label, styled(style, color, answer.px));
    // A label's first sheet may change the family it is measured in.
    if (label->font().family() != question.family || label->font().weight() != question.weight)
        return applyFitted(label, style, color, px, sample, minPx);
    return answer.px;
}

// A big readout's sheet at the largest size up to `px` at which any text of
// `text`'s length fits, so that the size holds from one second to the next.
int OutputWindow::fitReadout(QLabel *label, const QColor &color, int px, const QString &text)
{
    return applyFitted(label, boldLabelStyle, color, px, widestOfLength(text), 1);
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
        const double ratio = std::max(0, seconds) * double(kProgressMax) / totalSeconds;
        value = int(std::clamp<double>(std::round(ratio), 0, kProgressMax));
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
