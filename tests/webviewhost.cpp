// The program as the web view's browser test needs it: the long-lived
// objects built as start-up builds them, the real remote service on
// 127.0.0.1 (port and key through the settings store), and no update check.
// The test drives the show with one JSON object per line on stdin, shaped as
// the web view's own messages: {"action":"set","seconds":30} runs a remote
// action; {"action":"background","path":"…"} shows an image behind the
// stage ("" for none); {"action":"stage","width":W,"height":H} gives the
// output window that size and answers "lines N px P", the lines and size
// of its message; {"action":"cues","title":"…","titles":["…",…]} loads
// a running order, as opening a show file does, of one-minute cues or as
// long as "seconds":[…] says ([] closes it); {"action":"ready",
// "texts":["…",…]} keeps ready-made messages in the store, as OK on the
// Messages tab does, for the program to read at its next start;
// {"action":"quit"} ends as closing the program does.
// Each line is answered with one line on stdout: "ok" or "error TEXT".
// Usage: webviewhost PORT [new-key]. The store keeps the keys from run to
// run; "new-key" replaces both first, as the operator making new keys does.
// Started, it says "key K" (the control key), "view V" (the view key) and
// "url U" (the web view's link).

#include "appsettings.h"
#include "controlwindow.h"
#include "liveremote.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "platformsetup.h"
#include "readymessages.h"
#include "remoteactions.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "runningorder.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "timerengine.h"
#include "windowstartup.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString &line)
{
    out() << line << Qt::endl;
}

// Port and key go through the store, as the settings tab would leave them.
RemoteSettings storedSettings(int port, bool newKey)
{
    RemoteSettings remote;
    remote.load();
    if (newKey) {
        remote.key = RemoteSettings::newKey();
        remote.viewKey = RemoteSettings::newKey();
    }
    remote.enabled = true;
    remote.port = port;
    remote.listenAll = false;
    remote.ensureKey();
    remote.ensureViewKey();
    if (!remote.save())
        say(QStringLiteral("error the settings store cannot be written"));
    RemoteSettings reread;
    reread.load();
    return reread;
}

struct Host
{
    QString stageLines(const QVariantMap &params) const
    {
        output.resize(params.value(QStringLiteral("width")).toInt(),
                      params.value(QStringLiteral("height")).toInt());
        const auto *label = output.findChild<QLabel *>(QStringLiteral("outputMessageLabel"));
        static const QRegularExpression px(QStringLiteral("font-size:(\\d+)px;"));
        const QString text = label->text();
        return QStringLiteral("lines %1 px %2")
            .arg(text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1)
            .arg(px.match(label->styleSheet()).captured(1));
    }

    AppSettings &settings;
    OutputWindow &output;
    ShowController &show;
    RemoteTarget &target;

    QString run(const QByteArray &line) const
    {
        QVariantMap params = QJsonDocument::fromJson(line).object().toVariantMap();
        const QString action = params.take(QStringLiteral("action")).toString();
        if (action == QLatin1String("quit")) {
            QCoreApplication::quit();
            return QStringLiteral("ok");
        }
        if (action == QLatin1String("background")) {
            settings.bgImagePath = params.value(QStringLiteral("path")).toString();
            settings.bgImageEnabled = !settings.bgImagePath.isEmpty();
            output.refreshSettings();
            return QStringLiteral("ok");
        }
        if (action == QLatin1String("stage"))
            return stageLines(params);
        if (action == QLatin1String("ready")) {
            ReadyMessages ready;
            ready.texts = params.value(QStringLiteral("texts")).toStringList();
            return ready.save() ? QStringLiteral("ok")
                                : QStringLiteral("error the store did not take them");
        }
        if (action == QLatin1String("cues")) {
            const QStringList titles = params.value(QStringLiteral("titles")).toStringList();
            if (titles.isEmpty()) {
                show.unload();
                return QStringLiteral("ok");
            }
            const QVariantList seconds = params.value(QStringLiteral("seconds")).toList();
            RunningOrder order;
            order.title = params.value(QStringLiteral("title")).toString();
            for (qsizetype i = 0; i < titles.size(); ++i) {
                Cue cue;
                cue.title = titles.at(i);
                cue.duration = seconds.value(i, 60).toInt();
                order.cues.append(cue);
            }
            show.load(order);
            return QStringLiteral("ok");
        }
        const RemoteActions::Result result = RemoteActions(&target).run(action, params);
        return result.ok() ? QStringLiteral("ok") : QStringLiteral("error ") + result.error;
    }
};

} // namespace

int main(int argc, char **argv)
{
    PlatformSetup::selectMediaBackend();
    QApplication app(argc, argv);
    PlatformSetup::identifyApplication();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3 ||
        (args.size() == 3 && args[2] != QLatin1String("new-key"))) {
        std::fprintf(stderr, "usage: webviewhost PORT [new-key]\n");
        return 2;
    }
    const int port = args[1].toInt();

    AppSettings settings;
    settings.load();
    LiveShow live;
    TimerEngine &engine = *live.engine();
    engine.setDuration(settings.defaultDuration);
    engine.setOvertimeEnabled(settings.overtimeEnabled);
    OutputWindow output(&settings);
    ControlWindow control(&settings, &live, &output);
    WindowStartup::run(settings, live, output, control);

    LiveRemote target(&live, &settings, control.stageFeed());
    RemoteService service(&target);
    const RemoteSettings remote = storedSettings(port, args.size() == 3);
    service.apply(remote);
    for (const QString &status : service.httpStatus())
        say(QStringLiteral("status ") + status);
    say(QStringLiteral("key ") + remote.key);
    say(QStringLiteral("view ") + remote.viewKey);
    say(QStringLiteral("url ") + service.webViewUrl().toString());

    const Host host{settings, output, *control.showDesk()->controller(), target};
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // The test went away without a word: end with it.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                say(host.run(line));
        }
    });
    return app.exec();
}
