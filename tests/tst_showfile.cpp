/*
 * Checks how a running order gets in and out of ShowFile's JSON and how CsvImport turns a table
 * into cues. Rules about content are tried on bytes in memory through parse(); what depends on the
 * disk, such as links, pipes, file size and stamps, goes through read(), write() and stampOf() in
 * a temporary folder. The _data slots hold the cases, and fullOrder() and showWithCue() supply the
 * shows for them. A refusal is checked by its missing result and by a part of its message, so a
 * change of wording can break a test here. Each test builds its own data, so their order does not
 * matter.
 */
#include "csvimport.h"
#include "pathkind.h"
#include "showfile.h"
#include "showtime.h"
#include "testsupportcore.h"

#include <QDateTime>
#include <QDir>
#include <QStringEncoder>

// The show file and the spreadsheet import: what comes back is what went
// in, and a damaged or oversized file is an error with nothing loaded.
class TestShowFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void textsAreAsShown();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();
    void fileLimits();
    void writeFailureKeepsOldFile();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void stampFollowsTheBytes();
    void csvImport_data();
    void csvImport();
    void csvLimits();
    void csvFileBound_data();
    void csvFileBound();
    void csvWithNoGoodRowSaysWhy_data();
    void csvWithNoGoodRowSaysWhy();
    void csvKeepsTheFirstBadRows();
};

namespace {

// Holds what is easily lost on the way through a file: characters beyond ASCII, quotes, a line
// break, markup, seconds in the planned start, and both kinds of cue, one with a duration and one
// with an end time.
RunningOrder fullOrder()
{
    RunningOrder order;
    order.title = QString::fromUtf8("Gala — Saal 2 ✓");
    order.plannedStart = QTime(19, 0, 30);
    Cue a;
    a.title = QStringLiteral("Welcome \"all\"");
    a.duration = 600;
    a.speaker = QStringLiteral("Ana");
    a.notes = QStringLiteral("mic 2\nstage left");
    a.message = QStringLiteral("Welcome!");
    a.onEnd = Cue::OnEnd::Next;
    Cue b;
    b.title = QStringLiteral("<b>Coffee</b>");
    // A cue has either a duration or an end time; the one that ends at 20:30 therefore carries no
    // duration.
    b.duration = 0;
    b.endsAt = QTime(20, 30);
    order.cues = {a, b};
    order.current = 0;
    return order;
}

// The text goes between the brackets as it is. It may thus be no object at all, such as 5, or two
// cues with a comma between them.
QByteArray showWithCue(const QByteArray &cue)
{
    return R"({"format":"tessarin-show","version":1,"title":"T","cues":[)" + cue + "]}";
}

} // namespace

void TestShowFile::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.tessarin-show"));
    const RunningOrder order = fullOrder();
    QString error;
    QVERIFY(ShowFile::write(order, path, &error));
    const ShowFile::Result back = ShowFile::read(path);
    QVERIFY2(back.order, qPrintable(back.error));
    QCOMPARE(back.order->title, order.title);
    QCOMPARE(back.order->plannedStart, order.plannedStart);
    QCOMPARE(back.order->count(), 2);
    // Cues are compared one by one, so the count is checked first; at(i) needs both lists to hold
    // i.
    for (int i = 0; i < 2; ++i)
        QVERIFY(back.order->cues.at(i).samePlan(order.cues.at(i)));
    // Writing the order that was read gives the same bytes again, which also covers what the file
    // carries but the lines above do not compare.
    QCOMPARE(ShowFile::serialise(*back.order), ShowFile::serialise(order));

    // An order with nothing filled in: a planned start that was not set must come back as not set,
    // not as some time of day, and the end action as Stop.
    RunningOrder bare;
    bare.cues.append(Cue());
    const ShowFile::Result plain = ShowFile::parse(ShowFile::serialise(bare));
    QVERIFY(plain.order);
    QVERIFY(!plain.order->plannedStart);
    QCOMPARE(plain.order->cues.first().onEnd, Cue::OnEnd::Stop);
}

// Titles, speakers and messages are read as one line each, notes keep
// their line breaks; none of it keeps control or direction characters.
void TestShowFile::textsAreAsShown()
{
    const QByteArray bytes = R"({"format":"tessarin-show","version":1,
        "title":"Gala\u2028Night\u0007",
        "cues":[{"title":"\u202eKEYNOTE 10:00","duration":60,"speaker":"Ana\nB",
                 "notes":"mic 2\r\nstage\u2029left\u001b","message":"Doors\nopen\u2066"}]})";
    const ShowFile::Result result = ShowFile::parse(bytes);
    QVERIFY2(result.order, qPrintable(result.error));
    // U+2028, a line separator, becomes a space; the control character U+0007 is dropped without
    // one.
    QCOMPARE(result.order->title, QStringLiteral("Gala Night"));
    const Cue &cue = result.order->cues.first();
    // U+202E turns the direction of the text after it, so a title that kept it would be displayed
    // differently from what it holds.
    QCOMPARE(cue.title, QStringLiteral("KEYNOTE 10:00"));
    QCOMPARE(cue.speaker, QStringLiteral("Ana B"));
    // In notes "\r\n" becomes a single "\n" and U+2029 a "\n" too, while the escape character at
    // the end goes.
    QCOMPARE(cue.notes, QStringLiteral("mic 2\nstage\nleft"));
    QCOMPARE(cue.message, QStringLiteral("Doors open"));
}

void TestShowFile::damagedFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("empty") << QByteArray() << "damaged";
    // Eighty bytes end inside the object, so this is a good file up to the cut and still no JSON.
    QTest::newRow("cut short") << ShowFile::serialise(fullOrder()).left(80) << "damaged";
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12) << "damaged";
    QTest::newRow("a list") << QByteArray("[1,2]") << "not a Tessarin show file";
    QTest::newRow("another format")
        << QByteArray(R"({"format":"x","version":1,"cues":[]})") << "not a Tessarin show file";
    // A missing version and a newer one have messages of their own: the first file is malformed,
    // the second may be sound but is refused instead of being read in part.
    QTest::newRow("no version") << QByteArray(R"({"format":"tessarin-show","cues":[]})")
                                << "no valid version";
    QTest::newRow("newer version")
        << QByteArray(R"({"format":"tessarin-show","version":2,"cues":[]})") << "newer";
    QTest::newRow("no cues") << QByteArray(R"({"format":"tessarin-show","version":1})")
                             << "no list of cues";
    QTest::newRow("bad planned start")
        << QByteArray(R"({"format":"tessarin-show","version":1,"plannedStart":"25:00","cues":[]})")
        << "plannedStart";
    // The hours of a QTime run from 0 to 23, so 24:00 is refused here and in "endsAt" and not
    // turned into 0:00.
    QTest::newRow("planned start at 24:00")
        << QByteArray(R"({"format":"tessarin-show","version":1,"plannedStart":"24:00","cues":[]})")
        << "plannedStart";
    QTest::newRow("ends at 24:00")
        << showWithCue(R"({"title":"A","endsAt":"24:00"})") << "cue 1: \"endsAt\"";
    QTest::newRow("ends at an empty time")
        << showWithCue(R"({"title":"A","endsAt":""})") << "cue 1: \"endsAt\"";
    QTest::newRow("cue not an object") << showWithCue("5") << "cue 1: it is not an object";
    // Exactly one of "duration" and "endsAt" must be there; this row has none, the next has both.
    QTest::newRow("neither duration nor end")
        << showWithCue(R"({"title":"A"})") << "cue 1: it needs either";
    QTest::newRow("both duration and end")
        << showWithCue(R"({"title":"A","duration":60,"endsAt":"10:00"})") << "cue 1: it needs";
    // One rule and one message for the five rows from here: a duration is a JSON number, whole,
    // not negative and below an upper limit that 60000 exceeds. The text "60" is not converted.
    QTest::newRow("fractional duration")
        << showWithCue(R"({"title":"A","duration":1.5})") << "whole number";
    QTest::newRow("negative duration")
        << showWithCue(R"({"title":"A","duration":-1})") << "whole number";
    QTest::newRow("duration as text")
        << showWithCue(R"({"title":"A","duration":"60"})") << "whole number";
    QTest::newRow("duration too long")
        << showWithCue(R"({"title":"A","duration":60000})") << "whole number";
    QTest::newRow("end time as a number")
        << showWithCue(R"({"title":"A","endsAt":1030})") << "endsAt";
    QTest::newRow("title not text")
        << showWithCue(R"({"title":5,"duration":1})") << "\"title\" is not text";
    // One character over the limit; fileLimits() shows that a title of exactly kMaxTitleLength
    // passes.
    QTest::newRow("title too long")
        << showWithCue(R"({"title":")" + QByteArray(201, 'x') + R"(","duration":1})")
        << "longer than 200";
    QTest::newRow("bad end action")
        << showWithCue(R"({"title":"A","duration":1,"onEnd":"loop"})") << "onEnd";
    // Cues are numbered from 1 in messages. The first cue is good, yet the test expects no order
    // at all: a file is taken whole or not.
    QTest::newRow("the second cue bad")
        << showWithCue(R"({"title":"A","duration":1},{"title":"B"})") << "cue 2";
}

void TestShowFile::damagedFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorPart);

    const ShowFile::Result result = ShowFile::parse(bytes);
    QVERIFY(!result.order);
    QVERIFY2(result.error.contains(errorPart), qPrintable(result.error));
}

void TestShowFile::fileLimits()
{
    RunningOrder order;
    // Both limits at once: the most cues, each with the longest title. At 1000 times 200
    // characters such a show is still well below the 4 MiB a file may have, so the limits do not
    // get in each other's way.
    for (int i = 0; i < RunningOrder::kMaxCues; ++i) {
        Cue cue;
        cue.title = QString(Cue::kMaxTitleLength, u'x');
        order.cues.append(cue);
    }
    QVERIFY(ShowFile::parse(ShowFile::serialise(order)).order);
    // One cue more than kMaxCues, hence the 1001 in the message.
    order.cues.append(Cue());
    QVERIFY(ShowFile::parse(ShowFile::serialise(order)).error.contains("1001 cues"));

    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.tessarin-show")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // Spaces alone are no JSON either, so a message about 4 MiB and not about damage shows that
    // the size is what refuses the file.
    big.write(QByteArray(ShowFile::kMaxBytes + 1, ' '));
    // Closing writes out what is still buffered, so that read() finds the full size on disk.
    big.close();
    QVERIFY(ShowFile::read(big.fileName()).error.contains("4 MiB"));
    QVERIFY(ShowFile::read(dir.filePath(QStringLiteral("missing"))).error.contains("opened"));
}

void TestShowFile::writeFailureKeepsOldFile()
{
    QTemporaryDir dir;
    QString error;
    // The folder "gone" does not exist, and write() is expected to fail with a reason and not to
    // create it.
    QVERIFY(!ShowFile::write(fullOrder(), dir.filePath(QStringLiteral("gone/show")), &error));
    QVERIFY(!error.isEmpty());
    // A folder where the file should go stays a folder, with what it holds.
    const QString path = dir.filePath(QStringLiteral("show.tessarin-show"));
    // The inner folder makes the target a folder that is not empty, so its survival can be checked
    // afterwards.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("show.tessarin-show/inner")));
    // Without this the message of the first failure would satisfy the second check as well.
    error.clear();
    QVERIFY(!ShowFile::write(fullOrder(), path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path + QStringLiteral("/inner")).isDir());
    // A failed write must not leave a partly written file beside the target either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestShowFile::csvImport_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("cues"); // "title|seconds or @hh:mm|notes"
    QTest::addColumn<QStringList>("bad");  // "line: reason"

    // 10:00 in the duration column is mm:ss and gives 600 seconds; 10:30 in the end column is a
    // time of day.
    QTest::newRow("with a header")
        << QByteArray("Title,Duration,End time,Notes\nWelcome,10:00,,mic 2\nCoffee,,10:30,\n")
        << QStringList{"Welcome|600|mic 2", "Coffee|@10:30|"} << QStringList{};
    QTest::newRow("header in another order")
        << QByteArray("notes;until;title\n;19:30;Doors\nlate;;Nothing\n")
        << QStringList{"Doors|@19:30|"} << QStringList{"3: neither a duration nor an end time"};
    // With no header the first line is already a cue and the columns are title, then duration. A
    // bare 5 means minutes, 300 seconds; 1:05:00 is 3600 + 300 = 3900. Lines may end in "\r\n".
    QTest::newRow("without a header")
        << QByteArray("Welcome,5,,\r\nKeynote,1:05:00,,\r\n")
        << QStringList{"Welcome|300|", "Keynote|3900|"} << QStringList{};
    // Inside quotes a doubled quote stands for one, and commas and line breaks belong to the cell.
    QTest::newRow("quoted cells")
        << QByteArray(
               "title,duration,end,notes\n\"Q&A, part \"\"1\"\"\",15,,\"two\nlines\"\nNext,1,,\n")
        << QStringList{"Q&A, part \"1\"|900|two\nlines", "Next|60|"} << QStringList{};
    // The mark must be gone before the header is compared, or the first column would not be
    // recognised as the title.
    QTest::newRow("tabs and a byte-order mark")
        << QByteArray("\xef\xbb\xbftitle\tduration\nCaf\xc3\xa9\t2:30\n")
        << QStringList{QString::fromUtf8("Caf\xc3\xa9|150|")} << QStringList{};
    QTest::newRow("bad rows by line")
        << QByteArray("title,duration,end,notes\nA,ten,,\n\nB,1:75,,\n,5,,\nC,5,10:00,\nD,,25:00,\n"
                      "E,5,,\n")
        << QStringList{"E|300|"}
        << QStringList{"2: the duration \"ten\" is not mm:ss, h:mm:ss or minutes",
                       "4: the duration \"1:75\" is not mm:ss, h:mm:ss or minutes", "5: no title",
                       "6: both a duration and an end time",
                       "7: the end time \"25:00\" is not hh:mm"};
    QTest::newRow("midnight as 24:00")
        << QByteArray("title,duration,end\nLate,,24:00\nLast,,23:59\n")
        << QStringList{"Last|@23:59|"} << QStringList{"2: the end time \"24:00\" is not hh:mm"};
    // The open quote takes in all that follows, D too, so there is one report, for the line where
    // it opens. A and B, complete by then, are kept.
    QTest::newRow("an unclosed quote after good rows")
        << QByteArray("title,duration\nA,5\nB,6\n\"C,7\nD,8\n") << QStringList{"A|300|", "B|360|"}
        << QStringList{"4: a quote opens here and is never closed"};
    // A title that is too long drops the row; it is not shortened.
    QTest::newRow("a title too long")
        << QByteArray("title,duration\n" + QByteArray(201, 'x') + ",5\nok,5\n")
        << QStringList{"ok|300|"} << QStringList{"2: the title is longer than 200 characters"};
    QTest::newRow("markup stays text")
        << QByteArray("title,duration\n<img src=x onerror=alert(1)>,5\n")
        << QStringList{"<img src=x onerror=alert(1)>|300|"} << QStringList{};
    QTest::newRow("titles one line, notes with their breaks")
        << QByteArray("title,duration,end,notes\n"
                      "\"Key\xe2\x80\xa8note\",5,,\"mic 2\r\nstage\xe2\x80\xaeleft\"\n"
                      "\xe2\x80\xaeKEYNOTE 10:00,5,,\nBell\x07,5,,\n\x07,5,,\n")
        << QStringList{"Key note|300|mic 2\nstageleft", "KEYNOTE 10:00|300|", "Bell|300|"}
        << QStringList{"6: no title"};
}

void TestShowFile::csvImport()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, cues);
    QFETCH(QStringList, bad);

    const CsvImport::Result result = CsvImport::parse(csv);
    // Bad rows alone do not fail an import as long as some row makes a cue.
    QVERIFY2(result.ok, qPrintable(result.error));
    QStringList got;
    for (const Cue &cue : result.cues) {
        // The @ keeps an end time apart from a number of seconds in the expected text, as in
        // "Coffee|@10:30|".
        const QString length =
            cue.hasEndTime() ? QStringLiteral("@") + cue.endsAt->toString(QStringLiteral("HH:mm"))
                             : QString::number(cue.duration);
        got << cue.title + u'|' + length + u'|' + cue.notes;
    }
    QCOMPARE(got, cues);
    QStringList gotBad;
    for (const CsvImport::BadRow &row : result.badRows)
        gotBad << QStringLiteral("%1: %2").arg(row.line).arg(row.reason);
    QCOMPARE(gotBad, bad);
}

void TestShowFile::csvLimits()
{
    QByteArray many = "title,duration\n";
    for (int i = 0; i < RunningOrder::kMaxCues; ++i)
        many += "Cue " + QByteArray::number(i) + ",5\n";
    QCOMPARE(CsvImport::parse(many).cues.size(), RunningOrder::kMaxCues);
    // One row over the limit refuses the whole sheet; the first 1000 cues are not handed out as if
    // they were all of it.
    const CsvImport::Result tooMany = CsvImport::parse(many + "One more,5\n");
    QVERIFY(!tooMany.ok);
    QVERIFY(tooMany.cues.isEmpty());
    QVERIFY(tooMany.error.contains("more than 1000"));
    QVERIFY(!CsvImport::parse(QByteArray(CsvImport::kMaxBytes + 1, 'x')).ok);
    // A header with nothing below it has a message of its own, apart from that for a sheet whose
    // rows are all bad.
    QVERIFY(CsvImport::parse("title,duration\n").error.contains("no cues"));
}

void TestShowFile::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("reader"); // show or csv
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("errorPart"); // empty: it reads

    for (const char *reader : {"show", "csv"}) {
        // Starts a row with the reader filled in and returns it, so each call below adds just the
        // kind and the message. The rows are named like "csv file, a pipe", and both readers get
        // the same six kinds.
        const auto row = [reader](const char *name) -> QTestData & {
            return QTest::addRow("%s file, %s", reader, name) << QString::fromLatin1(reader);
        };
        row("a file") << "file"
                      << "";
        row("a link to a file") << "link to a file"
                                << "";
        row("a pipe") << "pipe"
                      << "could not be opened: the path is not a regular file";
        row("a link to a pipe") << "link to a pipe"
                                << "not a regular file";
        row("a folder") << "folder"
                        << "could not be opened: the path is a folder, not a file";
        // The link itself exists, but it is followed first, so the message is about the file it
        // leads to.
        row("a dangling link") << "dangling link"
                               << "could not be opened: the file does not exist";
    }
}

// A pipe is never opened (opening one waits for a writer: the stage would
// freeze); the reason reads as one plain line.
void TestShowFile::readsOnlyRegularFiles()
{
    QFETCH(QString, reader);
    QFETCH(QString, kind);
    QFETCH(QString, errorPart);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show"));
    // The content is good for the reader in question, so a refusal can come only from the kind of
    // path.
    const QByteArray bytes = reader == QLatin1String("show") ? ShowFile::serialise(fullOrder())
                                                             : "title,duration\nA,5\n";
    const PathKind thing(kind, path, bytes);
    QVERIFY(thing.isMade());

    QString error;
    if (reader == QLatin1String("show")) {
        const ShowFile::Result result = ShowFile::read(path);
        QCOMPARE(result.order.has_value(), errorPart.isEmpty());
        error = result.error;
    } else {
        const CsvImport::Result result = CsvImport::read(path);
        QCOMPARE(result.ok, errorPart.isEmpty());
        error = result.error;
    }
    // A row that reads must leave no message at all. contains() could not check that, since an
    // empty part is found in any text.
    QVERIFY2(errorPart.isEmpty() ? error.isEmpty() : error.contains(errorPart), qPrintable(error));
    QVERIFY(!thing.pipeWasOpened());
}

// Save compares the file with what was read or written: the same bytes are
// the same file whatever its time, any other bytes are someone else's edit.
void TestShowFile::stampFollowsTheBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gala.tessarin-show"));
    QString error;
    ShowFile::Stamp written;
    QVERIFY(ShowFile::write(fullOrder(), path, &error, &written));
    QVERIFY(written.exists && !written.digest.isEmpty());
    // The stamp from write(), the one from read() and the one from stampOf() must be equal, or an
    // untouched file would look changed to whoever compares them.
    QCOMPARE(ShowFile::read(path).stamp, written);
    QCOMPARE(ShowFile::stampOf(path), written);

    QFile file(path);
    // Opened to append, so the bytes stay while the time moves a day ahead.
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(1),
                             QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(ShowFile::stampOf(path), written);

    QVERIFY(file.open(QIODevice::Append));
    // A space after the JSON changes nothing in the show but does change the bytes, and the stamp
    // goes by the bytes.
    file.write(" ");
    file.close();
    QVERIFY(ShowFile::stampOf(path) != written);
    QVERIFY(ShowFile::stampOf(path).exists);

    QVERIFY(file.remove());
    // A removed file has a stamp too, one that says it does not exist, so it can be told from an
    // edited file.
    QVERIFY(!ShowFile::stampOf(path).exists);
}

void TestShowFile::csvFileBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("4 MiB") << CsvImport::kMaxBytes << false;
    QTest::newRow("4 MiB and a byte") << CsvImport::kMaxBytes + 1 << true;
}

// On disk as in memory: a byte over 4 MiB is refused with the size.
void TestShowFile::csvFileBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, refused);

    QByteArray bytes = "title,duration\nA,5\n";
    // Fills up to the exact size with one line of spaces. The text so far has 19 bytes, so for 4
    // MiB that is 4194304 - 19 - 1 = 4194284 spaces and the line break. Such a line must count
    // neither as a cue nor as a bad row.
    bytes += QByteArray(size - bytes.size() - 1, ' ') + '\n';
    QCOMPARE(bytes.size(), size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QVERIFY(PathKind::write(path, bytes));
    const CsvImport::Result result = CsvImport::read(path);
    QCOMPARE(result.ok, !refused);
    QCOMPARE(result.error, refused ? QStringLiteral("The file is larger than 4 MiB.") : QString());
}

void TestShowFile::csvWithNoGoodRowSaysWhy_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<QStringList>("bad"); // "line: reason"

    const QString sheet = QStringLiteral("title,duration\nWelcome,5\n");
    const QStringList none;
    // Encodes a sheet whose one row would make a cue in UTF-8, so the encoding is all that can be
    // refused. The mark is written only on request.
    const auto utf16 = [&](QSysInfo::Endian order, bool mark) {
        QStringEncoder encoder(
            order == QSysInfo::LittleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
            mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return QByteArray(encoder(sheet));
    };
    QTest::newRow("UTF-16, little-endian with a mark")
        << utf16(QSysInfo::LittleEndian, true) << "UTF-16" << none;
    QTest::newRow("UTF-16, big-endian with a mark")
        << utf16(QSysInfo::BigEndian, true) << "UTF-16" << none;
    // Nothing at the start announces the encoding here; what gives it away is that every second
    // byte of this plain text is zero.
    QTest::newRow("UTF-16 without a mark")
        << utf16(QSysInfo::LittleEndian, false) << "UTF-16" << none;
    QTest::newRow("an unclosed quote")
        << QByteArray("title,duration\n\n\"Welcome,5\nKeynote,45\n") << "No row makes a cue"
        << QStringList{"3: a quote opens here and is never closed"};
    // One row for each reason, reported in the order of the file. The first has a fourth cell
    // under a header of three, and it is still the duration that is reported.
    QTest::newRow("every row bad")
        << QByteArray("title,duration,end\nA,ten,,\n,5,,\nC,5,10:00\nD,,24:00\n")
        << "No row makes a cue"
        << QStringList{"2: the duration \"ten\" is not mm:ss, h:mm:ss or minutes", "3: no title",
                       "4: both a duration and an end time",
                       "5: the end time \"24:00\" is not hh:mm"};
}

void TestShowFile::csvWithNoGoodRowSaysWhy()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, errorPart);
    QFETCH(QStringList, bad);

    const CsvImport::Result result = CsvImport::parse(csv);
    QVERIFY(!result.ok);
    QVERIFY(result.cues.isEmpty());
    QVERIFY2(result.error.contains(errorPart), qPrintable(result.error));
    QStringList got;
    for (const CsvImport::BadRow &row : result.badRows)
        got << QStringLiteral("%1: %2").arg(row.line).arg(row.reason);
    // The reasons are handed out even though the import failed, so a caller can show them.
    QCOMPARE(got, bad);
    // The count and the list agree here, as the rows are few; csvKeepsTheFirstBadRows() has the
    // case where they part.
    QCOMPARE(result.badRowCount, bad.size());
}

// A file of nothing but bad rows keeps the first few with their reasons
// and counts the rest: what an import holds does not grow with the rows.
void TestShowFile::csvKeepsTheFirstBadRows()
{
    QByteArray csv = "title,duration\n";
    const QByteArray bad = "x,ten\n";
    // As many rows as fit under the limit, rounded down: (4194304 - 15) / 6 gives 699048, which
    // makes a sheet of 4194303 bytes. A larger one would be refused for its size before a row is
    // looked at.
    const int rows = int((CsvImport::kMaxBytes - csv.size()) / bad.size());
    csv += bad.repeated(rows);
    QVERIFY(csv.size() <= CsvImport::kMaxBytes);

    const CsvImport::Result result = CsvImport::parse(csv);
    QVERIFY(!result.ok);
    QCOMPARE(result.badRowCount, rows);
    // The count covers all the rows, while the list stops at its limit.
    QCOMPARE(result.badRows.size(), CsvImport::kMaxListedRows);
    QCOMPARE(result.badRows.first().line, 2);
    QCOMPARE(result.badRows.last().line, CsvImport::kMaxListedRows + 1);
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TESSARIN_CORE_TEST_MAIN(TestShowFile)
#include "tst_showfile.moc"
