/*
 * Shows a planned-against-actual report in a table and hands it out as CSV, PDF or print. A
 * refresh calls the source function, keeps the answer in `report` and fills the heading, summary
 * and table from that one copy. The export and print methods refresh first, so what goes out is
 * also what the dialog then shows. CSV and PDF bytes both pass through save(), and a failure on
 * any of the three ways ends in fail(), which sets `error` and opens a message box. The choose
 * methods ask for a path or printer and then call those same public methods.
 */
#include "reportdialog.h"

#include "regularfile.h"
#include "reportdocument.h"
#include "showtime.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const char kHeadingStyle[] = "font-size:18px; font-weight:bold;";
const char kSummaryStyle[] = "color:#aaa;";

QString timeText(const std::optional<qint64> &moment)
{
    // The dash holds the place of a missing moment, so the summary keeps its "from – to" shape
    // before the show has ended.
    return moment ? ShowTime::clockText(*moment) : QStringLiteral("\u2014");
}

QString overUnderText(const std::optional<int> &seconds)
{
    // No value and zero differ: without a value the cell stays blank, while zero reads "on time".
    if (!seconds)
        return QString();
    return *seconds == 0 ? QObject::tr("on time") : ShowTime::spanText(*seconds);
}

QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    // A push button in a QDialog is auto-default unless told otherwise, and Return could then
    // start an export.
    b->setAutoDefault(false);
    return b;
}

} // namespace

ReportDialog::ReportDialog(Source source, QWidget *parent)
    : QDialog(parent)
    , source(std::move(source))
{
    setWindowTitle(tr("Tessarin \u2014 Show Report"));
    resize(720, 460);
    heading = new QLabel;
    heading->setTextFormat(Qt::PlainText); // a show file's title is never markup
    heading->setStyleSheet(QLatin1String(kHeadingStyle));
    summary = new QLabel;
    summary->setTextFormat(Qt::PlainText);
    summary->setStyleSheet(QLatin1String(kSummaryStyle));
    summary->setWordWrap(true);

    table = new QTableWidget(0, 6);
    table->setHorizontalHeaderLabels({tr("#"), tr("Cue"), tr("Planned start"), tr("Actual start"),
                                      tr("Over/under"), tr("Status")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    // Column 1 is the cue's title: it takes the width the other columns leave.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    QPushButton *csv = button(tr("Export CSV\u2026"), "exportCsvBtn");
    QPushButton *pdf = button(tr("Export PDF\u2026"), "exportPdfBtn");
    QPushButton *printer = button(tr("Print\u2026"), "printReportBtn");
    // Close has the reject role and so ends the dialog through rejected(). The three others have
    // the action role, which closes nothing, so the report stays open after an export.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(csv, QDialogButtonBox::ActionRole);
    buttons->addButton(pdf, QDialogButtonBox::ActionRole);
    buttons->addButton(printer, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(csv, &QPushButton::clicked, this, &ReportDialog::chooseCsv);
    connect(pdf, &QPushButton::clicked, this, &ReportDialog::choosePdf);
    connect(printer, &QPushButton::clicked, this, &ReportDialog::choosePrinter);

    auto *column = new QVBoxLayout(this);
    column->addWidget(heading);
    column->addWidget(summary);
    column->addWidget(table, 1);
    column->addWidget(buttons);
    // Comes last, because it writes into the labels and the table made above.
    refresh();
}

void ReportDialog::refresh()
{
    // Calling an empty std::function throws, so without a source a default-built report is taken
    // instead.
    report = source ? source() : ShowReport();
    heading->setText(report.hasShow ? report.heading() : tr("No show yet"));
    if (!report.hasShow) {
        summary->setText(tr("Load a running order and run it: the report follows it."));
    } else {
        QString text = tr("Planned %1 \u2013 %2 \u00B7 actual %3 \u2013 %4")
                           .arg(timeText(report.plannedStart), timeText(report.plannedEnd),
                                timeText(report.actualStart), timeText(report.actualEnd));
        if (report.overUnder)
            text += tr(" \u00B7 %1").arg(overUnderText(report.overUnder));
        if (!report.complete)
            text += tr(" \u00B7 the journal stopped at its size limit");
        summary->setText(text);
    }
    fillTable();
}

void ReportDialog::fillTable()
{
    table->setRowCount(int(report.rows.size()));
    for (int r = 0; r < report.rows.size(); ++r) {
        const ShowReport::Row &row = report.rows.at(r);
        // The order here must match the header labels set in the constructor, and the title must
        // stay at index 1, where the tooltip and the stretching column expect it. A missing time
        // is left blank here, unlike the dash in the summary.
        const QString cells[] = {
            QString::number(row.number),
            row.title,
            row.plannedStart ? ShowTime::clockText(*row.plannedStart) : QString(),
            row.actualStart ? ShowTime::clockText(*row.actualStart) : QString(),
            overUnderText(row.overUnder),
            ShowReport::statusName(row.status)};
        for (int c = 0; c < int(std::size(cells)); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 1 && !row.messages.isEmpty())
                item->setToolTip(row.messages.join(u'\n'));
            // The table takes ownership of the item and deletes the one that stood in the cell, so
            // a second refresh leaves no old text or tooltip behind.
            table->setItem(r, c, item);
        }
    }
}

QString ReportDialog::suggestedName(const ShowReport &report, const QString &suffix)
{
    QString name = report.title.isEmpty() ? tr("Show") : report.title;
    // Whatever a title holds, the name stays one name in one folder.
    static const QString kNotInNames = QStringLiteral("/\\:*?\"<>|");
    // Each forbidden or control character becomes a dash, one for one: the title "Day 1/2:
    // Keynote" gives "Day 1-2- Keynote report", followed by the date, if valid, and the suffix.
    for (QChar &c : name) {
        if (kNotInNames.contains(c) || c.category() == QChar::Other_Control)
            c = u'-';
    }
    // Cut first and trimmed after, so that a cut just behind a space leaves no space at the end. A
    // leading dot would hide the file on Unix, so ".intro" becomes "_.intro".
    name = name.left(80).trimmed();
    if (name.startsWith(u'.'))
        name.prepend(u'_');
    name += tr(" report");
    if (report.date.isValid())
        name += u' ' + report.date.toString(Qt::ISODate);
    return name + u'.' + suffix;
}

bool ReportDialog::save(const QString &path, const QByteArray &bytes)
{
    QString why;
    if (!RegularFile::replace(path, bytes, &why)) {
        fail(tr("The report could not be saved to %1.\n%2").arg(path, why));
        return false;
    }
    // Cleared on success, so that lastError() speaks of the latest attempt and not of an earlier
    // one.
    error.clear();
    return true;
}

bool ReportDialog::exportCsv(const QString &path)
{
    refresh();
    return save(path, report.toCsv());
}

bool ReportDialog::exportPdf(const QString &path)
{
    refresh();
    const QByteArray pdf = ReportDocument(report).pdf();
    // Empty bytes mean that no PDF was made. Leaving here keeps an existing file at `path` from
    // being replaced by an empty one.
    if (pdf.isEmpty()) {
        fail(tr("The report could not be made into a PDF file."));
        return false;
    }
    return save(path, pdf);
}

bool ReportDialog::print(QPrinter *printer)
{
    refresh();
    if (!ReportDocument(report).paint(printer)) {
        fail(tr("The printer could not take the report."));
        return false;
    }
    error.clear();
    return true;
}

void ReportDialog::fail(const QString &text)
{
    error = text;
    // The box is not modal and show() returns at once, so the export that failed returns false
    // while the box is still open. The box deletes itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessarin"), text,
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void ReportDialog::chooseCsv()
{
    // The suggested name comes from the report as last refreshed; exportCsv() reads it again
    // before writing. A cancelled dialog gives an empty path, and nothing happens.
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export Report as CSV"),
        QDir::home().filePath(suggestedName(report, QStringLiteral("csv"))),
        tr("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        exportCsv(path);
}

void ReportDialog::choosePdf()
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export Report as PDF"),
        QDir::home().filePath(suggestedName(report, QStringLiteral("pdf"))),
        tr("PDF files (*.pdf);;All files (*)"));
    if (!path.isEmpty())
        exportPdf(path);
}

void ReportDialog::choosePrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    // Name and margins are set before the dialog opens, so it starts from them and the operator's
    // own choices there come after and win.
    printer.setDocName(report.heading());
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Report"));
    if (dialog.exec() == QDialog::Accepted)
        print(&printer);
}
