#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class AppSettings;
class ControlWindow;
class FontWarmup;
class LiveRemote;
class LiveShow;
class OutputWindow;
class RemoteService;
class QWidget;

// The program's start-up, after the application object exists: the
// settings, a show left unfinished taken up, both windows shown, the show
// recorded, a show file opened, remote control as the settings say. The
// entry point and the start-up benchmark both run it, so the benchmark
// measures what the program does. Owns what it builds; destroy it before
// the application object.
class AppStartup
{
public:
    // Called once both windows exist, before either shows.
    using BeforeShow = std::function<void(QWidget *control, QWidget *output)>;

    // `fonts` was started before the application object; `showFiles` are
    // the command line's (the file manager's "Open with"), else the show
    // last used is opened.
    AppStartup(FontWarmup &fonts, const QStringList &showFiles, const BeforeShow &beforeShow = {});
    ~AppStartup();
    AppStartup(const AppStartup &) = delete;
    AppStartup &operator=(const AppStartup &) = delete;

    ControlWindow &controlWindow() const { return *control; }
    OutputWindow &outputWindow() const { return *output; }
    // What the remote control drives and reads, whether or not it is on.
    LiveRemote &remoteTarget() const { return *remote; }

private:
    // Declared in the order they are made, so destroyed in reverse.
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<LiveShow> live;
    std::unique_ptr<OutputWindow> output;
    std::unique_ptr<ControlWindow> control;
    std::unique_ptr<LiveRemote> remote;
    std::unique_ptr<RemoteService> service;
};
