#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>

// Follows the framing of the HTTP/1.x requests on one connection, byte by
// byte as they arrive, and refuses anything whose end two parsers could
// read differently: conflicting or malformed Content-Length, Content-Length
// with Transfer-Encoding, any coding but chunked, a chunk whose data does
// not match its size line, folded or nameless header lines, trailers. Qt's
// own parser reads past such requests; a proxy in front of us might not,
// and the bytes in between would become a request of their own. Nothing it
// accepts is ambiguous, so the requests it counts are the server's.
class RequestFraming
{
public:
    // What an answer to a finished request must know.
    struct Request
    {
        int minorVersion = 1;  // HTTP/1.<minor>
        bool keepAlive = true; // the connection stays open after the answer
    };

    // Feeds the next bytes of the connection. False at the first framing
    // error (error() says which); the connection must then close, since
    // where the next request begins is unknown.
    bool feed(QByteArrayView data);
    QByteArray error() const { return failure; }

    // A request has begun (its first byte arrived) and has not ended.
    bool inRequest() const;
    // Bytes of the request in progress so far, line breaks between
    // requests included: the per-request size limit counts these.
    qint64 requestBytes() const { return currentBytes; }
    // The most bytes one request has had since the connection opened. A
    // request whose last bytes came with the ones before it has ended by
    // the time feed() returns; its size counts here still.
    qint64 largestRequestBytes() const { return std::max(largest, currentBytes); }
    // Requests ended since the connection opened.
    int finishedCount() const { return finished; }
    // Finished requests not yet taken, oldest first.
    QList<Request> takeFinished();
    // After a request that asked to upgrade, the bytes are another
    // protocol's; nothing is checked any more.
    bool isUpgraded() const { return state == State::Upgraded; }

private:
    enum class State {
        BetweenRequests,
        RequestLine,
        Headers,
        Body,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        LastChunkEnd,
        Upgraded,
        Failed
    };

    bool step(char c);
    bool lineDone(char c);
    bool requestLineDone();
    bool headerLineDone();
    bool headersDone();
    bool chunkSizeDone();
    void finishRequest();
    bool fail(const char *reason);

    State state = State::BetweenRequests;
    QByteArray line;
    QByteArray failure;
    qint64 currentBytes = 0;
    qint64 largest = 0;   // of the requests ended
    qint64 remaining = 0; // of the body or of the chunk

    // The request being read.
    Request current;
    QList<QByteArray> contentLengths;
    QList<QByteArray> transferEncodings;
    QByteArray connection;
    bool upgradeAfter = false;
    int finished = 0;
    QList<Request> unclaimed;
};
