#include "outputwindow.h"

#include "appsettings.h"

// Placeholder until the output window lands.
OutputWindow::OutputWindow(AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
{
}

void OutputWindow::setViewMode(int mode) { viewMode = mode; }
void OutputWindow::setMessage(const QString &) {}
void OutputWindow::clearMessage() {}
void OutputWindow::setTotalSeconds(int secs) { totalSeconds = std::max(1, secs); }
void OutputWindow::onTimerTick(int s) { seconds = s; }
void OutputWindow::refreshSettings() {}
void OutputWindow::setCountUp(bool up) { countUp = up; }
void OutputWindow::paintEvent(QPaintEvent *event) { QWidget::paintEvent(event); }
void OutputWindow::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }
void OutputWindow::showEvent(QShowEvent *event) { QWidget::showEvent(event); }
void OutputWindow::tickClock() {}
void OutputWindow::tickBlink() {}
