// The show files at the control window, as the operator meets them: a
// pipe or a folder chosen in Open… mid-show, Save after someone else edited
// the file, a spreadsheet that brings no cue.

#include "controlfixture.h"
#include "csvimport.h"
#include "messageboxwatcher.h"
#include "pathkind.h"
#include "runningorderwindow.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "showfile.h"
#include "testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>

// Drives the control window's ShowDesk against paths in a temporary folder, then checks the return
// value, the controller's state, lastError() and the boxes that were shown. Qt Test runs the _data
// slot of the same name before a test and calls the test once per row, so a column name and type
// must match its QFETCH exactly.
class TestShowDeskFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so no row depends on what an earlier one left in
    // the store.
    void init() { TestSupport::clearStore(); }
    void cleanup();
    void openingWhatIsNoFileKeepsTheShow_data();
    void openingWhatIsNoFileKeepsTheShow();
    void saveNoticesAChangedFile_data();
    void saveNoticesAChangedFile();
    void importSaysWhyNothingCame_data();
    void importSaysWhyNothingCame();
};

namespace {

// Only titles are set; the rest of each cue keeps its defaults. The tests tell shows apart by the
// order's title, so "Gala" must stay different from "Ours" and "Theirs".
RunningOrder gala()
{
    RunningOrder order;
    order.title = QStringLiteral("Gala");
    for (const char *title : {"Doors", "Welcome", "Keynote"}) {
        Cue cue;
        cue.title = QString::fromLatin1(title);
        order.cues.append(cue);
    }
    return order;
}

} // namespace

// The reports that do not block the show stay open otherwise.
void TestShowDeskFiles::cleanup()
{
    // The list is a copy, so boxes may go away while they are being closed without disturbing the
    // loop.
    const QList<QWidget *> boxes = QApplication::topLevelWidgets();
    for (QWidget *w : boxes) {
        if (w->inherits("QMessageBox"))
            w->close();
    }
}

void TestShowDeskFiles::openingWhatIsNoFileKeepsTheShow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The first column is a kind that PathKind can make, the second the end of the sentence the
    // operator reads. A link is judged by its target, hence the same reason as for the pipe
    // itself.
    QTest::newRow("a pipe") << "pipe"
                            << "the path is not a regular file";
    QTest::newRow("a link to a pipe") << "link to a pipe"
                                      << "the path is not a regular file";
    QTest::newRow("a folder") << "folder"
                              << "the path is a folder, not a file";
}

// Open… mid-show with a pipe chosen: the stage goes on, the show that was
// loaded stays, the operator reads why.
void TestShowDeskFiles::openingWhatIsNoFileKeepsTheShow()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("next.tessarin-show"));
    const PathKind thing(kind, path);
    // If the pipe or link could not be made, openFile() would still fail, but for a missing path,
    // and the test would be checking something else.
    QVERIFY(thing.isMade());
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    // A show is loaded and the engine started before the open, so that a failed open has something
    // to disturb.
    desk->controller()->load(gala());
    f.engine.start();

    QVERIFY(!desk->openFile(path));
    QVERIFY(f.engine.isRunning());
    QCOMPARE(desk->controller()->order().title, QStringLiteral("Gala"));
    // The whole text is compared: the file name without its folder, a line break, then the reason.
    // For the folder row it ends "could not be opened: the path is a folder, not a file."
    QCOMPARE(desk->lastError(), QStringLiteral("next.tessarin-show could not be opened.\nThe show "
                                               "file could not be opened: %1.")
                                    .arg(reason));
    QVERIFY(!thing.pipeWasOpened());
}

void TestShowDeskFiles::saveNoticesAChangedFile_data()
{
    QTest::addColumn<QString>("onDisk"); // what happens to the file meanwhile
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("saved"); // the title in the file afterwards

    // An empty answer goes with asked = false. "Ours" in the last column means that the save went
    // through.
    QTest::newRow("untouched") << "nothing"
                               << "" << false << "Ours";
    QTest::newRow("touched, same bytes") << "touched"
                                         << "" << false << "Ours";
    QTest::newRow("someone else's edit, cancel") << "edited"
                                                 << "Cancel" << true << "Theirs";
    QTest::newRow("someone else's edit, overwrite") << "edited"
                                                    << "Overwrite" << true << "Ours";
    // With the file gone there is no other edit to lose, so Save writes it anew without a
    // question.
    QTest::newRow("removed") << "removed"
                             << "" << false << "Ours";
}

// Save never drops another edit of the file without asking; Cancel, the
// default, keeps it and leaves ours unsaved.
void TestShowDeskFiles::saveNoticesAChangedFile()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(QString, saved);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.tessarin-show"));
    QString error;
    QVERIFY(ShowFile::write(gala(), path, &error));
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    // Opening through the desk lets it know the file as it is now; the title is changed only
    // afterwards, so there is something unsaved when the file changes below.
    QVERIFY(desk->openFile(path));
    desk->controller()->setTitle(QStringLiteral("Ours"));

    if (onDisk == QLatin1String("edited")) {
        RunningOrder theirs = gala();
        theirs.title = QStringLiteral("Theirs");
        // Written past the desk, as another program would do it, so the desk can learn of it only
        // from the disk.
        QVERIFY(PathKind::write(path, ShowFile::serialise(theirs)));
    } else if (onDisk == QLatin1String("touched")) {
        QFile file(path);
        // Append opens the file without emptying it, which setFileTime() needs while the bytes
        // must stay the same. A minute ahead is a clear difference even where file times are
        // coarse.
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
    } else if (onDisk == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    }

    RunningOrderWindow *window = desk->orderWindow();
    window->show();
    // Set up before the click, as a box may appear while click() is still running. Rows that
    // expect no box still give Cancel as the answer.
    const MessageBoxWatcher watcher(answer.isEmpty() ? QStringLiteral("Cancel") : answer);
    window->findChild<QPushButton *>(QStringLiteral("saveShowBtn"))->click();

    // QCOMPARE leaves the test on a mismatch, so first() below is not reached with an empty list.
    QCOMPARE(watcher.shown().size(), asked ? 1 : 0);
    if (asked) {
        const MessageBoxWatcher::Shown &box = watcher.shown().first();
        QCOMPARE(box.text, QLatin1String(ShowDesk::kChangedOnDisk));
        QCOMPARE(box.buttons.size(), 2);
        QVERIFY(box.buttons.contains(QStringLiteral("Overwrite")));
    }
    QCOMPARE(ShowFile::read(path).order->title, saved);
    // After Cancel the file holds "Theirs" and our title is still unsaved, so the order stays
    // modified; after a save it does not.
    QCOMPARE(desk->controller()->isModified(), saved != QLatin1String("Ours"));
    if (saved == QLatin1String("Ours")) {
        // Saved here: the next Save has nothing to ask.
        window->findChild<QPushButton *>(QStringLiteral("saveShowBtn"))->click();
        // The watcher counts over both clicks: after Overwrite it stays at 1, in the rows without
        // a question at 0.
        QCOMPARE(watcher.shown().size(), asked ? 1 : 0);
    }
}

void TestShowDeskFiles::importSaysWhyNothingCame_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("said");

    QByteArray manyBad = "title,duration\n";
    // Five rows more than the list holds, which is where "and 5 more" below comes from.
    for (int i = 0; i < CsvImport::kMaxListedRows + 5; ++i)
        manyBad += "x,ten\n";
    // The length is given because the text holds zero bytes: two for the mark and two for each of
    // the six characters make 14.
    QTest::newRow("UTF-16") << QByteArray("\xff\xfet\0i\0t\0l\0e\0\n\0", 14)
                            << QStringList{"sheet.csv could not be imported.", "UTF-16"};
    QTest::newRow("an unclosed quote")
        << QByteArray("title,duration\n\"A,5\n")
        << QStringList{"No row makes a cue.", "line 2: a quote opens here and is never closed"};
    QTest::newRow("every row bad")
        << manyBad
        << QStringList{"No row makes a cue.", "line 2: the duration \"ten\"",
                       QStringLiteral("line %1:").arg(CsvImport::kMaxListedRows + 1), "and 5 more"};
}

// An import that brings nothing says why, as one that leaves rows out does.
void TestShowDeskFiles::importSaysWhyNothingCame()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, said);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.csv"));
    QVERIFY(PathKind::write(path, csv));
    ControlFixture f;
    ShowDesk *desk = f.control->showDesk();
    QVERIFY(!desk->importCsv(path));
    QVERIFY(!desk->controller()->isLoaded());
    for (const QString &part : said)
        QVERIFY2(desk->lastError().contains(part), qPrintable(desk->lastError()));
    QVERIFY(
        !desk->lastError().contains(QStringLiteral("line %1:").arg(CsvImport::kMaxListedRows + 2)));
}

TESSARIN_TEST_MAIN(TestShowDeskFiles)
#include "tst_showdeskfiles.moc"
