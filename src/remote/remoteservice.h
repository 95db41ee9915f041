#pragma once

#include "remotesettings.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

class OscEndpoint;
class RemoteHttpServer;
class RemoteTarget;

// Owns the remote transports and keeps them as the settings say: apply()
// starts, restarts or stops each one, and reports what it could do. A busy
// port is a status line, never a failure of the program.
class RemoteService final : public QObject
{
    Q_OBJECT

public:
    explicit RemoteService(RemoteTarget *target, QObject *parent = nullptr);
    ~RemoteService() override;

    void apply(const RemoteSettings &settings);

    // One line per address ("Listening on http://127.0.0.1:4870") or the
    // reason there is none ("Port 4870 is in use"); empty when switched off.
    QStringList httpStatus() const { return httpLines; }
    // "Receiving OSC on UDP port 4871", or why not; a second line says
    // when the feedback host was not found.
    QString oscStatus() const { return oscLine; }
    // The web view's address with the view key, on the first address
    // listening; empty when nothing listens or there is no view key.
    QUrl webViewUrl() const;
    // The operator page's address with the control key; empty when nothing
    // listens.
    QUrl operatorUrl() const;

    // The HTTP ports listening now (tests, status).
    QList<quint16> httpPorts() const;
    RemoteHttpServer *httpServer() const { return http; }
    OscEndpoint *oscEndpoint() const { return osc; }

signals:
    void statusChanged();

private:
    void applyHttp(const RemoteSettings &settings);
    void stopHttp();
    void setHttpLines(const QStringList &lines);
    // OSC: the endpoint lives as long as the service and is opened, moved
    // or closed here.
    void applyOsc(const RemoteSettings &settings);
    void setOscLine(const QString &line);
    void updateOscLine();
    QUrl pageUrl(const QString &path, const QString &key) const;

    RemoteTarget *target;
    RemoteHttpServer *http = nullptr;
    OscEndpoint *osc;
    RemoteSettings current;
    QStringList httpLines;
    QString oscLine;
    bool oscWanted = false;
    QString webHost;
    quint16 listeningPort = 0;
    bool httpComplete = false; // every address wanted listens
};
