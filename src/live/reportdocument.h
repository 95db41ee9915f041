#pragma once

#include "showreport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QList>
#include <QRectF>

class QPagedPaintDevice;
class QPdfWriter;
class QPainter;

// The show report as pages: the show's title and date, the planned and
// actual start and end, then one table row per cue (number, title with the
// messages shown under it, planned and actual start, planned and actual
// duration, over/under, status) and the totals, with the table's header
// again on every page and "page N of M" at the foot. The same pages go to
// a PDF file and to a printer: it paints on any paged device, in the
// device's own page size and margins.
class ReportDocument
{
    Q_DECLARE_TR_FUNCTIONS(ReportDocument)

public:
    explicit ReportDocument(const ShowReport &report);

    // The A4 PDF file, with the show's title in its document properties.
    QByteArray pdf() const;
    // Paints every page; false when the device cannot be painted on.
    bool paint(QPagedPaintDevice *device) const;
    // How many pages `device` takes; the PDF file's pages.
    int pageCount(QPagedPaintDevice *device) const;
    int pdfPageCount() const;

private:
    void setUp(QPdfWriter &writer) const;
    QString pageTitle() const;
    struct Layout; // the page's fonts and columns on one device

    Layout layoutFor(QPagedPaintDevice *device) const;
    QList<QList<int>> pagesOf(const Layout &layout) const;
    qreal headHeight(const Layout &layout) const;
    qreal rowHeight(const Layout &layout, int row) const;
    void paintHead(QPainter &p, const Layout &layout) const;
    qreal paintTableHeader(QPainter &p, const Layout &layout, qreal y) const;
    qreal paintRow(QPainter &p, const Layout &layout, int row, qreal y) const;
    qreal paintTotals(QPainter &p, const Layout &layout, qreal y) const;
    void paintFoot(QPainter &p, const Layout &layout, int page, int pages) const;

    ShowReport report;
};
