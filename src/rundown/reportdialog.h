#pragma once

#include "showreport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPrinter;
class QTableWidget;

// "Show Report": the show planned against actual, cue by cue, with its
// totals, and three ways out of the program: a CSV file for a spreadsheet,
// a PDF file (A4) and the printer. Each takes the report as it is at that
// moment. Files are written whole or not at all, never through a link.
class ReportDialog final : public QDialog
{
    Q_OBJECT

public:
    using Source = std::function<ShowReport()>;

    explicit ReportDialog(Source source, QWidget *parent = nullptr);

    // Reads the report again and shows it.
    void refresh();
    const ShowReport &shown() const { return report; }

    // False with the reason in lastError(), which a message box shows too.
    bool exportCsv(const QString &path);
    bool exportPdf(const QString &path);
    bool print(QPrinter *printer);
    QString lastError() const { return error; }

    // "Walk Day 1 report 2026-05-04.csv": a file name from the heading.
    static QString suggestedName(const ShowReport &report, const QString &suffix);

private:
    void fillTable();
    void chooseCsv();
    void choosePdf();
    void choosePrinter();
    bool save(const QString &path, const QByteArray &bytes);
    void fail(const QString &text);

    Source source;
    ShowReport report;
    QLabel *heading = nullptr;
    QLabel *summary = nullptr;
    QTableWidget *table = nullptr;
    QString error;
};
