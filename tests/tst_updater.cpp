/*
 * Runs the real updater against a local HTTPS server and judges it from outside: which message
 * boxes appear, what the server was asked and which addresses the program tried to open. A typical
 * test loads an answer into the server, creates the box watcher, runs one check until the updater
 * has deleted itself, and then compares. The watcher has to exist before the check, because the
 * box comes up while the check's event loop is still running. The server lives for the whole run,
 * while the route to it and the URL recorder are renewed for each data row.
 */
#include "buildconfig.h"
#include "messageboxwatcher.h"
#include "testhttpsserver.h"
#include "testsupport.h"
#include "updater.h"
#include "urlrecorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

#include <memory>
#include <optional>

namespace {

// Title of the box that announces a newer version. The up-to-date answer is titled plain
// "Tessarin", so the title tells the two apart.
const QString kTitle = QStringLiteral("Update Available \u2014 Tessarin");

// The version is a QJsonValue, not a string, so that a row can publish the wrong type:
// releaseBody(9) writes a JSON number. Arguments left out still write their keys, with empty
// strings as values.
QByteArray releaseBody(const QJsonValue &version, const QString &downloadUrl = QString(),
                       const QString &notes = QString())
{
    const QJsonObject entry{{QStringLiteral("version"), version},
                            {QStringLiteral("downloadUrl"), downloadUrl},
                            {QStringLiteral("releaseNotes"), notes}};
    return QJsonDocument(QJsonObject{{QStringLiteral("tessarin"), entry}}).toJson();
}

// Runs one check to its end; true when the updater deleted itself.
bool runCheck(bool silent)
{
    // QPointer turns null when the object is destroyed, which makes the updater's own deletion the
    // signal that the check is over.
    QPointer<Updater> updater = new Updater; // deletes itself after its answer
    updater->checkForUpdates(silent);
    // qWaitFor keeps events flowing, which the network reply and the message box need; a plain
    // sleep would never let the check finish. False means that the updater was still alive after
    // 10 seconds.
    return QTest::qWaitFor([&] { return updater.isNull(); }, 10000);
}

// With TESSARIN_TEST_GRAB_DIR set, keeps a picture of what a test showed.
void keepPicture(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("TESSARIN_TEST_GRAB_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around every data row. A slot
// ending in _data fills the rows that the slot of the same name fetches.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versions_data();
    void versions();
    void upToDateFromButton();
    void announcement_data();
    void announcement();
    void longNotesStayOnScreen_data();
    void longNotesStayOnScreen();
    void failuresStaySilent_data();
    void failuresStaySilent();
    void unreachableStaysSilent_data();
    void unreachableStaysSilent();
    void answerSizeIsBounded_data();
    void answerSizeIsBounded();
    void stalledServerTimesOut();
    void download_data();
    void download();
    void requestNamesTheProgram();
    void publishedSampleIsAnnounced();
    void startupCheckWaitsThreeSeconds();

private:
    TestHttpsServer server;
    // Optional, so that a test can replace the normal route with one that leads nowhere or does
    // not accept the server's certificate.
    std::optional<UpdateRoute> route;
    // TLS settings without the test server's CA; they make its certificate an unknown one.
    QSslConfiguration systemTrust;
    std::unique_ptr<UrlRecorder> browser;
};

void TestUpdater::initTestCase()
{
    // Nothing may leave this machine, whatever the environment says.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Copied before the server starts and before init() sets up the first route, so it holds the
    // settings the process began with.
    systemTrust = QSslConfiguration::defaultConfiguration();
    QString error;
    // When initTestCase() fails, Qt Test runs none of the test functions, so the server's message
    // is the one to read.
    QVERIFY2(server.start(&error), qPrintable(error));
}

void TestUpdater::init()
{
    route.emplace(server.proxy(), server.clientConfiguration());
    // http and file are recorded as well, although no row expects them to be opened. A wrongly
    // accepted address then shows up in the list instead of reaching the desktop.
    browser = std::make_unique<UrlRecorder>(
        QStringList{QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")});
    // The server outlives the rows, so old requests must go for a count of 1 or 0 to refer to the
    // current check.
    server.clearRequests();
}

void TestUpdater::cleanup()
{
    // Destroying the recorder gives the three schemes back to the desktop's own handling.
    browser.reset();
    route.reset();
}

// The last column is relative to version 1.1.4, which other tests here spell out too. A change of
// TESSARIN_VERSION means going through these rows again.
void TestUpdater::versions_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<QList<int>>("parsed");
    QTest::addColumn<bool>("newer");

    QTest::newRow("same") << "1.1.4" << QList<int>{1, 1, 4} << false;
    // As text, "10" would sort before "4" and the update would be missed.
    QTest::newRow("parts compare as numbers") << "1.1.10" << QList<int>{1, 1, 10} << true;
    QTest::newRow("two parts") << "1.2" << QList<int>{1, 2, 0} << true;
    QTest::newRow("one part") << "2" << QList<int>{2, 0, 0} << true;
    QTest::newRow("fourth part ignored") << "1.1.4.9" << QList<int>{1, 1, 4} << false;
    // The empty part counts as 0, and 1.0.5 is older than 1.1.4 because the minor number decides
    // before the patch is looked at.
    QTest::newRow("empty middle part") << "1..5" << QList<int>{1, 0, 5} << false;
    QTest::newRow("older") << "1.1.3" << QList<int>{1, 1, 3} << false;
    QTest::newRow("older minor, larger patch") << "1.0.99" << QList<int>{1, 0, 99} << false;
    // "v2" is not a number and counts as 0, so the whole version becomes 0.0.0 and is not
    // announced.
    QTest::newRow("letter prefix") << "v2.0.0" << QList<int>{0, 0, 0} << false;
    QTest::newRow("blanks and a plus sign") << " 1. 2 .+3" << QList<int>{1, 2, 3} << true;
    // The last part, "5-rc1", counts as 0 as a whole and not as 5. The result 1.1.0 is older than
    // 1.1.4.
    QTest::newRow("pre-release suffix") << "1.1.5-rc1" << QList<int>{1, 1, 0} << false;
    QTest::newRow("empty") << "" << QList<int>{0, 0, 0} << false;
    QTest::newRow("largest 32-bit part")
        << "1.1.2147483647" << QList<int>{1, 1, 2147483647} << true;
    // One more than the largest int: the part becomes 0 instead of wrapping to a negative number.
    QTest::newRow("part beyond 32 bits") << "1.1.2147483648" << QList<int>{1, 1, 0} << false;
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would give 1. The expected 0 shows that the
    // part is rejected, not truncated.
    QTest::newRow("major beyond 32 bits") << "4294967297.0.0" << QList<int>{0, 0, 0} << false;
}

// Parsing alone, then the same text served to a silent check: only a newer
// version is announced.
void TestUpdater::versions()
{
    QFETCH(QString, published);
    QFETCH(QList<int>, parsed);
    QFETCH(bool, newer);

    QCOMPARE(Updater::parseVersion(published), parsed);

    server.respond(200, releaseBody(published));
    const MessageBoxWatcher boxes(QStringLiteral("Later"));
    QVERIFY(runCheck(true));
    // A silent check that finds nothing newer must show no box at all, not even the up-to-date
    // one.
    QCOMPARE(boxes.shown().size(), newer ? 1 : 0);
    if (newer)
        QCOMPARE(boxes.shown().first().title, kTitle);
}

// The same answer leaves a silent check without a box; here the check is not silent, so the
// operator gets a reply.
void TestUpdater::upToDateFromButton()
{
    server.respond(200, releaseBody(QStringLiteral(TESSARIN_VERSION)));
    const MessageBoxWatcher boxes;
    QVERIFY(runCheck(false));

    QCOMPARE(boxes.shown().size(), 1);
    const MessageBoxWatcher::Shown &box = boxes.shown().first();
    QCOMPARE(box.title, QStringLiteral("Tessarin"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY(!box.hasParent);
    // The server publishes TESSARIN_VERSION while the expected text is spelled out, so this line
    // has to follow each new version.
    QCOMPARE(box.text.split(QLatin1Char('\n')),
             QStringList({QStringLiteral("You're up to date."), QStringLiteral("Version 1.1.4")}));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

void TestUpdater::announcement_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shownHeadline"); // first line of the text
    QTest::addColumn<QString>("shownNotes");

    const QString headline = QStringLiteral("Tessarin 1.2.0 is available");
    // Keeps version and headline fixed, so that these rows differ only in their notes and in what
    // should be left of them.
    auto notesRow = [&](const char *name, const QString &notes, const QString &shown) {
        QTest::newRow(name) << "1.2.0" << notes << headline << shown;
    };
    // For notes that must appear character for character. The box text is rich text, where tags
    // would vanish and runs of blanks collapse if the notes went in unescaped.
    auto literalNotes = [&](const char *name, const QString &notes) {
        notesRow(name, notes, notes);
    };
    literalNotes("plain notes", QStringLiteral("Faster start-up."));
    literalNotes("notes with tags",
                 QStringLiteral("<b>Bold</b> and <a href=\"https://example.invalid/\">a link</a>"));
    literalNotes("notes with ampersand", QStringLiteral("Fixes & more"));
    // The typed entity must stay as typed; showing "<Space>" would mean that the ampersand was not
    // escaped.
    literalNotes("notes with typed entity", QStringLiteral("Use &lt;Space&gt; to start"));
    literalNotes("notes on several lines",
                 QStringLiteral("New clock view\nSharper output text\nFixes & more"));
    literalNotes("indented items",
                 QStringLiteral("Changes:\n  - indented item\n      - deeper item"));
    literalNotes("runs of blanks", QStringLiteral("Column   one    two"));
    literalNotes("blank line between paragraphs", QStringLiteral("First.\n\nSecond."));
    literalNotes("notes of 4000 characters", QString(4000, QLatin1Char('n')));
    // Of 4001 characters the first 4000 stay and an ellipsis follows them.
    notesRow("notes beyond 4000 characters", QString(4001, QLatin1Char('n')),
             QString(4000, QLatin1Char('n')) + QChar(0x2026));
    // The character after the 3999 letters takes two UTF-16 units, at positions 3999 and 4000. A
    // cut at 4000 would keep only half of it, so the cut moves back to 3999.
    notesRow("cut never splits a character",
             QString(3999, QLatin1Char('n')) + QString::fromUtf8("\xF0\x9F\x8E\xAC") +
                 QStringLiteral("tail"),
             QString(3999, QLatin1Char('n')) + QChar(0x2026));
    literalNotes("no notes", QString());

    // 4 + 60 = 64 characters, the longest version still announced; failuresStaySilent_data() has
    // the row with 65.
    const QString longest = QStringLiteral("1.2.") + QString(60, QLatin1Char('0'));
    QTest::newRow("version of 64 characters")
        << longest << "" << QStringLiteral("Tessarin %1 is available").arg(longest) << "";
    // Still newer, since the first part is 9 and the parts that are not numbers count as 0. The
    // markup must then show as plain text.
    QTest::newRow("version with markup")
        << "9.0 <a href=\"https://example.invalid/\">get it</a>"
        << ""
        << "Tessarin 9.0 <a href=\"https://example.invalid/\">get it</a> is available"
        << "";
    // Filling the text with one arg() call after another could take the "%2" for a place of its
    // own; it has to survive as it is.
    QTest::newRow("version with a placeholder") << "2.0 %2"
                                                << ""
                                                << "Tessarin 2.0 %2 is available"
                                                << "";
}

// Checks what the box really displays, not the strings handed to it.
void TestUpdater::announcement()
{
    QFETCH(QString, version);
    QFETCH(QString, notes);
    QFETCH(QString, shownHeadline);
    QFETCH(QString, shownNotes);

    server.respond(200, releaseBody(version, QStringLiteral("https://quillmark.example/"), notes));
    const MessageBoxWatcher boxes(QStringLiteral("Later"));
    QVERIFY(runCheck(true));

    QCOMPARE(boxes.shown().size(), 1);
    const MessageBoxWatcher::Shown &box = boxes.shown().first();
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY(!box.hasParent);
    QVERIFY(box.textIsRich);
    QCOMPARE(box.text, shownHeadline + QStringLiteral("\nYou have 1.1.4."));
    // Without notes the box must have no informative text, not an empty one.
    QCOMPARE(box.hasInformative, !notes.isEmpty());
    QCOMPARE(box.informative, shownNotes);
    QCOMPARE(box.buttons, QStringList({QStringLiteral("Download"), QStringLiteral("Later")}));
    QCOMPARE(box.roles, QList({QMessageBox::AcceptRole, QMessageBox::RejectRole}));
    QVERIFY(box.height <= box.screenHeight);
    // The published address is a valid https one, so only the choice of "Later" keeps it from
    // being opened.
    QVERIFY(browser->opened.isEmpty());
    // Blanks in the row's name become hyphens, so "plain notes" is saved as
    // announcement-plain-notes.png.
    keepPicture(box.image, QStringLiteral("announcement-") +
                               QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
}

void TestUpdater::longNotesStayOnScreen_data()
{
    QTest::addColumn<QString>("notes");

    // 800 times 5 characters is 4000, the most that is shown uncut. This row strains the height
    // through line breaks, the next one through word wrapping.
    QTest::newRow("many short lines") << QStringLiteral("line\n").repeated(800);
    QTest::newRow("one long paragraph") << QStringLiteral("word ").repeated(800);
}

// However the notes are laid out, the box and its buttons stay within the
// screen, and the notes are shown from their beginning.
void TestUpdater::longNotesStayOnScreen()
{
    QFETCH(QString, notes);

    server.respond(200, releaseBody(QStringLiteral("1.2.0"), QString(), notes));
    const MessageBoxWatcher boxes(QStringLiteral("Later"));
    QVERIFY(runCheck(true));

    QCOMPARE(boxes.shown().size(), 1);
    const MessageBoxWatcher::Shown &box = boxes.shown().first();
    QVERIFY2(box.height <= box.screenHeight,
             qPrintable(QStringLiteral("%1 > %2").arg(box.height).arg(box.screenHeight)));
    // Compares the first 40 characters only, which is eight whole lines in the first row. What
    // happens to the end of the notes is left open here.
    QVERIFY(box.informative.startsWith(notes.left(40)));
    keepPicture(box.image, QStringLiteral("announcement-long-") +
                               QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
}

void TestUpdater::failuresStaySilent_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // A valid, newer answer: if the updater ignored the HTTP status, the two error rows would show
    // an announcement.
    const QByteArray newer = releaseBody(QStringLiteral("9.0.0"));
    QTest::newRow("not found") << 404 << newer;
    QTest::newRow("server error") << 500 << newer;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>tessarin 9.0.0</html>");
    QTest::newRow("top level not an object") << 200 << QByteArray("[{\"version\": \"9.0.0\"}]");
    QTest::newRow("no tessarin entry")
        << 200 << QByteArray("{\"other\": {\"version\": \"9.0.0\"}}");
    QTest::newRow("tessarin not an object") << 200 << QByteArray("{\"tessarin\": \"9.0.0\"}");
    QTest::newRow("version is a number") << 200 << releaseBody(9);
    QTest::newRow("version empty") << 200 << releaseBody(QString());
    QTest::newRow("empty body") << 200 << QByteArray();
    QTest::newRow("version of 65 characters")
        << 200 << releaseBody(QString(QStringLiteral("9.0.") + QString(61, QLatin1Char('0'))));
    // The body is larger than 1 MiB, so this row also runs into the size limit that
    // answerSizeIsBounded() examines.
    QTest::newRow("version of 1.6 MB")
        << 200 << releaseBody(QString(QStringLiteral("9.0.") + QString(1600000, QLatin1Char('0'))));
}

// Nothing is said about a failed check, even when the operator asked.
void TestUpdater::failuresStaySilent()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    server.respond(status, body);
    const MessageBoxWatcher boxes;
    QVERIFY(runCheck(false));
    // Proves that the silence follows a real answer, and that a failed check is not repeated.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(boxes.shown().size(), 0);
}

void TestUpdater::unreachableStaysSilent_data()
{
    QTest::addColumn<bool>("refused");

    QTest::newRow("connection refused") << true;
    QTest::newRow("certificate from an unknown CA") << false;
}

void TestUpdater::unreachableStaysSilent()
{
    QFETCH(bool, refused);

    // A newer version waits at the server, so getting through by mistake would be visible as a
    // box.
    server.respond(200, releaseBody(QStringLiteral("9.0.0")));
    // The route from init() goes first, so that the one set below is the only one in force.
    route.reset();
    if (refused)
        route.emplace(TestHttpsServer::closedPortProxy(), server.clientConfiguration());
    else
        route.emplace(server.proxy(), systemTrust);
    const MessageBoxWatcher boxes;
    QVERIFY(runCheck(false));
    QCOMPARE(boxes.shown().size(), 0);
    // With the unknown CA the TLS handshake fails before any HTTP request is sent, so the server
    // has none to record either.
    QCOMPARE(server.requests().size(), 0);
}

void TestUpdater::answerSizeIsBounded_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<qint64>("fill");
    QTest::addColumn<bool>("declareLength");
    QTest::addColumn<bool>("announced");

    constexpr qint64 kMiB = 1024 * 1024;
    // Four times the 16 MiB that the test allows the server to send, so reading to the end cannot
    // go unnoticed.
    constexpr qint64 kEndless = 64 * kMiB; // far more than anybody may read
    // A newer version whose document the blanks behind it keep valid JSON.
    const QByteArray newer = releaseBody(QStringLiteral("9.0.0"));
    QTest::newRow("endless body") << QByteArray("not JSON") << kEndless << false << false;
    QTest::newRow("endless body, length declared")
        << QByteArray("not JSON") << kEndless << true << false;
    // Prefix and fill add up to exactly 1048576 bytes, which is still accepted; the next row adds
    // one byte and the same version is no longer announced.
    QTest::newRow("newer version, 1 MiB in all") << newer << kMiB - newer.size() << false << true;
    QTest::newRow("newer version, one byte beyond 1 MiB")
        << newer << kMiB - newer.size() + 1 << false << false;
}

// Reading stops past 1 MiB: an endless answer ends the check silently and
// the server gets to send little more than that.
void TestUpdater::answerSizeIsBounded()
{
    QFETCH(QByteArray, prefix);
    QFETCH(qint64, fill);
    QFETCH(bool, declareLength);
    QFETCH(bool, announced);

    server.respondStream(prefix, fill, declareLength);
    const MessageBoxWatcher boxes(QStringLiteral("Later"));
    QVERIFY(runCheck(false));
    QCOMPARE(boxes.shown().size(), announced ? 1 : 0);
    // The server can send more than the updater reads, because data also collects in buffers on
    // the way. The bound is therefore well above 1 MiB.
    QVERIFY2(server.streamedBytes() < 16 * 1024 * 1024,
             qPrintable(QString::number(server.streamedBytes())));
}

// A server that sends its headers and then nothing: the request carries a
// transfer time-out, and its expiry (an abort, as Qt ends a timed-out
// transfer) ends the check without a word.
void TestUpdater::stalledServerTimesOut()
{
    server.respondStream(QByteArray(), -1);
    const MessageBoxWatcher boxes;
    // Does not use runCheck(), because the test has to reach the reply while the updater is still
    // alive.
    QPointer<Updater> updater = new Updater;
    updater->checkForUpdates(false);
    QTRY_COMPARE(server.requests().size(), 1);
    auto *reply = updater->findChild<QNetworkReply *>();
    QVERIFY(reply);
    // In milliseconds. Only the setting is checked; the abort below takes the place of waiting 30
    // seconds.
    QCOMPARE(reply->request().transferTimeout(), 30000);
    QTest::qWait(100);
    QVERIFY(!updater.isNull()); // still waiting for the body
    reply->abort();
    QTRY_VERIFY(updater.isNull());
    QCOMPARE(boxes.shown().size(), 0);
}

void TestUpdater::download_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<QUrl>>("opened");

    const QString page = QStringLiteral("https://quillmark.example/tessarin/download");
    QTest::newRow("https, Download") << page << "Download" << QList<QUrl>{QUrl(page)};
    QTest::newRow("https, Later") << page << "Later" << QList<QUrl>{};
    // An empty answer stands for closing the box with Escape, which must count as a refusal.
    QTest::newRow("https, Escape") << page << "" << QList<QUrl>{};
    // QUrl turns the scheme into lower case, so the address counts as https and is recorded in
    // that form.
    QTest::newRow("upper-case scheme")
        << "HTTPS://quillmark.example/d"
        << "Download" << QList<QUrl>{QUrl(QStringLiteral("https://quillmark.example/d"))};
    QTest::newRow("http") << "http://quillmark.example/d"
                          << "Download" << QList<QUrl>{};
    QTest::newRow("file") << "file:///etc/passwd"
                          << "Download" << QList<QUrl>{};
    QTest::newRow("relative") << "/tessarin/download"
                              << "Download" << QList<QUrl>{};
    QTest::newRow("empty") << ""
                           << "Download" << QList<QUrl>{};
}

void TestUpdater::download()
{
    QFETCH(QString, downloadUrl);
    QFETCH(QString, answer);
    QFETCH(QList<QUrl>, opened);

    server.respond(200, releaseBody(QStringLiteral("1.2.0"), downloadUrl));
    const MessageBoxWatcher boxes(answer);
    QVERIFY(runCheck(true));
    // The announcement appears even when its address is unusable; then "Download" merely opens
    // nothing.
    QCOMPARE(boxes.shown().size(), 1);
    // Compares the whole list, so opening the right page twice would fail as well.
    QCOMPARE(browser->opened, opened);
}

void TestUpdater::requestNamesTheProgram()
{
    server.respond(200, releaseBody(QStringLiteral(TESSARIN_VERSION)));
    QVERIFY(runCheck(true));

    QCOMPARE(server.requests().size(), 1);
    const TestHttpsServer::Request &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QByteArray("/api/versions.json"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Tessarin/1.1.4"));
    // Everything else the request carries is Qt's own; docs/updates.md
    // lists it.
    QCOMPARE(request.headers.keys(), QList<QByteArray>({"accept-encoding", "accept-language",
                                                        "connection", "host", "user-agent"}));
    const QUrl address(QStringLiteral(TESSARIN_UPDATE_URL));
    QCOMPARE(request.headers.value("host"), address.host().toUtf8());
    // The updater reaches the server through a proxy tunnel, so the host it asks for is visible
    // here, and there must be exactly one tunnel.
    QCOMPARE(server.tunnels(), QList<QByteArray>{address.host().toUtf8() + ":443"});
}

// The sample that docs/updates.md tells publishers to copy.
void TestUpdater::publishedSampleIsAnnounced()
{
    QFile sample(QFINDTESTDATA("../docs/versions.json"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    server.respond(200, sample.readAll());
    const MessageBoxWatcher boxes(QStringLiteral("Download"));
    QVERIFY(runCheck(true));

    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Tessarin 1.2.0 is available"));
    // Two line breaks, so the sample's notes have three lines. Editing the sample's version, notes
    // or address means adapting these checks.
    QCOMPARE(boxes.shown().first().informative.count(QLatin1Char('\n')), 2);
    QCOMPARE(browser->opened,
             QList<QUrl>{QUrl(QStringLiteral("https://quillmark.example/tessarin/download"))});
}

// The one real-time wait of this suite: the delay is what is tested.
void TestUpdater::startupCheckWaitsThreeSeconds()
{
    server.respond(200, releaseBody(QStringLiteral("9.0.0")));
    QElapsedTimer clock;
    const MessageBoxWatcher boxes(QStringLiteral("Later"));

    QPointer<Updater> updater = Updater::scheduleStartupCheck(qApp);
    // Started after the check is scheduled, so the measured time can come out slightly short of
    // the real delay, not longer by the scheduling.
    clock.start();
    QCOMPARE(updater->parent(), qApp);
    // Also stops when the updater disappears without asking, so that such a fault does not use up
    // the full 6 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty() || updater.isNull(), 6000);
    // Read before waiting for the updater to finish, because the time spent on the answer and the
    // box is not part of the delay.
    const qint64 askedAt = clock.elapsed();
    QTRY_VERIFY(updater.isNull());

    // Timers of this length may run up to 5 % early.
    QVERIFY2(askedAt >= 2850, qPrintable(QString::number(askedAt)));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(boxes.shown().size(), 1);
}

TESSARIN_TEST_MAIN(TestUpdater)
#include "tst_updater.moc"
