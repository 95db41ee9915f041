#include "countreadout.h"

#include "appsettings.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "steadylabel.h"
#include "timertext.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kBlinkMs = 500;

const char kStyle[] =
    "color:%1;font-size:48px;font-weight:bold;font-family:monospace;padding:4px 16px;";
// The same with room for the BLACKOUT mark at the right.
const char kMarkedStyle[] =
    "color:%1;font-size:48px;font-weight:bold;font-family:monospace;padding:4px %2px 4px 16px;";

// Black like the stage, in the colour of a warning: it must not be missed,
// nor taken for the time.
const char kMarkStyle[] =
    "QPushButton { background-color:#000000; color:#ffffff; border:2px solid #f87171;"
    " border-radius:4px; font-family:sans-serif; font-size:14px; font-weight:bold;"
    " letter-spacing:1px; padding:4px 10px; min-height:22px; }"
    "QPushButton:hover { border-color:#ffffff; }";
constexpr int kMarkMargin = 10;

} // namespace

CountReadout::CountReadout(const AppSettings *settings, LiveShow *live, OutputWindow *output,
                           SteadyLabel *label, QObject *parent)
    : QObject(parent)
    , settings(settings)
    , live(live)
    , output(output)
    , label(label)
    , blinkTimer(new QTimer(parent))
    , mark(new QPushButton(QStringLiteral("BLACKOUT"), label))
{
    // Inside the label, at its right end: the window's layout is the same
    // with and without it, and the time makes room for it (setColour).
    mark->setObjectName(QStringLiteral("blackoutMark"));
    mark->setStyleSheet(QLatin1String(kMarkStyle));
    mark->setToolTip(QStringLiteral("The stage is black. Click to lift the blackout."));
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setCursor(Qt::PointingHandCursor);
    mark->hide();
    connect(mark, &QPushButton::clicked, this, [this] {
        this->live->setBlackout(false);
        // A click on the time's row leaves any field, as one on the time does.
        this->label->setFocus(Qt::MouseFocusReason);
    });
    label->installEventFilter(this);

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
    if (mark->isHidden() == live->isBlackout()) {
        mark->setVisible(live->isBlackout());
        placeMark();
    }
}

bool CountReadout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::Resize)
        placeMark();
    return QObject::eventFilter(watched, event);
}

void CountReadout::placeMark()
{
    mark->adjustSize();
    mark->move(label->width() - mark->width() - kMarkMargin,
               (label->height() - mark->height()) / 2);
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
// not the label's whole width, and each sheet is made once. While the mark
// shows, the time centres in the room left of it, never under it.
void CountReadout::setColour(const QColor &colour)
{
    const bool marked = live->isBlackout();
    const quint64 key = (quint64(marked) << 32) | (colour.isValid() ? colour.rgb() : 0);
    auto sheet = sheets.constFind(key);
    if (sheet == sheets.constEnd()) {
        // A few colours at most; new settings may bring others.
        if (sheets.size() >= 16)
            sheets.clear();
        const QString name = colour.isValid() ? colour.name() : QStringLiteral("transparent");
        const QString text = marked ? QLatin1String(kMarkedStyle)
                                          .arg(name)
                                          .arg(mark->sizeHint().width() + 2 * kMarkMargin)
                                    : QLatin1String(kStyle).arg(name);
        sheet = sheets.insert(key, text);
    }
    label->setColourSheet(*sheet);
}

void CountReadout::blinkStep()
{
    lit = !lit;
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
