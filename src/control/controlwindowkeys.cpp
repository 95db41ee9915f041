// The extra show keys: one table of the actions that may get a key, with
// their ids in the store, their names in the Shortcuts tab and what each
// does. A new action is one more entry here.

#include "controlwindow.h"

#include "appsettings.h"
#include "outputwindow.h"
#include "showcontroller.h"
#include "showdesk.h"
#include "timerengine.h"

#include <QShortcut>

const std::vector<ControlWindow::ExtraKeyAction> &ControlWindow::extraKeyActions()
{
    const auto preset = [](int number) {
        return [number](ControlWindow *w) {
            const QList<int> &presets = w->settings->presets;
            if (number <= presets.size())
                w->onPreset(presets.at(number - 1));
        };
    };
    // The running order's keys act on it only while one is loaded.
    const auto running = [](void (*step)(ShowController *)) {
        return [step](ControlWindow *w) {
            if (w->desk->controller()->isLoaded())
                step(w->desk->controller());
        };
    };
    // The first nine ready-made messages; a number past the list does nothing.
    const auto message = [](int number) {
        return [number](ControlWindow *w) { w->pushReadyMessage(number - 1, false); };
    };
    static const std::vector<ExtraKeyAction> table{
        {"blackout", "Blackout", [](ControlWindow *w) { w->toggleBlackout(); }},
        {"fullScreenOutput", "Full Screen Output",
         [](ControlWindow *w) { w->toggleOutputFullScreen(); }},
        {"clearMessage", "Clear Message", [](ControlWindow *w) { w->onClearMessage(); }},
        {"viewTimer", "View Timer",
         [](ControlWindow *w) { w->onViewChanged(OutputWindow::Timer); }},
        {"viewClock", "View Clock",
         [](ControlWindow *w) { w->onViewChanged(OutputWindow::Clock); }},
        {"viewBoth", "View Both", [](ControlWindow *w) { w->onViewChanged(OutputWindow::Both); }},
        {"preset1", "Preset 1", preset(1)},
        {"preset2", "Preset 2", preset(2)},
        {"preset3", "Preset 3", preset(3)},
        {"preset4", "Preset 4", preset(4)},
        {"preset5", "Preset 5", preset(5)},
        {"preset6", "Preset 6", preset(6)},
        {"preset7", "Preset 7", preset(7)},
        {"preset8", "Preset 8", preset(8)},
        {"preset9", "Preset 9", preset(9)},
        {"plus10Seconds", "+10 Seconds", [](ControlWindow *w) { w->engine->addSeconds(10); }},
        {"minus10Seconds", "\u221210 Seconds",
         [](ControlWindow *w) { w->engine->addSeconds(-10); }},
        {"message1", "Message 1", message(1)},
        {"message2", "Message 2", message(2)},
        {"message3", "Message 3", message(3)},
        {"message4", "Message 4", message(4)},
        {"message5", "Message 5", message(5)},
        {"message6", "Message 6", message(6)},
        {"message7", "Message 7", message(7)},
        {"message8", "Message 8", message(8)},
        {"message9", "Message 9", message(9)},
        {"flashMessage", "Flash Message", [](ControlWindow *w) { w->flashStageMessage(); }},
        {"nextCue", "Next Cue", running([](ShowController *show) { show->next(); })},
        {"previousCue", "Previous Cue", running([](ShowController *show) { show->previous(); })},
        {"restartCue", "Restart Cue", running([](ShowController *show) { show->restart(); })},
        {"openRunningOrder", "Open Running Order",
         [](ControlWindow *w) { w->desk->openOrderWindow(); }},
    };
    return table;
}

QList<ShowKeyRow> ControlWindow::extraKeyRows()
{
    QList<ShowKeyRow> rows;
    for (const ExtraKeyAction &action : extraKeyActions())
        rows.append({QLatin1String(action.id), QString::fromUtf8(action.label)});
    return rows;
}

// Only actions with a key get a shortcut; all of them are read anew after
// each OK of the settings dialog.
void ControlWindow::setupExtraShortcuts()
{
    for (QShortcut *shortcut : extraShortcuts)
        delete shortcut;
    extraShortcuts.clear();
    extraKeys.load(extraKeyRows());
    for (const ExtraKeyAction &action : extraKeyActions()) {
        const QString text = extraKeys.key(QLatin1String(action.id));
        if (text.isEmpty())
            continue;
        QShortcut *shortcut = makeShortcut(text);
        shortcut->setObjectName(QStringLiteral("key_%1").arg(QLatin1String(action.id)));
        const auto run = action.run;
        connect(shortcut, &QShortcut::activated, this, [this, run] { run(this); });
        extraShortcuts.push_back(shortcut);
    }
}
