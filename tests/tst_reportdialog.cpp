/*
 * Tests the report dialog, its files and its printed pages, mostly against a show that has partly
 * run. Before a test, init() starts recording with the old journal directory removed;
 * runSomeOfAShow() then drives a five-cue show, and the test compares what the dialog, a file or
 * the remote gives with the journal's own report. The tests of page breaks and file names fill in
 * a ShowReport by hand, so they need no running show. PDF output is checked by searching its raw
 * bytes with pdfTitle() and pdfPages().
 */
#include "controlfixture.h"
#include "liveremote.h"
#include "pathkind.h"
#include "reportdialog.h"
#include "reportdocument.h"
#include "runningorderwindow.h"
#include "showdesk.h"
#include "testsupport.h"
#include "walkdayshow.h"

#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

// The report at the operator's desk: "Report…" in the Running Order window
// opens it; its CSV file is the report's CSV, its PDF an A4 document with
// the show's title, and the printer takes the same pages; a long show goes
// over pages; the remote control's report is the same report.
class TestReportDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportButtonOpensIt();
    void csvFileIsTheReport();
    void pdfHasTheShowsTitle();
    void printerTakesThePages();
    void longShowGoesOverPages();
    void filesAreNeverWrittenThroughALink();
    // Qt Test calls this slot first and then runs suggestedNames() once for each row, with init()
    // and cleanup() around each run.
    void suggestedNames_data();
    void suggestedNames();
    void remoteReportIsTheJournals();

private:
    void runSomeOfAShow();
    static QString pdfTitle(const QByteArray &pdf);
    static int pdfPages(const QByteArray &pdf);

    std::unique_ptr<ControlFixture> f;
    // Holds the files a test writes; the directory and its contents are deleted with the object.
    std::unique_ptr<QTemporaryDir> files;
};

void TestReportDialog::init()
{
    // This has to come before the fixture is built: a journal that an earlier test left on disk
    // would otherwise still be there when recording starts, and its entries could end up in this
    // test's report.
    QDir(QFileInfo(ShowJournal::path()).absolutePath()).removeRecursively();
    f = std::make_unique<ControlFixture>();
    f->control->startRecording();
    files = std::make_unique<QTemporaryDir>();
}

void TestReportDialog::cleanup()
{
    // The fixture goes first because its show may have been loaded with a path inside the
    // temporary directory, which the next line deletes.
    f.reset();
    files.reset();
}

// Leaves the show paused in its second cue. The first cue ran, got a message and was left through
// nextCue(), so the report calls it "done" and the second "stopped". The checks on table rows 0
// and 1 rest on this order of calls.
void TestReportDialog::runSomeOfAShow()
{
    ShowController *show = f->control->showDesk()->controller();
    show->load(WalkDayShow::plan(), files->filePath(QStringLiteral("walk.tessarin-show")));
    f->live.goToCue(0);
    f->live.start();
    // Sent while the first cue is running, which is why it appears in the tool tip of row 0.
    f->live.pushMessage(QStringLiteral("Doors are open"));
    f->live.nextCue();
    f->live.pause();
}

// The document title as QPdfWriter keeps it in the file's information:
// UTF-16 big-endian after a byte-order mark, as a hex string or a literal.
QString TestReportDialog::pdfTitle(const QByteArray &pdf)
{
    // Reading the PDF as Latin-1 turns each byte into one character, so the pattern can search a
    // file that is partly binary. The byte-order mark is matched outside the group and does not
    // reach the title.
    static const QRegularExpression hex(QStringLiteral("/Title\\s*<FEFF([0-9A-Fa-f]*)>"));
    const QRegularExpressionMatch m = hex.match(QString::fromLatin1(pdf));
    if (m.hasMatch()) {
        const QByteArray utf16 = QByteArray::fromHex(m.captured(1).toLatin1());
        QString title;
        // Two bytes make one UTF-16 unit, high byte first: 00 57 gives 0x0057, "W". The bound i +
        // 1 < size leaves out an odd last byte instead of reading past the end.
        for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
            title += QChar(char16_t((uchar(utf16.at(i)) << 8) | uchar(utf16.at(i + 1))));
        return title;
    }
    // No hex string was found, so look for the literal form, where the UTF-16 bytes stand as they
    // are between parentheses.
    const qsizetype at = pdf.indexOf("/Title (\xfe\xff");
    if (at < 0)
        return QString();
    // Skips the ten bytes just matched: eight for "/Title (" and two for the byte-order mark.
    const qsizetype from = at + 10;
    const qsizetype to = pdf.indexOf(')', from);
    const QByteArray utf16 = pdf.mid(from, to - from);
    QString title;
    for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
        title += QChar(char16_t((uchar(utf16.at(i)) << 8) | uchar(utf16.at(i + 1))));
    return title;
}

int TestReportDialog::pdfPages(const QByteArray &pdf)
{
    // The [^s] keeps out "/Type /Pages", the node of the page tree, which would otherwise add to
    // the count. It also means that some character must follow "/Page".
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

void TestReportDialog::reportButtonOpensIt()
{
    runSomeOfAShow();
    ShowDesk *desk = f->control->showDesk();
    // The button belongs to the Running Order window, so that window has to be open before the
    // button can be looked up.
    desk->openOrderWindow();
    auto *button = desk->orderWindow()->findChild<QPushButton *>(QStringLiteral("reportBtn"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Report\u2026"));
    button->click();

    ReportDialog *dialog = desk->reportDialog();
    QVERIFY(dialog->isVisible());
    for (const char *name : {"exportCsvBtn", "exportPdfBtn", "printReportBtn"})
        QVERIFY2(dialog->findChild<QPushButton *>(QLatin1String(name)), name);
    auto *table = dialog->findChild<QTableWidget *>();
    // One row for each cue of the plan, including those the show has not reached.
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Welcome"));
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("done"));
    QCOMPARE(table->item(1, 5)->text(), QStringLiteral("stopped"));
    // The tool tip joins the cue's own message and the one pushed during the run, a line for each.
    QCOMPARE(table->item(0, 1)->toolTip(), QStringLiteral("Welcome to Walk Day 1\nDoors are open"));
}

void TestReportDialog::csvFileIsTheReport()
{
    runSomeOfAShow();
    ReportDialog *dialog = f->control->showDesk()->reportDialog();
    const QString path = files->filePath(QStringLiteral("report.csv"));
    QVERIFY(dialog->exportCsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // The file is compared byte for byte with a CSV made straight from the journal, so the dialog
    // may not add a byte-order mark or change line ends.
    QCOMPARE(csv, f->control->showJournal()->report().toCsv());
    QVERIFY(csv.startsWith("Cue,Title,Planned start,"));
    QCOMPARE(csv.count("\r\n"), 7); // header, five cues, total
}

void TestReportDialog::pdfHasTheShowsTitle()
{
    // This show has its own journal and a fixed date, so the title can be compared as a whole,
    // date included.
    WalkDayShow show;
    show.runShow();
    const ShowReport report = show.journal->report();
    const QByteArray pdf = ReportDocument(report).pdf();
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.size() > 2000);
    QCOMPARE(pdfTitle(pdf), QStringLiteral("Walk Day 1 \u2013 2026-05-04"));
    QCOMPARE(pdfPages(pdf), 1);
    // A4: 595 x 842 points.
    QVERIFY(pdf.contains("/MediaBox [0 0 595") || pdf.contains("/MediaBox [0 0 594"));

    ShowController *rundown = f->control->showDesk()->controller();
    rundown->load(WalkDayShow::plan());
    const QString path = files->filePath(QStringLiteral("report.pdf"));
    // The dialog gets its report from this function and not from the fixture's journal. The lambda
    // holds a reference, so report must outlive the dialog; it does, being declared earlier in the
    // same scope.
    ReportDialog dialog([&report] { return report; });
    QVERIFY(dialog.exportPdf(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(pdfTitle(file.readAll()), QStringLiteral("Walk Day 1 \u2013 2026-05-04"));
}

void TestReportDialog::printerTakesThePages()
{
    runSomeOfAShow();
    QPrinter printer(QPrinter::HighResolution);
    // With PDF as its output format, QPrinter writes to the file named below, so the test needs no
    // real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = files->filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(path);
    QVERIFY(f->control->showDesk()->reportDialog()->print(&printer));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfPages(pdf), 1);
}

void TestReportDialog::longShowGoesOverPages()
{
    ShowReport report;
    report.hasShow = true;
    report.title = QStringLiteral("Festival");
    report.date = QDate(2026, 7, 1);
    for (int i = 0; i < 150; ++i) {
        ShowReport::Row row;
        row.number = i + 1;
        // Pads the titles with 0 to 120 letters in steps of 20, so that rows differ in length: for
        // i = 13, 13 % 7 is 6 and the padding is 120.
        row.title = QStringLiteral("Act %1 ").arg(i + 1) + QString(i % 7 * 20, u'x');
        // Starts are as far apart as a cue is long, so the cues follow each other without a gap:
        // row 0 starts at 36000, row 1 at 36300.
        row.plannedStart = 36000 + i * 300;
        row.plannedDuration = 300;
        if (i % 10 == 0)
            row.messages = {QStringLiteral("Five minutes"), QStringLiteral("Wrap up")};
        report.rows.append(row);
    }
    const ReportDocument document(report);
    const int pages = document.pdfPageCount();
    QVERIFY(pages >= 4);
    // The page count the document states must agree with the pages found in the bytes it writes.
    QCOMPARE(pdfPages(document.pdf()), pages);
    // A printer's smaller page takes more of them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A5));
    QVERIFY(document.pageCount(&printer) > pages);
}

void TestReportDialog::filesAreNeverWrittenThroughALink()
{
    runSomeOfAShow();
    const QString target = files->filePath(QStringLiteral("elsewhere.csv"));
    const QString link = files->filePath(QStringLiteral("report.csv"));
    // The known content shows later whether the export reached this file: opening the link for
    // writing would follow it and replace "mine".
    QVERIFY(PathKind::write(target, "mine\n"));
    QVERIFY(QFile::link(target, link));
    ReportDialog *dialog = f->control->showDesk()->reportDialog();
    QVERIFY(!dialog->exportCsv(link));
    QVERIFY(dialog->lastError().contains(QStringLiteral("symbolic link")));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("mine\n"));
}

void TestReportDialog::suggestedNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Walk Day 1"
                           << "Walk Day 1 report 2026-05-04.pdf";
    // The slash and the colon each become a hyphen, while "&" and spaces stay: "1/2:" turns into
    // "1-2-".
    QTest::newRow("slashes and colons") << "Day 1/2: Q&A"
                                        << "Day 1-2- Q&A report 2026-05-04.pdf";
    // A leading dot would hide the file on Unix systems, so an underscore goes in front and the
    // dots are kept.
    QTest::newRow("hidden") << "..secret"
                            << "_..secret report 2026-05-04.pdf";
    QTest::newRow("no title") << ""
                              << "Show report 2026-05-04.pdf";
}

void TestReportDialog::suggestedNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    ShowReport report;
    report.title = title;
    report.date = QDate(2026, 5, 4);
    QCOMPARE(ReportDialog::suggestedName(report, QStringLiteral("pdf")), name);
}

void TestReportDialog::remoteReportIsTheJournals()
{
    runSomeOfAShow();
    LiveRemote remote(&f->live, &f->settings, f->control->stageFeed());
    // A remote without a journal must give an empty report, so this check has to run before
    // setJournal().
    QVERIFY(remote.report().json.isEmpty()); // no journal given: no report
    remote.setJournal(f->control->showJournal());
    const ShowReport report = f->control->showJournal()->report();
    QCOMPARE(remote.report().csv, report.toCsv());
    QCOMPARE(remote.report().json, report.toJson());
    QCOMPARE(remote.report().json.value(QLatin1String("title")).toString(),
             QStringLiteral("Walk Day 1"));
}

TESSARIN_TEST_MAIN(TestReportDialog)
#include "tst_reportdialog.moc"
