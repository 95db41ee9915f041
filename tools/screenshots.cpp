// Renders the control window and the output window to PNG files, for the
// documentation: tessarin-screenshots OUTPUT_DIR

#include "aboutdialog.h"
#include "appsettings.h"
#include "controlwindow.h"
#include "cuestrip.h"
#include "liveshow.h"
#include "outputwindow.h"
#include "platformsetup.h"
#include "readymessages.h"
#include "runningorderwindow.h"
#include "settingsdialog.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "timerengine.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Draws the widget itself into a pixmap with grab(), not a capture of the screen, so it also works
// on the offscreen platform that main falls back to. The suffix of `path` picks the file format.
// No directory is created: if the target one does not exist, the write fails, is logged and gives
// false.
bool save(QWidget *window, const QString &path)
{
    const bool ok = window->grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The output window at 1920 x 1080 showing `seconds` of a 5-minute countdown.
bool saveOutput(OutputWindow &output, TimerEngine &engine, int seconds, const QString &path)
{
    // The window is told the full length separately from the engine, so 245 reads as 4:05 left of
    // 5:00. The window is not resized here, so the picture takes the size main gave it.
    output.setTotalSeconds(300);
    engine.setDuration(seconds);
    // Runs the event loop for a moment, so that pending layout and paint work is done before the
    // grab.
    QTest::qWait(50);
    return save(&output, path);
}

// The largest type the settings allow, in overtime, with a long message and
// a 12-hour clock with seconds, at `size`: the text must fit the window.
bool saveLargest(OutputWindow &output, AppSettings &settings, const QSize &size,
                 const QString &path)
{
    // These settings are not put back afterwards, so pictures that need the default type sizes
    // must be taken before this is called.
    settings.timerFontSize = 550;
    settings.clockFontSize = 300;
    settings.messageFontSize = 150;
    settings.clock24hr = false;
    settings.clockShowSeconds = true;
    output.resize(size);
    output.refreshSettings();
    output.setMessage(QStringLiteral("Please welcome our next speaker, who has travelled all the "
                                     "way from the other side of the world to be with us today"));
    // A positive value first ends the blink of the zero picture.
    output.onTimerTick(5);
    // The tick goes straight to the window and leaves the engine alone; -2 stands for two seconds
    // past zero.
    output.onTimerTick(-2);
    QTest::qWait(600);
    return save(&output, path);
}

// A message of about 200 characters at 72 px on a 1080 px screen: wrapped
// over lines at its own size.
bool saveMessage(OutputWindow &output, AppSettings &settings, TimerEngine &engine,
                 const QString &path)
{
    settings.messageFontSize = 72;
    output.refreshSettings();
    output.setMessage(QStringLiteral("The next session starts in Hall B after the coffee break. "
                                     "Please take your seats by half past ten, and switch your "
                                     "phones to silent. Thank you!"));
    // The result is kept rather than returned at once, so that the font size and message are put
    // back even when the write fails.
    const bool ok = saveOutput(output, engine, 245, path);
    // A fresh AppSettings that has not been loaded supplies the default size. The window is then
    // told through refreshSettings() below.
    settings.messageFontSize = AppSettings().messageFontSize;
    output.setMessage(QStringLiteral("Speaker: 5 minutes to go"));
    output.refreshSettings();
    return ok;
}

} // namespace

// A conference morning, 80 seconds behind its plan: the Running Order
// window and the control window with its strip.
bool saveRunningOrder(ControlWindow &control, TimerEngine &engine, const QDir &dir)
{
    ShowController *show = control.showDesk()->controller();
    QDateTime now(QDate(2026, 5, 1), QTime(9, 0));
    show->setClock([&now] { return now; });
    RunningOrder order;
    order.title = QStringLiteral("Conference day 1");
    order.plannedStart = QTime(8, 45);
    // A cue has either a length or a clock time to end at: "Doors open" has 0 seconds and ends at
    // 09:00, the others run for their seconds.
    const struct
    {
        const char *title;
        int seconds;
        const char *endsAt;
    } cues[] = {{"Doors open", 0, "09:00"},
                {"Welcome and housekeeping", 600, nullptr},
                {"Keynote: the year ahead", 2700, nullptr},
                {"Q&A", 900, nullptr},
                {"Coffee", 1200, nullptr},
                {"Panel: tools of the trade", 2400, nullptr},
                {"Lightning talks", 1500, nullptr},
                {"Lunch", 3600, nullptr}};
    for (const auto &c : cues) {
        Cue cue;
        cue.title = QString::fromUtf8(c.title);
        cue.duration = c.seconds;
        if (c.endsAt)
            cue.endsAt = QTime::fromString(QLatin1String(c.endsAt), QStringLiteral("HH:mm"));
        order.cues.append(cue);
    }
    order.cues[1].speaker = QStringLiteral("Ana");
    show->load(order);
    // The clock is moved by hand to build the delay. Cue 0 starts at 8:45 and ends on time at
    // 9:00; cue 1 lasts 600 seconds and so should end at 9:10, but the next step comes at 9:11:20,
    // which is 80 seconds late.
    now = QDateTime(QDate(2026, 5, 1), QTime(8, 45));
    show->go(0);
    engine.start();
    now = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
    show->next();
    now = QDateTime(QDate(2026, 5, 1), QTime(9, 11, 20));
    show->next();
    control.showDesk()->strip()->refresh();
    // Held so that the countdown stands still while the pictures are taken.
    engine.pause();
    QTest::qWait(50); // the strip shows on the next turn of the loop
    bool ok = save(&control, dir.filePath(QStringLiteral("screenshot-control-running-order.png")));
    RunningOrderWindow *window = control.showDesk()->orderWindow();
    window->show();
    // Row 2, the keynote, is the cue reached by go(0) and two next() calls, so here the selection
    // and the current cue coincide.
    window->table()->selectRow(2);
    window->refreshTime();
    QTest::qWait(50);
    ok &= save(window, dir.filePath(QStringLiteral("screenshot-running-order.png")));
    // Another cue picked: the current one keeps its band above the selection,
    // and the details say whose they are.
    window->table()->selectRow(4);
    QTest::qWait(50);
    ok &= save(window, dir.filePath(QStringLiteral("screenshot-running-order-current.png")));
    window->hide();
    control.showDesk()->closeShow();
    return ok;
}

int main(int argc, char **argv)
{
    // Never read or write the user's own settings: start from the defaults.
    QTemporaryDir settingsDir;
    // Set before anything opens the settings store, as the paths are looked up from the
    // environment. The second variable also keeps system-wide configuration out of the pictures.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(settingsDir.path()));
    // The platform is chosen when QApplication is constructed, so this has to come first. A value
    // set by the caller is kept, for example to watch the windows on a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    PlatformSetup::selectMediaBackend();

    QApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));

    ReadyMessages ready;
    ready.texts = {QStringLiteral("Speaker: 5 minutes to go"), QStringLiteral("Please wrap up"),
                   QStringLiteral("Questions from the floor"), QStringLiteral("Microphone is off")};
    // Saved before the windows are built, as the program reads its ready messages from the store
    // at start-up.
    ready.save();

    // Left at its defaults without load(), so the pictures come out alike from run to run.
    AppSettings settings;
    LiveShow live;
    TimerEngine &engine = *live.engine();
    live.setDuration(settings.defaultDuration);
    OutputWindow output(&settings);
    // Declared after the objects it is given pointers to, so it is destroyed before them.
    ControlWindow control(&settings, &live, &output);

    // saveOutput() and saveMessage() rely on this size.
    output.resize(1920, 1080);
    output.show();
    control.show();
    control.resize(520, 760);
    QTest::qWait(100);

    bool ok = true;
    engine.setDuration(245);
    // The lookup gives no object name, so it depends on the message field being the first line
    // edit found; one added ahead of it would receive the text instead.
    control.findChild<QLineEdit *>()->setText(QStringLiteral("Speaker: 5 minutes to go"));
    // The slot is found by its name at run time, so renaming it would still compile but leave the
    // message unsent.
    QMetaObject::invokeMethod(&control, "onPushMessage");
    QTest::qWait(50);
    // `&=` evaluates its right side even when `ok` is already false, so one failed picture does
    // not stop the rest.
    ok &= save(&control, dir.filePath(QStringLiteral("screenshot-control.png")));
    ok &= saveOutput(output, engine, 245, dir.filePath(QStringLiteral("screenshot-output.png")));
    ok &= saveOutput(output, engine, 42,
                     dir.filePath(QStringLiteral("screenshot-output-warning.png")));
    ok &= saveOutput(output, engine, 0, dir.filePath(QStringLiteral("screenshot-output-zero.png")));
    ok &= saveMessage(output, settings, engine,
                      dir.filePath(QStringLiteral("screenshot-output-message.png")));

    control.setBlackout(true);
    QTest::qWait(50);
    ok &= save(&control, dir.filePath(QStringLiteral("screenshot-control-blackout.png")));
    // Switched off again so that the pictures after this one are not taken in blackout.
    control.setBlackout(false);

    SettingsDialog dialog(&settings, &control, ControlWindow::extraKeyRows());
    dialog.show();
    auto *tabs = dialog.findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(30);
        // The file name follows the tab's label, so a tab labelled "Messages" gives
        // screenshot-settings-messages.png, and relabelling a tab renames its picture.
        const QString name = tabs->tabText(i).toLower();
        ok &= save(&dialog, dir.filePath(QStringLiteral("screenshot-settings-%1.png").arg(name)));
    }
    dialog.hide();

    AboutDialog about(&control);
    about.show();
    QTest::qWait(30);
    ok &= save(&about, dir.filePath(QStringLiteral("screenshot-about.png")));
    about.hide();

    ok &= saveRunningOrder(control, engine, dir);

    // These two come last because saveLargest() leaves its settings and message in place.
    ok &= saveLargest(output, settings, {1920, 1080},
                      dir.filePath(QStringLiteral("screenshot-output-largest.png")));
    ok &= saveLargest(output, settings, {1024, 768},
                      dir.filePath(QStringLiteral("screenshot-output-projector.png")));
    // The exit status is 1 if any picture could not be written, so a calling script can notice.
    return ok ? 0 : 1;
}
