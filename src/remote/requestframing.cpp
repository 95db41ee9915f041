/*
 * Runs a state machine over a connection's bytes. feed() skips body and chunk data by count and
 * hands each other byte to step(), which gathers lines in `line` and passes a complete one to the
 * handler for the current state. The handlers pick the next state; headersDone() decides from the
 * collected fields how the body is delimited. finishRequest() queues the result for takeFinished()
 * and resets the per-request fields, while fail() is final: each later feed() returns false.
 */
#include "requestframing.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// RFC 9110's token characters, which field names and methods are made of.
bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // The explicit length of 15 leaves out the terminating NUL, so a zero byte is not a token
    // character.
    return std::char_traits<char>::find("!#$%&'*+-.^_`|~", 15, c) != nullptr;
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isDigits(QByteArrayView text)
{
    // Eighteen digits fit in a qint64, so the later toLongLong() cannot overflow. Signs, inner
    // spaces and an empty text are refused.
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArray trimmedSpace(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

// The comma-separated elements of all values of one header field, trimmed.
QList<QByteArray> elements(const QList<QByteArray> &values)
{
    // An empty value still yields one empty element, so a field present without a value differs
    // from an absent one and fails the checks in headersDone().
    QList<QByteArray> out;
    for (const QByteArray &value : values) {
        const QList<QByteArray> parts = value.split(',');
        for (const QByteArray &part : parts)
            out.append(trimmedSpace(part));
    }
    return out;
}

} // namespace

bool RequestFraming::feed(QByteArrayView data)
{
    if (state == State::Failed)
        return false;
    qsizetype pos = 0;
    while (pos < data.size()) {
        // Tested for each round, as the upgrading request may end in the middle of `data`; the
        // rest is then left uncounted.
        if (state == State::Upgraded)
            return true;
        // Bodies are counted, not looked at.
        if (state == State::Body || state == State::ChunkData) {
            // With 10 bytes remaining and 4 left in `data`, 4 are taken and the state stays with 6
            // to go; the next call continues there.
            const qint64 take = std::min<qint64>(remaining, data.size() - pos);
            remaining -= take;
            currentBytes += take;
            pos += take;
            if (remaining == 0) {
                if (state == State::Body)
                    finishRequest();
                else
                    state = State::ChunkDataEnd;
            }
            continue;
        }
        ++currentBytes;
        if (!step(data[pos++]))
            return false;
    }
    return true;
}

bool RequestFraming::inRequest() const
{
    // Line breaks skipped between requests leave this false, though requestBytes() already counts
    // them.
    return state != State::BetweenRequests && state != State::Upgraded && state != State::Failed;
}

QList<RequestFraming::Request> RequestFraming::takeFinished()
{
    QList<Request> out;
    out.swap(unclaimed);
    return out;
}

bool RequestFraming::step(char c)
{
    switch (state) {
    case State::BetweenRequests:
        // Line breaks after a body are tolerated; the first other byte
        // begins a request.
        if (c == '\r' || c == '\n')
            return true;
        state = State::RequestLine;
        line.clear();
        // The byte that ends the waiting is also the first of the request line, so it must be
        // collected too.
        [[fallthrough]];
    case State::RequestLine:
    case State::Headers:
    case State::ChunkSize:
        return lineDone(c);
    case State::ChunkDataEnd:
    case State::LastChunkEnd:
        // Exactly CR LF: anything else means the data and its size differ.
        if (c == '\r' && line.isEmpty()) {
            // `line` serves as memory for the CR here, since its LF may arrive in a later feed().
            line.append(c);
            return true;
        }
        if (c != '\n' || line != "\r") {
            return fail(state == State::ChunkDataEnd ? "chunk data does not match its size"
                                                     : "trailers after the last chunk");
        }
        line.clear();
        if (state == State::ChunkDataEnd)
            state = State::ChunkSize;
        else
            finishRequest();
        return true;
    case State::Body:
    case State::ChunkData:
    case State::Upgraded:
    case State::Failed:
        break;
    }
    return false;
}

// Collects one line; header lines may end in LF alone (as Qt's parser
// takes them), chunk-size lines end in CR LF. A CR anywhere else is refused.
bool RequestFraming::lineDone(char c)
{
    if (c != '\n') {
        // A CR is stored first and judged by the byte after it: only LF may follow.
        if (!line.isEmpty() && line.endsWith('\r'))
            return fail("a bare CR in a line");
        line.append(c);
        return true;
    }
    const bool crlf = line.endsWith('\r');
    if (crlf)
        line.chop(1);
    else if (state == State::ChunkSize)
        return fail("a chunk-size line must end in CR LF");
    bool ok = false;
    switch (state) {
    case State::RequestLine:
        ok = requestLineDone();
        break;
    case State::Headers:
        ok = headerLineDone();
        break;
    case State::ChunkSize:
        ok = chunkSizeDone();
        break;
    default:
        break;
    }
    // Cleared for the next line; the chunk-end states also rely on finding it empty.
    line.clear();
    return ok;
}

bool RequestFraming::requestLineDone()
{
    const QList<QByteArray> parts = line.split(' ');
    // Two spaces in a row produce an extra empty part, so they are refused as well.
    if (parts.size() != 3 || !isToken(parts.at(0)) || parts.at(1).isEmpty())
        return fail("malformed request line");
    if (parts.at(2) == "HTTP/1.1")
        current.minorVersion = 1;
    else if (parts.at(2) == "HTTP/1.0")
        current.minorVersion = 0;
    else
        return fail("only HTTP/1.0 and HTTP/1.1 are served");
    state = State::Headers;
    return true;
}

bool RequestFraming::headerLineDone()
{
    if (line.isEmpty())
        return headersDone();
    if (line.front() == ' ' || line.front() == '\t')
        return fail("folded header line");
    const qsizetype colon = line.indexOf(':');
    // Covers a missing colon (-1) and an empty name (0). A space before the colon fails too, not
    // being a token character.
    if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
        return fail("malformed header line");
    const QByteArray name = line.left(colon).toLower();
    const QByteArray value = trimmedSpace(QByteArrayView(line).sliced(colon + 1));
    if (name == "content-length")
        contentLengths.append(value);
    else if (name == "transfer-encoding")
        transferEncodings.append(value);
    else if (name == "connection")
        connection += value.toLower() + ',';
    return true;
}

bool RequestFraming::headersDone()
{
    if (!transferEncodings.isEmpty() && !contentLengths.isEmpty())
        return fail("Content-Length with Transfer-Encoding");
    const QList<QByteArray> codings = elements(transferEncodings);
    const bool chunked = !codings.isEmpty();
    // "gzip, chunked" gives two elements and is refused, as is an empty value.
    if (chunked && (codings.size() != 1 || codings.constFirst().toLower() != "chunked"))
        return fail("only the chunked transfer coding is accepted");

    qint64 length = 0;
    const QList<QByteArray> lengths = elements(contentLengths);
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        if (!isDigits(lengths.at(i)))
            return fail("malformed Content-Length");
        const qint64 value = lengths.at(i).toLongLong();
        // Repeats must agree: "5, 5" counts as 5, while "5, 6" fails.
        if (i > 0 && value != length)
            return fail("conflicting Content-Length");
        length = value;
    }

    const QList<QByteArray> options = elements({connection});
    current.keepAlive =
        current.minorVersion == 1 ? !options.contains("close") : options.contains("keep-alive");
    // Qt's server upgrades whatever names "upgrade" in Connection.
    upgradeAfter = connection.contains("upgrade");

    if (chunked) {
        state = State::ChunkSize;
    } else if (length > 0) {
        remaining = length;
        state = State::Body;
    } else {
        // Without a body the request ends at its blank line. Entering Body with nothing remaining
        // would delay that until another byte came. `upgradeAfter` must be set before this,
        // because finishRequest() reads it.
        finishRequest();
    }
    return true;
}

bool RequestFraming::chunkSizeDone()
{
    qsizetype digits = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line.at(digits))))
        ++digits;
    // The size, then optional spaces and extensions, which are ignored.
    const QByteArray rest = trimmedSpace(QByteArrayView(line).sliced(digits));
    // For "1a;x=1" there are two digits, the rest is ";x=1" and 26 bytes follow. Eight hex digits
    // at most keep the size below 4 GiB.
    if (digits == 0 || digits > 8 || (!rest.isEmpty() && !rest.startsWith(';')))
        return fail("malformed chunk size");
    remaining = line.left(digits).toLongLong(nullptr, 16);
    state = remaining == 0 ? State::LastChunkEnd : State::ChunkData;
    return true;
}

void RequestFraming::finishRequest()
{
    ++finished;
    unclaimed.append(current);
    current = Request();
    contentLengths.clear();
    transferEncodings.clear();
    connection.clear();
    // Taken before the counter is reset, or the size of this request would be lost.
    largest = std::max(largest, currentBytes);
    currentBytes = 0;
    remaining = 0;
    state = upgradeAfter ? State::Upgraded : State::BetweenRequests;
    upgradeAfter = false;
}

bool RequestFraming::fail(const char *reason)
{
    failure = reason;
    state = State::Failed;
    return false;
}
