// The output window's message, set over up to three lines by
// MessageLayout, and its flash.

#include "outputwindow.h"

#include "appsettings.h"
#include "readoutlabel.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>

#include <algorithm>

namespace {

const QString messageStyle =
    QStringLiteral("color:%1;font-size:%2px;background-color:transparent;");
// The flash's lit phase: the message's colours swapped.
const QString invertedStyle = QStringLiteral("color:%1;font-size:%2px;background-color:%3;");

constexpr int kFlashStepMs = 300;
// Inverted at the odd steps: three times, and plain again at the last.
constexpr int kFlashSteps = 6;
// The gap between the message and the bar.
constexpr int kBarGap = 8;

} // namespace

void OutputWindow::setupMessage()
{
    flashTimer.setInterval(kFlashStepMs);
    connect(&flashTimer, &QTimer::timeout, this, &OutputWindow::tickFlash);
    messageSoon.setSingleShot(true);
    messageSoon.setInterval(0);
    connect(&messageSoon, &QTimer::timeout, this, &OutputWindow::renderMessage);
}

// A client can push messages faster than the stage draws them: the lines
// wait for the event loop, and the text set last by then is the one laid
// out. The timer is started by the first push of a turn and left running
// by the others.
void OutputWindow::scheduleMessage()
{
    if (!messageSoon.isActive())
        messageSoon.start();
}

void OutputWindow::settleMessage()
{
    if (messageSoon.isActive())
        renderMessage();
}

// Wrapped over up to three lines; smaller, down to half its size, only when
// three lines are not enough; cut with an ellipsis only past that.
void OutputWindow::renderMessage()
{
    // Laid out now, with the newest text: nothing waits any more.
    messageSoon.stop();
    const QFont measured = messageLabel->font();
    const MessageLayout::Result &fit = fitMessage();
    const QString sheet =
        messageInverted()
            ? invertedStyle.arg(settings->colorOrDefault(&AppSettings::bgColor).name())
                  .arg(fit.px)
                  .arg(settings->colorOrDefault(&AppSettings::messageColor).name())
            : messageStyle.arg(settings->colorOrDefault(&AppSettings::messageColor).name())
                  .arg(fit.px);
    applyStyle(messageLabel, sheet);
    // A first sheet may change the family the fit was measured in.
    if (messageLabel->font().family() != measured.family() ||
        messageLabel->font().weight() != measured.weight()) {
        renderMessage();
        return;
    }
    // A plain-text label draws every line in the direction of its whole
    // text, as the field does: mixed-direction text reads the same in both.
    messageLabel->setText(fit.lines.join(QLatin1Char('\n')));
}

const MessageLayout::Result &OutputWindow::fitMessage()
{
    return messageLayout.fit(messageText, messageLabel->font(), messagePx, (messagePx + 1) / 2,
                             textWidth(), messageRoom());
}

// The height the message may take at most: the window's, less its margins,
// the gap, the bar and the lines of the readouts it shows, each counted at
// MessageLayout's line height (as the web view counts them). Where the time
// leaves too little, the message is cut rather than the time.
int OutputWindow::messageRoom() const
{
    const QMargins margins = layout()->contentsMargins();
    int room = height() - margins.top() - margins.bottom() - kBarGap - progressBar->height();
    for (const QLabel *readout :
         {static_cast<const QLabel *>(timerLabel), static_cast<const QLabel *>(clockLabel),
          static_cast<const QLabel *>(cueTitleLabel)}) {
        if (readout->isVisibleTo(this))
            room -= int(readout->font().pixelSize() * MessageLayout::kLineHeight);
    }
    return std::max(1, room);
}

void OutputWindow::flashMessage()
{
    if (messageText.isEmpty())
        return;
    ++changes;
    ++flashId;
    flashPhase = 1;
    flashTimer.start();
    renderMessage();
    emit contentChanged();
}

void OutputWindow::tickFlash()
{
    ++changes;
    if (++flashPhase >= kFlashSteps) {
        flashTimer.stop();
        flashPhase = 0;
        renderMessage();
        emit contentChanged();
        return;
    }
    renderMessage();
}
