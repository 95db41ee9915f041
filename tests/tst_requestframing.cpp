/*
 * Feeds byte strings to RequestFraming and checks where it ends requests, what it refuses and how
 * it counts sizes. The two table-driven tests run each row twice through feed(), once whole and
 * once byte by byte, with a new RequestFraming each time, so a result that depends on how reads
 * were split fails one of the runs. The last test keeps a single object across several feeds, to
 * follow its state from one request into the next.
 */
#include "requestframing.h"
#include "testsupportcore.h"

// The framing check on its own: where requests end, what is refused, and
// that neither depends on how the bytes were split into reads.
class TestRequestFraming : public QObject
{
    Q_OBJECT

private slots:
    void wellFramed_data();
    void wellFramed();
    void refused_data();
    void refused();
    void boundariesAndSizes();
};

namespace {

// The result of feeding `bytes` whole, or one byte at a time.
struct Fed
{
    // Starts as true and is cleared at the first refusal, so after a bytewise feed it tells
    // whether all the bytes were accepted.
    bool ok = true;
    RequestFraming framing;
};

// Bytewise feeding stops at the first byte that is refused, so error() is read in the state that
// refusal left.
void feed(Fed &fed, const QByteArray &bytes, bool bytewise)
{
    if (!bytewise) {
        fed.ok = fed.framing.feed(bytes);
        return;
    }
    for (const char c : bytes) {
        // The view points at the loop's own copy of the byte and is valid during this call alone.
        if (!fed.framing.feed(QByteArrayView(&c, 1))) {
            fed.ok = false;
            return;
        }
    }
}

// Ends after the Host line with no blank line, so the header section is still open and a row can
// add its own fields, the blank line and a body.
const QByteArray kPost = "POST /api/message HTTP/1.1\r\nHost: x\r\n";

} // namespace

void TestRequestFraming::wellFramed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("minorVersion"); // of the last one
    QTest::addColumn<bool>("keepAlive");   // of the last one

    QTest::newRow("GET") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 1 << 1 << true;
    // Header lines may end in a bare LF. Chunk-size lines may not, as a row in refused_data()
    // shows.
    QTest::newRow("LF line ends") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << 1 << 1 << true;
    QTest::newRow("body by length") << kPost + "Content-Length: 5\r\n\r\nhello" << 1 << 1 << true;
    QTest::newRow("equal lengths twice")
        << kPost + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello" << 1 << 1 << true;
    QTest::newRow("equal lengths in a list")
        << kPost + "Content-Length: 5, 5\r\n\r\nhello" << 1 << 1 << true;
    // Eighteen digits are the most a length may have: every such number fits.
    QTest::newRow("length of 18 digits")
        << kPost + "Content-Length: 000000000000000005\r\n\r\nhello" << 1 << 1 << true;
    // The second chunk carries an extension, ";x=y", which is skipped: its size is 6, the length
    // of " world" with its leading space.
    QTest::newRow("chunked")
        << kPost + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n"
        << 1 << 1 << true;
    // Both the coding's name and the hex digits are taken in either case; "A" stands for the ten
    // bytes that follow.
    QTest::newRow("chunked, upper-case hex")
        << kPost + "Transfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n"
        << 1 << 1 << true;
    QTest::newRow("two in a row, line break between")
        << QByteArray("GET / HTTP/1.1\r\n\r\n\r\nGET /api/state HTTP/1.1\r\n\r\n") << 2 << 1
        << true;
    // HTTP/1.0 closes after the answer unless the client asks for keep-alive; HTTP/1.1 keeps the
    // connection unless the client says close. This row and the next two cover both defaults and
    // both ways to change them.
    QTest::newRow("HTTP/1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 1 << 0 << false;
    QTest::newRow("HTTP/1.0 keep-alive")
        << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << 1 << 0 << true;
    QTest::newRow("HTTP/1.1 close")
        << QByteArray("GET / HTTP/1.1\r\nConnection: close\r\n\r\n") << 1 << 1 << false;
}

void TestRequestFraming::wellFramed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, requests);
    QFETCH(int, minorVersion);
    QFETCH(bool, keepAlive);

    for (const bool bytewise : {false, true}) {
        Fed fed;
        feed(fed, bytes, bytewise);
        QVERIFY2(fed.ok, fed.framing.error().constData());
        QCOMPARE(fed.framing.finishedCount(), requests);
        QVERIFY(!fed.framing.inRequest());
        // Taken after finishedCount() has been compared, since this call hands the finished
        // requests over.
        const QList<RequestFraming::Request> done = fed.framing.takeFinished();
        QCOMPARE(done.size(), requests);
        QCOMPARE(done.constLast().minorVersion, minorVersion);
        QCOMPARE(done.constLast().keepAlive, keepAlive);
        // Zero here means that nothing of a further request has been counted: the last request
        // ended exactly at the last byte.
        QCOMPARE(fed.framing.requestBytes(), 0);
    }
}

void TestRequestFraming::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("error");

    // Equal lengths given twice are accepted in wellFramed_data(). Different ones leave the end of
    // the body open, so the request is refused instead of one value being picked.
    QTest::newRow("two different lengths")
        << kPost + "Content-Length: 5\r\nContent-Length: 7\r\n\r\nhello, w"
        << QByteArray("conflicting Content-Length");
    QTest::newRow("a list of different lengths")
        << kPost + "Content-Length: 5, 7\r\n\r\nhello" << QByteArray("conflicting Content-Length");
    QTest::newRow("negative length") << kPost + "Content-Length: -5\r\n\r\n"
                                     << QByteArray("malformed Content-Length");
    QTest::newRow("signed length")
        << kPost + "Content-Length: +5\r\n\r\nhello" << QByteArray("malformed Content-Length");
    QTest::newRow("words for a length") << kPost + "Content-Length: five\r\n\r\n"
                                        << QByteArray("malformed Content-Length");
    QTest::newRow("empty length") << kPost + "Content-Length:\r\n\r\n"
                                  << QByteArray("malformed Content-Length");
    // The value is just 5, but the rule counts digits, leading zeros included: 18 pass and 19 do
    // not. No number of 18 digits can overflow a signed 64-bit integer.
    QTest::newRow("length of 19 digits")
        << kPost + "Content-Length: 0000000000000000005\r\n\r\nhello"
        << QByteArray("malformed Content-Length");
    // This value is above 9223372036854775807, the largest signed 64-bit number, and is refused by
    // its digit count like the row before.
    QTest::newRow("19 digits past what 64 bits hold")
        << kPost + "Content-Length: 9999999999999999999\r\n\r\n"
        << QByteArray("malformed Content-Length");
    QTest::newRow("length of 30 digits")
        << kPost + "Content-Length: 100000000000000000000000000005\r\n\r\nhello"
        << QByteArray("malformed Content-Length");
    // The two fields would end the body at different places: the length after "5", CR, LF and
    // "he", the chunks after the final empty line. The request is refused even though each field
    // is valid alone.
    QTest::newRow("length and coding")
        << kPost + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"
        << QByteArray("Content-Length with Transfer-Encoding");
    // Refused although chunked comes last, because no other coding is accepted beside it.
    QTest::newRow("gzip coding") << kPost + "Transfer-Encoding: gzip, chunked\r\n\r\n"
                                 << QByteArray("only the chunked transfer coding is accepted");
    QTest::newRow("chunked, then gzip")
        << kPost + "Transfer-Encoding: chunked, gzip\r\n\r\n"
        << QByteArray("only the chunked transfer coding is accepted");
    QTest::newRow("chunked twice in a list")
        << kPost + "Transfer-Encoding: chunked, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"
        << QByteArray("only the chunked transfer coding is accepted");
    // Two fields count as one list, so this gets the same answer as "chunked, chunked" in a single
    // field.
    QTest::newRow("chunked in two fields")
        << kPost + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "5\r\nhello\r\n0\r\n\r\n"
        << QByteArray("only the chunked transfer coding is accepted");
    QTest::newRow("identity coding") << kPost + "Transfer-Encoding: identity\r\n\r\n"
                                     << QByteArray("only the chunked transfer coding is accepted");
    // After the two bytes "he" a CR LF must follow, but "ll" is there.
    QTest::newRow("chunk longer than its size")
        << kPost + "Transfer-Encoding: chunked\r\n\r\n2\r\nhello world\r\n0\r\n\r\n"
        << QByteArray("chunk data does not match its size");
    // Nine bytes take in "hello", CR LF, "0" and the next CR. What follows is a LF where a CR LF
    // is due.
    QTest::newRow("chunk shorter than its size")
        << kPost + "Transfer-Encoding: chunked\r\n\r\n9\r\nhello\r\n0\r\n\r\n"
        << QByteArray("chunk data does not match its size");
    QTest::newRow("chunk size not hex")
        << kPost + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"
        << QByteArray("malformed chunk size");
    QTest::newRow("chunk size with a sign")
        << kPost + "Transfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n"
        << QByteArray("malformed chunk size");
    QTest::newRow("chunk size line without CR")
        << kPost + "Transfer-Encoding: chunked\r\n\r\n5\nhello\r\n0\r\n\r\n"
        << QByteArray("a chunk-size line must end in CR LF");
    // After the chunk of size 0 an empty line has to follow; a field there is refused, not
    // skipped.
    QTest::newRow("trailers")
        << kPost + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-After: 1\r\n\r\n"
        << QByteArray("trailers after the last chunk");
    QTest::newRow("folded header") << kPost + "X-Long: a\r\n b\r\n\r\n"
                                   << QByteArray("folded header line");
    // The name must touch the colon. Dropping the space would make this a length, and ignoring the
    // line would make "hello" the start of another request.
    QTest::newRow("space before the colon")
        << kPost + "Content-Length : 5\r\n\r\nhello" << QByteArray("malformed header line");
    QTest::newRow("header without a colon")
        << kPost + "Content-Length 5\r\n\r\nhello" << QByteArray("malformed header line");
    // A reader that takes a lone CR for a line end would see a Content-Length field here, another
    // would see one long X-A value. Refusing the line avoids having to choose.
    QTest::newRow("bare CR in a header")
        << kPost + "X-A: 1\rContent-Length: 5\r\n\r\nhello" << QByteArray("a bare CR in a line");
    QTest::newRow("HTTP/2 request line") << QByteArray("GET / HTTP/2.0\r\n\r\n")
                                         << QByteArray("only HTTP/1.0 and HTTP/1.1 are served");
    QTest::newRow("request line of two words")
        << QByteArray("GET /\r\n\r\n") << QByteArray("malformed request line");
}

void TestRequestFraming::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, error);

    for (const bool bytewise : {false, true}) {
        Fed fed;
        feed(fed, bytes, bytewise);
        QVERIFY(!fed.ok);
        // The error must be the same for both ways of feeding, so it may not depend on how much of
        // the bad request had arrived.
        QCOMPARE(fed.framing.error(), error);
        QCOMPARE(fed.framing.finishedCount(), 0);
        // Once refused, nothing more is taken.
        QVERIFY(!fed.framing.feed("GET / HTTP/1.1\r\n\r\n"));
        QCOMPARE(fed.framing.finishedCount(), 0);
    }
}

void TestRequestFraming::boundariesAndSizes()
{
    RequestFraming framing;
    // Stray line breaks begin no request.
    QVERIFY(framing.feed("\r\n\r\n"));
    // Feeding line breaks succeeds, yet the connection still counts as being between requests.
    QVERIFY(!framing.inRequest());
    // The first byte of a request line begins one; its size counts on.
    QVERIFY(framing.feed("POST /api/message HTTP/1.1\r\nContent-Length: 10\r\n\r\nhel"));
    QVERIFY(framing.inRequest());
    const qint64 partial = framing.requestBytes();
    QVERIFY(framing.feed("lo"));
    // Body bytes count toward the size too. Five of the ten are now in, "hel" and "lo", so the
    // request is still open.
    QCOMPARE(framing.requestBytes(), partial + 2);
    // The rest of the body, then the next request right behind it.
    QVERIFY(framing.feed("worldGET / HTTP/1.1\r\n"));
    QCOMPARE(framing.finishedCount(), 1);
    QVERIFY(framing.inRequest());
    // The count starts again with the new request: "world" completes the old body and is left out.
    // The -1 drops the literal's closing null byte, which leaves 16.
    QCOMPARE(framing.requestBytes(), qint64(sizeof("GET / HTTP/1.1\r\n") - 1));

    // A request that ends within one feed keeps its size as the largest.
    RequestFraming whole;
    const QByteArray request = kPost + "Content-Length: 5\r\n\r\nhello";
    QVERIFY(whole.feed(QByteArray("\r\n" + request + "GET / HTTP/1.1\r\n\r\n")));
    QCOMPARE(whole.finishedCount(), 2);
    // Both requests ended inside the one feed, so the running size is back to zero and a size
    // limit has to read largestRequestBytes() to notice them.
    QCOMPARE(whole.requestBytes(), 0);
    // The line break before a request counts toward it.
    QCOMPARE(whole.largestRequestBytes(), request.size() + 2);

    // After an upgrade request the bytes are another protocol's.
    RequestFraming upgrade;
    // The feed succeeds although the bytes after the blank line are no request line: once
    // upgraded, they are not checked as HTTP.
    QVERIFY(upgrade.feed("GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n"
                         "\x81\x05hello"));
    QVERIFY(upgrade.isUpgraded());
    // The upgrade request itself still counts as finished, and what follows it adds no second one.
    QCOMPARE(upgrade.finishedCount(), 1);
}

TESSARIN_CORE_TEST_MAIN(TestRequestFraming)
#include "tst_requestframing.moc"
