// The operator's live preview of the output: its window, and the pictures
// drawn from what the output painted since the last one.

#include "outputpreview.h"

#include "dialogwatcher.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "painttracker.h"
#include "repaintguard.h"
#include "visibilitywatcher.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

// Twice a second at least, for what the output changes without saying so.
constexpr int kRefreshMs = 500;

const char kNoticeStyle[] = "background-color:#111;color:#ffffff;font-size:40px;font-weight:bold;";
const char kMarkStyle[] = "QLabel { background-color:#000000; color:#ffffff; border:2px solid "
                          "#f87171; border-radius:4px; font-size:16px; font-weight:bold;"
                          " letter-spacing:1px; padding:3px 10px; }";
constexpr int kMarkMargin = 8;

// What lies under the output in its preview, and what render() draws of
// it. On a colour the window fills its own background while it renders;
// the fill beforehand only gives the pixels that colour to start from. An
// image covers the old picture by itself only where it is opaque. Opaque
// either way, so that the preview label copies the picture instead of
// blending it.
struct PreviewBackground
{
    QColor fill;
    QWidget::RenderFlags flags;
};

PreviewBackground previewBackground(const QWidget *output)
{
    const QWidget::RenderFlags flags = QWidget::DrawChildren | QWidget::IgnoreMask;
    if (output->autoFillBackground())
        return {output->palette().color(QPalette::Window), flags};
    return {QColor(0x11, 0x11, 0x11), flags | QWidget::DrawWindowBackground};
}

// `r` scaled, grown to the whole pixels it touches.
QRect scaledOutward(const QRect &r, qreal sx, qreal sy)
{
    const int left = int(std::floor(r.x() * sx));
    const int top = int(std::floor(r.y() * sy));
    const int right = int(std::ceil((r.x() + r.width()) * sx));
    const int bottom = int(std::ceil((r.y() + r.height()) * sy));
    return QRect(left, top, right - left, bottom - top);
}

// Each rectangle of `region` scaled outward, `grow` pixels wider all round
// and kept within `bounds`.
QRegion scaledRegion(const QRegion &region, qreal sx, qreal sy, int grow, const QRect &bounds)
{
    QRegion scaled;
    for (const QRect &r : region)
        scaled += scaledOutward(r, sx, sy).adjusted(-grow, -grow, grow, grow) & bounds;
    return scaled;
}

// The output drawn into `picture`, `scale` preview pixels to an output
// pixel: all of it, or only the device pixels `pixels` when there are any.
// Those are drawn from the output's area behind them, a few pixels wider so
// that whatever reaches into them draws there; the painter's clip keeps the
// drawing inside the pixels that were filled first.
void drawOutput(QWidget *output, QPixmap &picture, const QSizeF &scale, const QRegion &pixels)
{
    const PreviewBackground background = previewBackground(output);
    if (pixels.isEmpty())
        picture.fill(background.fill);
    QPainter painter(&picture);
    QRegion source;
    if (!pixels.isEmpty()) {
        const qreal dpr = picture.devicePixelRatio();
        painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        painter.setClipRegion(pixels);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(pixels.boundingRect(), background.fill);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.resetTransform();
        source = scaledRegion(pixels, 1 / (scale.width() * dpr), 1 / (scale.height() * dpr), 2,
                              output->rect());
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.scale(scale.width(), scale.height());
    // render() puts the source's corner at the offset; the output's own
    // corner stays at the picture's.
    output->render(&painter, source.boundingRect().topLeft(), source, background.flags);
}

// Gives `label` its picture without the repaint of its whole area that
// setPixmap() asks for; the caller updates what changed.
void setPixmapQuietly(QLabel *label, const QPixmap &pixmap)
{
    const RepaintGuard quiet(label);
    label->setPixmap(pixmap);
}

} // namespace

// The preview stays on top of other programs, never of the program's own
// dialogs: it steps aside while one is open.
OutputPreview::OutputPreview(OutputWindow *output, QWidget *owner)
    : QObject(owner)
    , output(output)
    , paints(new PaintTracker(output, this))
{
    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("previewRefresh"));
    refreshTimer->setInterval(kRefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &OutputPreview::refresh);
    setupAside(owner);
}

OutputPreview::~OutputPreview() = default;

void OutputPreview::restartRefresh()
{
    if (window && window->isVisible())
        refreshTimer->start();
}

void OutputPreview::close()
{
    if (window)
        window->close();
}

void OutputPreview::setupAside(QWidget *owner)
{
    auto *dialogs = new DialogWatcher(owner);
    connect(dialogs, &DialogWatcher::dialogsOpenChanged, this, [this](bool open) {
        if (!window)
            return;
        if (open && window->isVisible()) {
            previewAside = true;
            window->hide();
        } else if (!open && previewAside) {
            previewAside = false;
            window->show();
            refresh();
        }
    });
    // Redrawn on the stage's own changes, so the two show the same blink
    // phase and the same second; the refresh timer stays as a floor.
    previewSoon = new QTimer(this);
    previewSoon->setSingleShot(true);
    previewSoon->setInterval(0);
    connect(previewSoon, &QTimer::timeout, this, &OutputPreview::refresh);
    connect(output, &OutputWindow::frameChanged, previewSoon, qOverload<>(&QTimer::start));
    connect(output, &OutputWindow::contentChanged, previewSoon, qOverload<>(&QTimer::start));
    auto *visibility = new VisibilityWatcher(output, this);
    connect(visibility, &VisibilityWatcher::visibilityChanged, previewSoon,
            qOverload<>(&QTimer::start));
}

void OutputPreview::toggle()
{
    if (!output->isVisible())
        return;
    if (!window) {
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        window->setWindowTitle(QStringLiteral("Output Preview"));
        window->resize(640, 360);
        window->setStyleSheet(QStringLiteral("background-color:#111;"));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background-color:#111;"));
        layout->addWidget(label);
        // Over the picture's corner, never in the layout: the picture keeps
        // its size and place.
        blackoutMark = new QLabel(QStringLiteral("BLACKOUT"), label);
        blackoutMark->setObjectName(QStringLiteral("previewBlackoutMark"));
        blackoutMark->setStyleSheet(QLatin1String(kMarkStyle));
        blackoutMark->adjustSize();
        blackoutMark->move(kMarkMargin, kMarkMargin);
        blackoutMark->hide();
    }
    window->setVisible(!window->isVisible());
    refresh();
}

// What the preview says instead of a picture when the stage shows none;
// empty while it shows the stage.
QString OutputPreview::notice() const
{
    if (!output->isVisible() && !OutputPlacement::isPending(output))
        return QStringLiteral("Output hidden");
    return QString();
}

void OutputPreview::refresh()
{
    // Closed or aside, the preview wakes nobody; shown, it looks again at
    // the latest half a second after its last look, so that the stage's
    // own changes, which refresh it anyway, leave the timer nothing to do.
    if (!window || !window->isVisible()) {
        refreshTimer->stop();
        return;
    }
    refreshTimer->start();
    const QString text = notice();
    blackoutMark->setVisible(text.isEmpty() && output->isBlackout());
    if (!text.isEmpty()) {
        if (label->text() != text || !label->pixmap().isNull()) {
            label->setPixmap(QPixmap());
            label->setText(text);
            label->setStyleSheet(QLatin1String(kNoticeStyle));
        }
        // The next picture is drawn whole.
        previewedChange = 0;
        return;
    }
    if (!label->text().isEmpty()) {
        label->clear();
        label->setStyleSheet(QStringLiteral("background-color:#111;"));
    }
    // A message pushed in this turn of the event loop is laid out first,
    // and a repaint the output has pending goes first, so that the picture
    // shows the newest lines and the tracker holds all that changed.
    output->settleMessage();
    QCoreApplication::sendPostedEvents(output, QEvent::UpdateRequest);
    const QRegion painted = paints->take();

    const QSize size = output->size().scaled(label->size(), Qt::KeepAspectRatio);
    if (size.isEmpty() || output->size().isEmpty()) {
        label->setPixmap(QPixmap());
        return;
    }
    const qreal dpr = output->devicePixelRatioF();
    QPixmap picture = label->pixmap();
    const bool sameFrame = !picture.isNull() && picture.size() == size * dpr &&
                           picture.devicePixelRatio() == dpr && output->size() == previewedSize &&
                           dpr == previewedRatio;
    const bool changed = output->changeCount() != previewedChange;
    // Nothing new on the output since the last picture: that picture stands.
    if (sameFrame && !changed && painted.isEmpty())
        return;
    // A change the output did not paint (it is not on screen, say) is not
    // in the tracker's region: only a whole drawing shows it.
    const bool exposed = output->windowHandle() && output->windowHandle()->isExposed();
    const bool partial = sameFrame && !painted.isEmpty() && (!changed || exposed);
    previewedChange = output->changeCount();
    previewedSize = output->size();
    previewedRatio = dpr;

    const QSizeF scale(qreal(size.width()) / output->width(),
                       qreal(size.height()) / output->height());
    // Rounded out to whole device pixels, and one preview pixel wider for
    // what antialiasing and smooth scaling spread into the neighbours.
    const QRegion pixels = partial
                               ? scaledRegion(painted, scale.width() * dpr, scale.height() * dpr,
                                              int(std::ceil(dpr)), QRect(QPoint(), size * dpr))
                               : QRegion();
    // The label lets go of its picture first, so that drawing the next one
    // into the same memory does not copy it.
    setPixmapQuietly(label, QPixmap());
    // Drawn over when it has the size: a new picture of a whole megabyte
    // twice a second costs the system more than the drawing.
    if (!sameFrame) {
        picture = QPixmap(size * dpr);
        picture.setDevicePixelRatio(dpr);
    }
    paints->setRecording(false);
    drawOutput(output, picture, scale, pixels);
    paints->setRecording(true);
    const QRect shownAt =
        label->style()->itemPixmapRect(label->contentsRect(), int(label->alignment()), picture);
    // A picture that covers the whole label paints every pixel of it,
    // opaque: neither the window nor the label need fill their background
    // under it first.
    const bool covers = shownAt.contains(label->rect());
    if (label->testAttribute(Qt::WA_OpaquePaintEvent) != covers)
        label->setAttribute(Qt::WA_OpaquePaintEvent, covers);
    if (!partial) {
        label->setPixmap(picture);
        return;
    }
    setPixmapQuietly(label, picture);
    label->update(scaledRegion(pixels, 1 / dpr, 1 / dpr, 0, QRect(QPoint(), size))
                      .translated(shownAt.topLeft()));
}
