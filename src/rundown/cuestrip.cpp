/*
 * Draws the running order as one line, the current and next titles with the time offset beside
 * them, and passes the two buttons on to the show controller. A change in the show runs refresh,
 * which builds the texts with the two static functions and keeps them uncut; fitCues then cuts the
 * titles to the label's present width, and does so again on each resize of the label. A notice
 * takes over the same label and holds refresh off until its timer ends.
 */
#include "cuestrip.h"

#include "displaytext.h"
#include "showcontroller.h"
#include "showtime.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// The selectors depend on the object names given in the constructor; a name changed in one place
// only loses its style.
const char kStripStyle[] = "QFrame#cueStrip { background-color:#202a24; border:none; }"
                           "QLabel { color:#e8e8e8; font-size:13px; background:transparent; }"
                           "QLabel#cueStripOffset { font-weight:bold; }"
                           "QLabel#cueStripBlackout { background:#000000; color:#ffffff;"
                           " border:1px solid #f87171; border-radius:3px; font-size:10px;"
                           " font-weight:bold; padding:0 3px; }"
                           "QPushButton { padding:0; min-height:22px; min-width:30px; }";

// Shared by cuesTextFor and fittedCues, so that the cut line is built from the same pieces as the
// uncut one it is measured against.
const QString kDot = QStringLiteral(" \u00B7 ");
const QString kNow = QStringLiteral("NOW ");
const QString kNext = QStringLiteral("NEXT ");
const QString kDash = QStringLiteral("\u2014");

// Positive means late: 80 gives "+01:20 behind".
QString offsetText(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("on time");
    return seconds > 0 ? QStringLiteral("%1 behind").arg(ShowTime::spanText(seconds))
                       : QStringLiteral("%1 ahead").arg(ShowTime::spanText(seconds));
}

QLabel *plainLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    // Titles come from files: shown as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CueStrip::CueStrip(ShowController *show, QWidget *parent)
    : QFrame(parent)
    , controller(show)
{
    setObjectName(QStringLiteral("cueStrip"));
    setStyleSheet(QLatin1String(kStripStyle));
    cuesLabel = plainLabel("cueStripText");
    // However long the titles, the strip never widens the window.
    cuesLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cuesLabel->installEventFilter(this);
    offsetLabel = plainLabel("cueStripOffset");
    blackoutLabel = plainLabel("cueStripBlackout");
    blackoutLabel->setText(QStringLiteral("BLACKOUT"));
    blackoutLabel->setToolTip(tr("The stage is black"));
    // Hidden explicitly, or it would appear together with the strip before any call to
    // setBlackout.
    blackoutLabel->hide();
    previousBtn = new QPushButton(QStringLiteral("\u25C0"));
    nextBtn = new QPushButton(QStringLiteral("\u25B6"));
    previousBtn->setObjectName(QStringLiteral("cuePreviousBtn"));
    nextBtn->setObjectName(QStringLiteral("cueNextBtn"));
    previousBtn->setToolTip(tr("Previous cue"));
    nextBtn->setToolTip(tr("Next cue"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 2, 2);
    // The stretch gives the titles the spare width, while the mark, the offset and the buttons
    // keep the size they ask for.
    row->addWidget(cuesLabel, 1);
    row->addWidget(blackoutLabel);
    row->addWidget(offsetLabel);
    row->addWidget(previousBtn);
    row->addWidget(nextBtn);

    noticeTimer = new QTimer(this);
    noticeTimer->setSingleShot(true);
    noticeTimer->setInterval(3000);
    connect(noticeTimer, &QTimer::timeout, this, &CueStrip::refresh);
    connect(previousBtn, &QPushButton::clicked, show, &ShowController::previous);
    connect(nextBtn, &QPushButton::clicked, show, &ShowController::next);
    connect(show, &ShowController::changed, this, &CueStrip::refresh);
    // Comes last because refresh uses the labels and the timer made above.
    refresh();
}

QString CueStrip::cuesTextFor(const ShowController &show)
{
    const RunningOrder &order = show.order();
    const Cue *cue = order.currentCue();
    // With current at -1 this looks at row 0, so before the show begins the first cue is announced
    // as next.
    const QString next =
        order.isValidIndex(order.current + 1) ? order.cues.at(order.current + 1).title : kDash;
    return kNow + (cue ? cue->title : kDash) + kDot + kNext + next;
}

QString CueStrip::offsetTextFor(const ShowController &show)
{
    const RunningOrder &order = show.order();
    if (!order.currentCue())
        return QString();
    // Tests whether there is an offset, not its value: an offset of 0 still reads "on time".
    if (const std::optional<int> offset = show.forecast().offset)
        return offsetText(*offset);
    // Without a planned start only the cue's own overrun means anything.
    if (const std::optional<int> over = show.overUnder(order.current); over && *over > 0)
        return QStringLiteral("%1 over").arg(ShowTime::spanText(*over));
    return QString();
}

QString CueStrip::text() const
{
    return shownText;
}

// Empty titles tell fittedCues that this is a notice, to be cut at its end. A second notice
// restarts the timer and so gets its full three seconds.
void CueStrip::showNotice(const QString &text)
{
    cuesText = text;
    shownText = text;
    nowTitle.clear();
    nextTitle.clear();
    offsetLabel->clear();
    fitCues();
    noticeTimer->start();
}

void CueStrip::refresh()
{
    // Changes that arrive during a notice need no queue: the timer's timeout calls here again,
    // when it is no longer active, and the show is read as it stands then.
    if (noticeTimer->isActive())
        return;
    const QString offset = offsetTextFor(*controller);
    const QString cues = cuesTextFor(*controller);
    const QString offsetShown = offset.isEmpty() ? QString() : kDot.trimmed() + u' ' + offset;
    // After a notice cuesText still holds the notice's text, so the comparison normally fails and
    // the line comes back.
    if (cues == cuesText && offsetLabel->text() == offsetShown)
        return;
    cuesText = cues;
    shownText = offset.isEmpty() ? cues : cues + kDot + offset;
    const RunningOrder &order = controller->order();
    nowTitle = order.currentCue() ? order.currentCue()->title : kDash;
    nextTitle =
        order.isValidIndex(order.current + 1) ? order.cues.at(order.current + 1).title : kDash;
    offsetLabel->setText(offsetShown);
    // Tool tips guess rich text; titles are plain text.
    setToolTip(DisplayText::asRichText(shownText));
    fitCues();
}

bool CueStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The label already has its new width when this event arrives, so fitCues can measure with it
    // at once.
    if (watched == cuesLabel && event->type() == QEvent::Resize)
        fitCues();
    return QFrame::eventFilter(watched, event);
}

void CueStrip::setBlackout(bool on)
{
    blackoutLabel->setVisible(on);
}

QString CueStrip::shownCuesText() const
{
    return cuesLabel->text();
}

void CueStrip::fitCues()
{
    cuesLabel->setText(fittedCues(cuesLabel->width()));
}

// Both titles keep their start and end, which tell cues apart ("Panel: day
// one" and "Panel: day two"): each loses its middle, a short one lending the
// room it does not need to the other.
QString CueStrip::fittedCues(int width) const
{
    const QFontMetrics metrics = cuesLabel->fontMetrics();
    if (nowTitle.isEmpty() || metrics.horizontalAdvance(cuesText) <= width)
        return metrics.elidedText(cuesText, Qt::ElideRight, width);
    const QString between = kDot + kNext;
    // Only the titles are cut, so the fixed words are taken off first; in a very narrow strip that
    // leaves 0, never a negative width.
    const int room = std::max(0, width - metrics.horizontalAdvance(kNow + between));
    const int nowWidth = metrics.horizontalAdvance(nowTitle);
    const int nextWidth = metrics.horizontalAdvance(nextTitle);
    int nowRoom = room / 2;
    int nextRoom = room - nowRoom;
    // With 300 pixels of room, a current title of 60 and a next one of 400, the halves are 150
    // each; the next title then gets 300 - 60 = 240. When neither title is shorter than its half,
    // the even split stands.
    if (nowWidth < nowRoom)
        nextRoom = room - nowWidth;
    else if (nextWidth < nextRoom)
        nowRoom = room - nextWidth;
    return kNow + metrics.elidedText(nowTitle, Qt::ElideMiddle, nowRoom) + between +
           metrics.elidedText(nextTitle, Qt::ElideMiddle, nextRoom);
}
