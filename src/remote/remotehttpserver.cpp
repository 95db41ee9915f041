/*
 * Answers HTTP requests or hands them to the WebSocket upgrade, checking in a fixed order: host
 * name, origin, key-free assets, key, then path. handleRequest() runs these gates and passes on to
 * serveApi(), servePage() or serveBackground(); a gate that fails sends its error and ends the
 * request there. The key's power travels along as mayAct, so later steps decide by it without
 * reading the key again. Upgrades leave traces in shared state: an accepted one waits in upgraded
 * with its power, a refused one is noted in answered so that missingHandler() adds no second
 * reply.
 */
#include "remotehttpserver.h"

#include "boundedtcpserver.h"
#include "browserguard.h"
#include "connectionguard.h"
#include "httpanswer.h"
#include "httpparameters.h"
#include "httpreply.h"
#include "remotetarget.h"

#include <QFile>
#include <QHostInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

using Status = QHttpServerResponder::StatusCode;
using Method = QHttpServerRequest::Method;

// The closing slash counts: "/api" alone does not match and ends as an unknown path.
const QString kApiPrefix = QStringLiteral("/api/");

// The pages' scripts and style sheets: the program's own files, with nothing
// of the show in them, so a page's <script src> needs no key.
struct Asset
{
    const char *path;
    const char *resource;
    const char *type;
};
// serveAsset() compares whole paths with this table, so a request can reach no resource but these.
// A new script or style sheet needs a row here as well as its place in the resources.
constexpr Asset kAssets[] = {
    {"/web/index.js", ":/web/index.js", "text/javascript; charset=utf-8"},
    {"/web/index.css", ":/web/index.css", "text/css; charset=utf-8"},
    {"/web/operator.js", ":/web/operator.js", "text/javascript; charset=utf-8"},
    {"/web/operator.css", ":/web/operator.css", "text/css; charset=utf-8"},
    {"/web/stagetime.js", ":/web/stagetime.js", "text/javascript; charset=utf-8"},
};

// The key from "Authorization: Bearer KEY" or the `key` query item.
QByteArray presentedKey(const QHttpServerRequest &request)
{
    const QByteArray authorization = request.value(QByteArrayLiteral("authorization")).trimmed();
    // The space belongs to the prefix: a header trimmed to "Bearer" alone is too short to match,
    // and the query item is tried instead.
    static const QByteArray bearer = QByteArrayLiteral("bearer ");
    // The scheme matches in any case, the key keeps its own: "BEARER abc" gives "abc". A bearer
    // key wins; the query item is then not looked at.
    if (authorization.size() > bearer.size() &&
        authorization.left(bearer.size()).toLower() == bearer)
        return authorization.mid(bearer.size()).trimmed();
    // Full decoding lets a key hold reserved characters: "%2B" arrives as "+" and "%26" as "&".
    return request.query().queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded).toUtf8();
}

bool isUpgrade(const QHttpServerRequest &request)
{
    // A request without the header yields an empty value, which differs from "websocket" and so
    // counts as plain HTTP.
    return request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) ==
           0;
}

Status statusOf(RemoteActions::Result::Status status)
{
    // No default case, so a compiler can warn when a new status is not mapped; until then it would
    // be answered as 400.
    switch (status) {
    case RemoteActions::Result::Ok:
        return Status::Ok;
    case RemoteActions::Result::NotFound:
        return Status::NotFound;
    case RemoteActions::Result::Conflict:
        return Status::Conflict;
    case RemoteActions::Result::BadRequest:
        break;
    }
    return Status::BadRequest;
}

} // namespace

RemoteHttpServer::RemoteHttpServer(RemoteTarget *target, QObject *parent)
    : QAbstractHttpServer(parent)
    , target(target)
    , actions(target)
{
    // Upgraded connections come back through this signal, as WebSockets to be matched with their
    // entries in upgraded.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &RemoteHttpServer::takeWebSockets);
}

RemoteHttpServer::~RemoteHttpServer()
{
    // The clients close after this object's members are gone; what they
    // report then must not reach it.
    for (QWebSocket *socket : std::as_const(sockets)) {
        socket->disconnect(this);
        // An unknown socket gives an empty Client and a closed connection a null QPointer; both
        // are skipped here.
        if (QTcpSocket *tcp = clients.value(socket).transport)
            tcp->disconnect(this);
    }
}

void RemoteHttpServer::setKeys(const QString &control, const QString &view)
{
    // Both keys are held as UTF-8, the form presentedKey() gives a key from the query, so the two
    // compare byte for byte.
    guard.setKey(control.toUtf8());
    guard.setViewKey(view.toUtf8());
}

bool RemoteHttpServer::listenOn(const QHostAddress &address, quint16 port,
                                QAbstractSocket::SocketError *error, QString *errorText)
{
    // Owned by this server from the start, which is also how listeners() finds it.
    auto *listener = new BoundedTcpServer(this);
    if (!listener->listen(address, port)) {
        *error = listener->serverError();
        *errorText = listener->errorString();
        // The error is copied out first, as it goes with the listener. Deleting it now keeps a
        // failed listener out of listeners().
        delete listener;
        return false;
    }
    listener->setClock(clock);
    listener->setStallTimeout(stallMs);
    // bind() expects a server that already listens, so it comes after listen(). error and
    // errorText stay untouched on success.
    bind(listener);
    return true;
}

void RemoteHttpServer::setClock(const RemoteClock::Source &source)
{
    // Kept for listeners opened later, which take it in listenOn(); the loops below reach the
    // listeners and WebSocket clients that exist already.
    clock = source;
    for (BoundedTcpServer *listener : listeners())
        listener->setClock(source);
    for (const Client &client : std::as_const(clients)) {
        if (SendGuard *send = SendGuard::of(client.transport))
            send->setClock(source);
    }
}

QList<BoundedTcpServer *> RemoteHttpServer::listeners() const
{
    return findChildren<BoundedTcpServer *>(Qt::FindDirectChildrenOnly);
}

// A right key is served even while its address is braked: the brake is on
// guessing, and wrong keys sent from one page in a browser must not lock
// out the controllers and pages beside it on the same address.
RemoteHttpServer::Access RemoteHttpServer::checkAccess(const QHttpServerRequest &request)
{
    // A key with any power returns here, before the brake is asked and without a failure being
    // noted.
    switch (guard.powerOf(presentedKey(request))) {
    case AccessGuard::Power::Control:
        return Access::Control;
    case AccessGuard::Power::View:
        return Access::View;
    case AccessGuard::Power::None:
        break;
    }
    const QHostAddress peer = request.remoteAddress();
    const qint64 now = clock();
    // Asked before the failure is noted: a braked address gets Blocked, and its further tries are
    // not counted here.
    if (guard.isBlocked(peer, now))
        return Access::Blocked;
    guard.noteFailure(peer, now);
    return Access::Unauthorized;
}

bool RemoteHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    const bool upgrade = isUpgrade(request);
    // The result is what handleRequest() must return. True means dealt with, but for an upgrade it
    // would let the handshake go ahead, so a refused one returns false and the base class turns to
    // missingHandler().
    auto refuse = [&](Status status, const QString &error) {
        // A refused upgrade closes: its bytes would not be HTTP after it.
        HttpReply::error(socket, status, error, upgrade);
        if (!upgrade)
            return true;
        answered.insert(socket); // no upgrade; missingHandler() must stay silent
        return false;
    };

    // Before the key: what another page or a rebound name sends never
    // counts as a guess, so it cannot brake the right key's address.
    const QByteArray host = request.value(QByteArrayLiteral("host"));
    if (!BrowserGuard::isKnownHost(host, QHostInfo::localHostName()))
        return refuse(Status::MisdirectedRequest,
                      QStringLiteral("this computer is not known by that name; use its address"));
    if (!BrowserGuard::isOwnOrigin(request.value(QByteArrayLiteral("origin")), host,
                                   socket->localAddress(), socket->localPort()))
        return refuse(Status::Forbidden,
                      QStringLiteral("requests from other web pages are refused"));
    // Assets come before the key check, so loading a page's files without a key is not noted as a
    // failure. An upgrade to an asset path goes on and is refused further down.
    if (!upgrade && serveAsset(request, path, socket))
        return true;

    // Stays false unless the control key was given, so a view key passes this switch but runs no
    // action.
    bool mayAct = false;
    switch (checkAccess(request)) {
    case Access::Blocked:
        return refuse(Status::TooManyRequests, QStringLiteral("too many wrong keys; try later"));
    case Access::Unauthorized:
        return refuse(Status::Unauthorized, QStringLiteral("missing or wrong key"));
    case Access::Control:
        mayAct = true;
        break;
    case Access::View:
        break;
    }

    if (path == QLatin1String("/ws")) {
        if (!upgrade)
            return refuse(Status::BadRequest, QStringLiteral("/ws takes WebSocket connections"));
        // Handshakes under way count too, so however many arrive at once no
        // more than the limit are ever connected.
        if (sockets.size() + handshakesInProgress() >= webSocketLimit)
            return refuse(Status::ServiceUnavailable, QStringLiteral("too many WebSocket clients"));
        // From here the connection counts as a handshake in progress. With a limit of 256, 200
        // clients and 55 handshakes let one more in; with 56 it is refused.
        BoundedTcpServer::release(socket);
        // The WebSocket does not exist yet, so what the key allowed is kept beside the connection
        // until it appears.
        upgraded.append({socket, mayAct});
        return true; // the server upgrades the connection
    }
    if (upgrade)
        return refuse(Status::NotFound, QStringLiteral("WebSocket connections go to /ws"));

    if (path.startsWith(kApiPrefix)) {
        // "/api/message/clear" passes on "message/clear", the form RemoteActions knows its actions
        // by.
        serveApi(request, path.mid(kApiPrefix.size()), socket, mayAct);
        return true;
    }
    const bool isFile = path == QLatin1String("/") || path == QLatin1String("/background") ||
                        path == QLatin1String("/operator");
    // The path is judged before the method, so a POST to an unknown path gets 404 and not 405.
    if (!isFile) {
        HttpReply::error(socket, Status::NotFound, QStringLiteral("no such path: %1").arg(path));
    } else if (request.method() != Method::Get) {
        HttpReply::error(socket, Status::MethodNotAllowed,
                         QStringLiteral("%1 takes GET").arg(path));
    } else if (path == QLatin1String("/operator") && !mayAct) {
        HttpReply::error(socket, Status::Forbidden,
                         QString::fromLatin1(kViewOnly)); // its buttons would all be refused
    } else if (path == QLatin1String("/")) {
        servePage(socket, QStringLiteral(":/web/index.html"));
    } else if (path == QLatin1String("/operator")) {
        servePage(socket, QStringLiteral(":/web/operator.html"));
    } else {
        serveBackground(socket);
    }
    return true;
}

void RemoteHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // An upgrade refused in handleRequest() was answered there already.
    if (answered.remove(socket))
        return;
    HttpReply::error(socket, Status::NotFound, QStringLiteral("not found"));
}

void RemoteHttpServer::serveApi(const QHttpServerRequest &request, const QString &action,
                                QTcpSocket *socket, bool mayAct)
{
    // The reads: the state, and two lists too long for every state message,
    // the running order's cues and the ready-made messages.
    const bool isShow = action == QLatin1String("show");
    const bool isMessages = action == QLatin1String("messages");
    const bool isReport = action == QLatin1String("report");
    const bool isState = isShow || isMessages || isReport || action == QLatin1String("state");
    // The checks run from 404 through 403 and 405 to 400, and each returns after its answer. An
    // action therefore reaches the target only when all of them have passed.
    if (!isState && !RemoteActions::exists(action)) {
        HttpReply::error(socket, Status::NotFound,
                         QStringLiteral("unknown action: %1").arg(action));
        return;
    }
    if (!isState && !mayAct) {
        HttpReply::error(socket, Status::Forbidden, QString::fromLatin1(kViewOnly));
        return;
    }
    // A GET never runs an action, so opening or reloading an action's link changes nothing in the
    // show.
    const Method wanted = isState ? Method::Get : Method::Post;
    if (request.method() != wanted) {
        HttpReply::error(
            socket, Status::MethodNotAllowed,
            QStringLiteral("/api/%1 takes %2")
                .arg(action, isState ? QStringLiteral("GET") : QStringLiteral("POST")));
        return;
    }
    // Reads pass through here too: parameters that cannot be decoded get 400 even where the answer
    // would not use them.
    const HttpParameters::Result params =
        HttpParameters::of(request.query(), request.body(), action);
    if (!params.ok()) {
        HttpReply::error(socket, Status::BadRequest, params.error);
        return;
    }
    if (!isState) {
        const RemoteActions::Result result = actions.run(action, params.params);
        if (!result.ok()) {
            HttpReply::error(socket, statusOf(result.status), result.error);
            return;
        }
    }
    if (isReport) {
        serveReport(request, socket);
        return;
    }
    if (isMessages) {
        HttpReply::json(socket,
                        QJsonObject{{QStringLiteral("messages"),
                                     QJsonArray::fromStringList(target->readyMessages())}},
                        Status::Ok);
        return;
    }
    // Read after the action has run, so a successful POST is answered with the state as the target
    // gives it afterwards.
    HttpReply::json(socket, isShow ? target->show().toJson() : target->state().toJson(),
                    Status::Ok);
}

// The show's report, planned against actual: JSON, or CSV for a spreadsheet.
void RemoteHttpServer::serveReport(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A missing and an empty format both mean JSON. The names are case-sensitive: "CSV" is
    // refused, before the target is asked for a report.
    const QString format = request.query().queryItemValue(QStringLiteral("format"));
    if (!format.isEmpty() && format != QLatin1String("json") && format != QLatin1String("csv")) {
        HttpReply::error(socket, Status::BadRequest, QStringLiteral("format is json or csv"));
        return;
    }
    const RemoteTarget::Report report = target->report();
    // The JSON form decides for both formats whether there is a report, so CSV gets the same 404.
    if (report.json.isEmpty()) {
        HttpReply::error(socket, Status::NotFound, QStringLiteral("no show report"));
        return;
    }
    if (format == QLatin1String("csv"))
        HttpReply::send(socket, report.csv, QByteArrayLiteral("text/csv; charset=utf-8"),
                        Status::Ok);
    else
        HttpReply::json(socket, report.json, Status::Ok);
}

void RemoteHttpServer::servePage(QTcpSocket *socket, const QString &resource)
{
    // Opened for each request from the program's resources; failure means the page was not
    // compiled in.
    QFile page(resource);
    if (!page.open(QIODevice::ReadOnly)) {
        HttpReply::error(socket, Status::NotFound, QStringLiteral("the page is not built in"));
        return;
    }
    HttpReply::send(socket, page.readAll(), QByteArrayLiteral("text/html; charset=utf-8"),
                    Status::Ok);
}

bool RemoteHttpServer::serveAsset(const QHttpServerRequest &request, const QString &path,
                                  QTcpSocket *socket)
{
    // True means an answer was sent, errors included, and the caller must send no other. False
    // means nothing was written: "/web/operator.html" has no row, so it goes on to the key check
    // and then gets 404.
    for (const Asset &asset : kAssets) {
        if (path != QLatin1String(asset.path))
            continue;
        if (request.method() != Method::Get) {
            HttpReply::error(socket, Status::MethodNotAllowed,
                             QStringLiteral("%1 takes GET").arg(path));
            return true;
        }
        QFile file(QString::fromLatin1(asset.resource));
        if (!file.open(QIODevice::ReadOnly)) {
            HttpReply::error(socket, Status::NotFound, QStringLiteral("the file is not built in"));
            return true;
        }
        HttpReply::send(socket, file.readAll(), asset.type, Status::Ok);
        return true;
    }
    return false;
}

// The picture the stage shows, as the target encoded it once: a request
// never reads a file.
void RemoteHttpServer::serveBackground(QTcpSocket *socket)
{
    const RemoteTarget::EncodedImage image = target->backgroundImage();
    // Empty data is how the target says that there is no picture; the MIME type is not consulted.
    if (image.data.isEmpty()) {
        HttpReply::error(socket, Status::NotFound, QStringLiteral("no background image"));
        return;
    }
    HttpReply::send(socket, image.data, image.mimeType, Status::Ok);
}
