/*
 * Lays a show report out on pages and paints it, into a PDF held in memory or onto a paged device
 * handed in. layoutFor() measures fonts and columns for one device, pagesOf() shares the rows out
 * by height, and paint() draws page after page from that list. Measuring and painting are separate
 * passes that must agree: the paint functions repeat the fonts, widths and gaps of headHeight(),
 * rowHeight() and pagesOf(), so a change on one side needs the same change on the other.
 */
#include "reportdocument.h"

#include "showtime.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kPdfDpi = 300;
constexpr qreal kMarginMm = 15;
// Applied on both sides of a cell, so text gets 7 points less than its column: 55 of the 62 in a
// start column.
constexpr qreal kPadPt = 3.5;

const QColor kInk(0x1f, 0x29, 0x37);
const QColor kGrey(0x6b, 0x72, 0x80);
const QColor kRule(0xd1, 0xd5, 0xdb);
const QColor kHeaderFill(0xe5, 0xe7, 0xeb);
const QColor kStripe(0xf5, 0xf6, 0xf8);
const QColor kOver(0xb9, 0x1c, 0x1c);
const QColor kUnder(0x15, 0x80, 0x3d);
const QColor kSkipped(0xb4, 0x53, 0x09);

// The table's columns after the title, in points: what the text needs at
// the body's size, the title taking the rest of the width.
enum Column { Number, Title, PlannedStart, ActualStart, Planned, Actual, OverUnder, Status, Count };
// In the enum's order. The fixed columns add up to 348 points; A4 inside 15 mm margins is about
// 510 wide, which leaves some 162 for the title, whose 0 only keeps it out of the sum.
constexpr qreal kFixedWidthPt[Count] = {20, 0, 62, 62, 46, 46, 56, 56};

QFont font(qreal points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QString timeText(const std::optional<qint64> &moment)
{
    return moment ? ShowTime::clockText(*moment) : QString();
}

// Goes to ShowTime::durationText; ShowTime::spanText is a different function, used for over/under
// below.
QString spanText(const std::optional<int> &seconds)
{
    return seconds ? ShowTime::durationText(*seconds) : QString();
}

// Keeps "no value" apart from zero: absent gives a blank, 0 reads "on time".
QString overUnderText(const std::optional<int> &seconds)
{
    if (!seconds)
        return QString();
    return *seconds == 0 ? QStringLiteral("on time") : ShowTime::spanText(*seconds);
}

QColor overUnderColour(const std::optional<int> &seconds)
{
    if (!seconds || *seconds == 0)
        return kGrey;
    return *seconds > 0 ? kOver : kUnder;
}

// A message the stage showed during the cue, under its title.
QString stageLine(const QString &message)
{
    // Shared by rowHeight() and paintRow(), because the prefix wraps with the message: measuring
    // the bare message could come out a line short.
    return ReportDocument::tr("Stage: %1").arg(message);
}

QColor statusColour(ShowReport::Status status)
{
    switch (status) {
    case ShowReport::Status::Skipped:
    case ShowReport::Status::Interrupted:
        return kSkipped;
    case ShowReport::Status::NotRun:
        return kGrey;
    default:
        return kInk;
    }
}

} // namespace

// Fonts and column edges for one device, in its pixels. The device pointer is borrowed and must
// stay valid while the Layout is in use, since the font measurements go through it.
struct ReportDocument::Layout
{
    QPaintDevice *device = nullptr;
    qreal unit = 1; // device pixels per point
    QRectF page;    // the printable area, from (0, 0)
    QFont heading, subheading, label, value, head, body, small, bold;
    // Left edge of each column, then the table's right edge as x[Count]; that extra entry lets
    // width() work for the last column.
    qreal x[Count + 1] = {};

    qreal pt(qreal points) const { return points * unit; }
    qreal width(Column c) const { return x[c + 1] - x[c]; }
    QRectF cell(Column c, qreal y, qreal h) const
    {
        return QRectF(x[c] + pt(kPadPt), y, width(c) - 2 * pt(kPadPt), h);
    }
    // Lays `text` out `w` wide, at word boundaries or, for a word longer
    // than the width (an address), anywhere; paints it at `at` when given a
    // painter. Its height either way.
    qreal wrap(QPainter *p, const QFont &f, QPointF at, qreal w, const QString &text) const
    {
        QTextLayout layout(text, f, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal h = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line has its height only after its width is set and text has been fitted into it,
            // so this comes before h grows.
            line.setLineWidth(w);
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        if (p)
            layout.draw(p, at);
        return h;
    }
    qreal textHeight(const QFont &f, qreal w, const QString &text) const
    {
        return wrap(nullptr, f, QPointF(), w, text);
    }
    qreal lineHeight(const QFont &f) const { return QFontMetricsF(f, device).height(); }
};

// Keeps its own copy, so later changes to the caller's report do not reach these pages.
ReportDocument::ReportDocument(const ShowReport &report)
    : report(report)
{}

QString ReportDocument::pageTitle() const
{
    return report.title.isEmpty() ? tr("Show") : report.title;
}

ReportDocument::Layout ReportDocument::layoutFor(QPagedPaintDevice *device) const
{
    Layout l;
    l.device = device;
    // At 300 dpi a point is about 4.17 pixels. The horizontal resolution serves for heights too,
    // so the layout relies on the device having the same one both ways.
    l.unit = device->logicalDpiX() / 72.0;
    const QRect pixels = device->pageLayout().paintRectPixels(device->logicalDpiX());
    l.page = QRectF(0, 0, pixels.width(), pixels.height());
    l.heading = font(17, true);
    l.subheading = font(9.5);
    l.label = font(6.5, true);
    l.value = font(11, true);
    l.head = font(7, true);
    l.body = font(8.5);
    l.small = font(7, false, true);
    l.bold = font(8.5, true);
    qreal fixed = 0;
    for (qreal w : kFixedWidthPt)
        fixed += l.pt(w);
    qreal at = 0;
    for (int c = 0; c < Count; ++c) {
        l.x[c] = at;
        // The title gets what the fixed columns leave, but at least 80 points; below 428 points of
        // printable width the table is therefore wider than the page.
        at += c == Title ? std::max(l.pt(80), l.page.width() - fixed) : l.pt(kFixedWidthPt[c]);
    }
    l.x[Count] = at;
    return l;
}

// Distance from the top of the first page to the table. The terms follow paintHead() step by step,
// with 14 points of space at the end. The title is measured wrapped, so a long one moves the table
// down.
qreal ReportDocument::headHeight(const Layout &l) const
{
    return l.textHeight(l.heading, l.page.width(), pageTitle()) + l.pt(4) +
           l.lineHeight(l.subheading) + l.pt(12) + l.lineHeight(l.label) + l.lineHeight(l.value) +
           l.pt(14);
}

// The taller of two stacks, plus padding: the title with its messages, or the planned duration
// with its "until" line. If body lines are 10 high and small ones 8, a one-line title needs 10, an
// "until" raises the row to 18, and a two-line title makes it 20.
qreal ReportDocument::rowHeight(const Layout &l, int index) const
{
    const ShowReport::Row &row = report.rows.at(index);
    const qreal w = l.width(Title) - 2 * l.pt(kPadPt);
    qreal h = l.textHeight(l.body, w, row.title);
    for (const QString &text : row.messages)
        h += l.textHeight(l.small, w, stageLine(text));
    const qreal planned = l.lineHeight(l.body) + (row.endsAt ? l.lineHeight(l.small) : 0);
    return std::max(h, planned) + 2 * l.pt(kPadPt);
}

// Rows page by page: the first page under the head, every page under the
// table's header and above the foot; the totals row stays with the last.
QList<QList<int>> ReportDocument::pagesOf(const Layout &l) const
{
    const qreal header = l.lineHeight(l.head) + 2 * l.pt(kPadPt);
    const qreal bottom = l.page.height() - l.lineHeight(l.small) - l.pt(10);
    const qreal totals = l.lineHeight(l.bold) + 2 * l.pt(kPadPt) + l.pt(2);
    // The inner braces put one empty page in the list, so last() is valid from the start and a
    // report without rows still gives a page.
    QList<QList<int>> pages{{}};
    qreal y = headHeight(l) + header;
    for (int i = 0; i < report.rows.size(); ++i) {
        const qreal h = rowHeight(l, i);
        const bool last = i == report.rows.size() - 1;
        // A page takes its first row whatever the height, so an oversized row leaves no empty page
        // before it. Only the last row must leave room for the totals: with bottom 1000, y 960, h
        // 30 and totals 20, an earlier row ends at 990 and stays, while the last would need 1010
        // and moves to a new page with the totals.
        if (!pages.last().isEmpty() && y + h + (last ? totals : 0) > bottom) {
            pages.append(QList<int>());
            // Later pages open with a single heading line; paint() advances by the same amount.
            y = l.lineHeight(l.subheading) + l.pt(8) + header;
        }
        pages.last().append(i);
        y += h;
    }
    return pages;
}

// Measures without starting a painter. The count holds for the device's present page size, margins
// and resolution.
int ReportDocument::pageCount(QPagedPaintDevice *device) const
{
    return int(pagesOf(layoutFor(device)).size());
}

void ReportDocument::paintHead(QPainter &p, const Layout &l) const
{
    p.setPen(kInk);
    p.setFont(l.heading);
    const qreal titleH = l.textHeight(l.heading, l.page.width(), pageTitle());
    l.wrap(&p, l.heading, QPointF(0, 0), l.page.width(), pageTitle());
    qreal y = titleH + l.pt(4);
    p.setFont(l.subheading);
    p.setPen(kGrey);
    const QString when = report.date.isValid()
                             ? QLocale(QLocale::English).toString(report.date, QLocale::LongFormat)
                             : QString();
    p.drawText(QRectF(0, y, l.page.width(), l.lineHeight(l.subheading)), Qt::AlignLeft,
               when.isEmpty() ? tr("Show report") : tr("Show report \u00B7 %1").arg(when));
    y += l.lineHeight(l.subheading) + l.pt(12);

    // Position matters: the loop below picks out index 4 to colour the over/under figure.
    const std::pair<QString, QString> figures[] = {
        {tr("PLANNED START"), timeText(report.plannedStart)},
        {tr("ACTUAL START"), timeText(report.actualStart)},
        {tr("PLANNED END"), timeText(report.plannedEnd)},
        {tr("ACTUAL END"), timeText(report.actualEnd)},
        {tr("OVER/UNDER"), overUnderText(report.overUnder)},
    };
    const qreal w = l.page.width() / std::size(figures);
    for (size_t i = 0; i < std::size(figures); ++i) {
        const qreal x = w * qreal(i);
        p.setFont(l.label);
        p.setPen(kGrey);
        p.drawText(QRectF(x, y, w, l.lineHeight(l.label)), Qt::AlignLeft, figures[i].first);
        p.setFont(l.value);
        p.setPen(i == 4 ? overUnderColour(report.overUnder) : kInk);
        const QString text =
            figures[i].second.isEmpty() ? QStringLiteral("\u2014") : figures[i].second;
        p.drawText(QRectF(x, y + l.lineHeight(l.label), w, l.lineHeight(l.value)), Qt::AlignLeft,
                   text);
    }
}

qreal ReportDocument::paintTableHeader(QPainter &p, const Layout &l, qreal y) const
{
    const qreal h = l.lineHeight(l.head) + 2 * l.pt(kPadPt);
    p.fillRect(QRectF(0, y, l.x[Count], h), kHeaderFill);
    p.setFont(l.head);
    p.setPen(kInk);
    // In the order of Column, since the loop uses c for both the name and its cell.
    const QString names[Count] = {
        tr("#"),       tr("Cue"),    tr("Planned start"), tr("Actual start"),
        tr("Planned"), tr("Actual"), tr("Over/under"),    tr("Status")};
    for (int c = 0; c < Count; ++c)
        p.drawText(l.cell(Column(c), y + l.pt(kPadPt), l.lineHeight(l.head)), Qt::AlignLeft,
                   names[c]);
    return y + h;
}

qreal ReportDocument::paintRow(QPainter &p, const Layout &l, int index, qreal y) const
{
    const ShowReport::Row &row = report.rows.at(index);
    const qreal h = rowHeight(l, index);
    // The index runs over the whole report, so the stripes keep alternating across a page break.
    // The fill comes first because later drawing covers it.
    if (index % 2 == 1)
        p.fillRect(QRectF(0, y, l.x[Count], h), kStripe);
    p.setPen(QPen(kRule, l.pt(0.4)));
    p.drawLine(QPointF(0, y + h), QPointF(l.x[Count], y + h));

    const qreal top = y + l.pt(kPadPt);
    const qreal line = l.lineHeight(l.body);
    const auto text = [&](Column c, const QString &s, const QColor &colour, const QFont &f) {
        p.setFont(f);
        p.setPen(colour);
        p.drawText(l.cell(c, top, line), Qt::AlignLeft, s);
    };
    text(Number, QString::number(row.number), kGrey, l.body);
    text(PlannedStart, timeText(row.plannedStart), kInk, l.body);
    text(ActualStart, timeText(row.actualStart), kInk, l.body);
    text(Planned, spanText(row.plannedDuration), kInk, l.body);
    text(Actual, spanText(row.actualDuration), kInk, l.body);
    text(OverUnder, overUnderText(row.overUnder), overUnderColour(row.overUnder), l.bold);
    text(Status, ShowReport::statusName(row.status), statusColour(row.status),
         row.status == ShowReport::Status::Done ? l.body : l.small);
    // rowHeight() adds the space for this second line under the same condition.
    if (row.endsAt) {
        p.setFont(l.small);
        p.setPen(kGrey);
        p.drawText(l.cell(Planned, top + line, l.lineHeight(l.small)), Qt::AlignLeft,
                   tr("until %1").arg(ShowTime::timeOfDayText(*row.endsAt)));
    }

    // Has to be the width rowHeight() measured with, or the text would break into other lines than
    // the row has room for.
    const qreal w = l.width(Title) - 2 * l.pt(kPadPt);
    qreal at = top;
    p.setFont(l.body);
    p.setPen(kInk);
    // The returned height moves `at` past however many lines the title took, so the messages start
    // right beneath it.
    at += l.wrap(&p, l.body, l.cell(Title, at, 0).topLeft(), w, row.title);
    p.setFont(l.small);
    p.setPen(kGrey);
    for (const QString &message : row.messages) {
        at += l.wrap(&p, l.small, l.cell(Title, at, 0).topLeft(), w, stageLine(message));
    }
    return y + h;
}

// Gap, padding and line add up to the `totals` height that pagesOf() kept free below the last row.
qreal ReportDocument::paintTotals(QPainter &p, const Layout &l, qreal y) const
{
    y += l.pt(2);
    p.setPen(QPen(kInk, l.pt(0.8)));
    p.drawLine(QPointF(0, y), QPointF(l.x[Count], y));
    const qreal top = y + l.pt(kPadPt);
    const qreal line = l.lineHeight(l.bold);
    const auto text = [&](Column c, const QString &s, const QColor &colour) {
        p.setFont(l.bold);
        p.setPen(colour);
        p.drawText(l.cell(c, top, line), Qt::AlignLeft, s);
    };
    text(Title, tr("Total"), kInk);
    text(PlannedStart, timeText(report.plannedStart), kInk);
    text(ActualStart, timeText(report.actualStart), kInk);
    text(Planned, spanText(report.plannedTotal()), kInk);
    text(Actual, spanText(report.actualTotal()), kInk);
    text(OverUnder, overUnderText(report.overUnder), overUnderColour(report.overUnder));
    return top + line + l.pt(kPadPt);
}

void ReportDocument::paintFoot(QPainter &p, const Layout &l, int page, int pages) const
{
    const qreal h = l.lineHeight(l.small);
    const QRectF foot(0, l.page.height() - h, l.page.width(), h);
    p.setFont(l.small);
    p.setPen(kGrey);
    QString left = tr("Tessarin show report \u00B7 %1").arg(report.heading());
    if (!report.complete)
        left += tr(" \u00B7 the journal stopped at its size limit");
    p.drawText(foot, Qt::AlignLeft, left);
    p.drawText(foot, Qt::AlignRight, tr("Page %1 of %2").arg(page).arg(pages));
}

bool ReportDocument::paint(QPagedPaintDevice *device) const
{
    const Layout l = layoutFor(device);
    // The division into pages is complete before anything is drawn, because each foot names the
    // total.
    const QList<QList<int>> pages = pagesOf(l);
    QPainter p;
    if (!p.begin(device))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    for (int n = 0; n < pages.size(); ++n) {
        // begin() has already opened the first page, so only the later ones are asked for.
        if (n > 0)
            device->newPage();
        qreal y = 0;
        if (n == 0) {
            paintHead(p, l);
            y = headHeight(l);
        } else {
            p.setFont(l.subheading);
            p.setPen(kGrey);
            p.drawText(QRectF(0, 0, l.page.width(), l.lineHeight(l.subheading)), Qt::AlignLeft,
                       report.heading());
            y = l.lineHeight(l.subheading) + l.pt(8);
        }
        y = paintTableHeader(p, l, y);
        for (int row : pages.at(n))
            y = paintRow(p, l, row, y);
        // A report with a show but no rows gets its totals directly under the table's header.
        if (n == pages.size() - 1 && report.hasShow)
            paintTotals(p, l, y);
        paintFoot(p, l, n + 1, int(pages.size()));
    }
    return p.end();
}

// Gives an empty array when painting fails, so callers can tell failure by isEmpty().
QByteArray ReportDocument::pdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the writer before `bytes` is returned. `bytes` is declared ahead of the
        // buffer that points at it, and so outlives it.
        QPdfWriter writer(&buffer);
        setUp(writer);
        if (!paint(&writer))
            return QByteArray();
    }
    return bytes;
}

int ReportDocument::pdfPageCount() const
{
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter writer(&nowhere);
    setUp(writer);
    return pageCount(&writer);
}

// Used by pdf() and pdfPageCount() alike, so the count matches the file. It must run before
// layoutFor(), which reads the resolution and margins set here.
void ReportDocument::setUp(QPdfWriter &writer) const
{
    writer.setResolution(kPdfDpi);
    writer.setTitle(report.heading());
    writer.setCreator(QStringLiteral("Tessarin"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
}
