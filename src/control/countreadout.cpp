#include "countreadout.h"

#include "appsettings.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "steadylabel.h"
#include "timertext.h"

#include <QTimer>

namespace {

constexpr int kBlinkMs = 500;

const char kStyle[] =
    "color:%1;font-size:48px;font-weight:bold;font-family:monospace;padding:4px 16px;";

} // namespace

CountReadout::CountReadout(const AppSettings *settings, LiveShow *live, OutputWindow *output,
                           SteadyLabel *label, QObject *parent)
    : QObject(parent)
    , settings(settings)
    , live(live)
    , output(output)
    , label(label)
    , blinkTimer(new QTimer(parent))
{
    // Named, and a child of the window, for the window's tests to step it.
    blinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    blinkTimer->setInterval(kBlinkMs);
    connect(blinkTimer, &QTimer::timeout, this, &CountReadout::blinkStep);
    // The copy of the time blinks with the stage's.
    connect(output, &OutputWindow::frameChanged, this, &CountReadout::followStage);
}

void CountReadout::show(int seconds)
{
    updateBlink(seconds);
    draw(seconds);
}

void CountReadout::updateBlink(int seconds)
{
    const bool countingDown = !live->isCountUp();
    if (countingDown && seconds == 0) {
        if (settings->blinkEnabled && !blinkTimer->isActive()) {
            lit = true;
            blinkTimer->start();
            emit blinkStarted();
        }
    } else if (!countingDown || seconds > 0) {
        if (blinkTimer->isActive()) {
            blinkTimer->stop();
            lit = true;
        }
    }
}

void CountReadout::draw(int seconds)
{
    // The operator must never take a black stage for a live one.
    if (live->isBlackout()) {
        label->setText(QStringLiteral("BLACKOUT"));
        setColour(QColor(0xff, 0xff, 0xff));
        return;
    }
    if (!lit)
        return;
    label->setText(TimerText::format(seconds));

    QColor colour = settings->colorOrDefault(&AppSettings::timerColorCritical);
    if (live->isCountUp() || seconds > settings->warningThreshold)
        colour = settings->colorOrDefault(&AppSettings::timerColorNormal);
    else if (seconds > 0)
        colour = settings->colorOrDefault(&AppSettings::timerColorWarning);
    setColour(colour);
}

// The label in `colour`, or with its text transparent for an invalid one.
// Its sheets differ only in that colour: a blink's phase repaints the text,
// not the label's whole width, and each sheet is made once.
void CountReadout::setColour(const QColor &colour)
{
    const QRgb key = colour.isValid() ? colour.rgb() : 0;
    auto sheet = sheets.constFind(key);
    if (sheet == sheets.constEnd()) {
        // A few colours at most; new settings may bring others.
        if (sheets.size() >= 16)
            sheets.clear();
        const QString name = colour.isValid() ? colour.name() : QStringLiteral("transparent");
        sheet = sheets.insert(key, QLatin1String(kStyle).arg(name));
    }
    label->setColourSheet(*sheet);
}

void CountReadout::blinkStep()
{
    lit = !lit;
    if (live->isBlackout())
        return;
    if (lit)
        show(live->remaining());
    else
        setColour(QColor());
}

// The stage's blink changed phase: the copy here follows on the same turn,
// never half a period apart.
void CountReadout::followStage()
{
    if (blinkTimer->isActive() && output->isBlinking() && output->isBlinkLit() != lit) {
        blinkStep();
        // The next own step comes a whole period after the stage's.
        blinkTimer->start();
    }
}
