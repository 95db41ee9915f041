// What the operator types: the show keys (the five of the Shortcuts tab,
// and one table of the extra actions that may get a key, with their ids in
// the store, their names in the Shortcuts tab and what each does; a new
// action is one more entry in the table) and the message field.

#include "controlwindow.h"

#include "appsettings.h"
#include "displaytext.h"
#include "messagefield.h"
#include "showdesk.h"
#include "showkeyfilter.h"
#include "steadylabel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

// --- The five show keys

QShortcut *ControlWindow::makeShortcut(const QString &text)
{
    auto *shortcut = new QShortcut(QKeySequence::fromString(text, QKeySequence::NativeText), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    return shortcut;
}

void ControlWindow::setupShortcuts()
{
    delete startPauseShortcut;
    startPauseShortcut = makeShortcut(settings->shortcutStartPause);
    connect(startPauseShortcut, &QShortcut::activated, live, &LiveShow::toggle);

    delete resetShortcut;
    resetShortcut = makeShortcut(settings->shortcutReset);
    connect(resetShortcut, &QShortcut::activated, live, &LiveShow::reset);

    delete plusMinShortcut;
    plusMinShortcut = makeShortcut(settings->shortcutPlusMin);
    connect(plusMinShortcut, &QShortcut::activated, this, [this] { live->addSeconds(60); });

    delete minusMinShortcut;
    minusMinShortcut = makeShortcut(settings->shortcutMinusMin);
    connect(minusMinShortcut, &QShortcut::activated, this, [this] { live->addSeconds(-60); });

    delete toggleOutputShortcut;
    toggleOutputShortcut = makeShortcut(settings->shortcutToggleOutput);
    connect(toggleOutputShortcut, &QShortcut::activated, this, &ControlWindow::toggleOutput);

    setupExtraShortcuts();
    QList<QShortcut *> all{startPauseShortcut, resetShortcut, plusMinShortcut, minusMinShortcut,
                           toggleOutputShortcut};
    all.append(QList<QShortcut *>(extraShortcuts.begin(), extraShortcuts.end()));
    showKeys->setShortcuts(all);
}

// Focus moves to the big time label (it takes no keys of its own), so that
// after a push, a set or a preset the next show key reaches the timer and is
// not typed into a field. Only the operator's own clicks and Returns do
// this: a slot called from elsewhere never steals the focus.
void ControlWindow::leaveFields()
{
    ui.timerPreview->setFocus(Qt::OtherFocusReason);
}

// A field lets Escape pass up to its window: there it leaves the field, as
// a click on the time does.
void ControlWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        leaveFields();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// --- The extra show keys

const std::vector<ControlWindow::ExtraKeyAction> &ControlWindow::extraKeyActions()
{
    const auto preset = [](int number) {
        return [number](ControlWindow *w) { w->live->selectPreset(number - 1); };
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
        {"viewTimer", "View Timer", [](ControlWindow *w) { w->onViewChanged(LiveShow::Timer); }},
        {"viewClock", "View Clock", [](ControlWindow *w) { w->onViewChanged(LiveShow::Clock); }},
        {"viewBoth", "View Both", [](ControlWindow *w) { w->onViewChanged(LiveShow::Both); }},
        {"preset1", "Preset 1", preset(1)},
        {"preset2", "Preset 2", preset(2)},
        {"preset3", "Preset 3", preset(3)},
        {"preset4", "Preset 4", preset(4)},
        {"preset5", "Preset 5", preset(5)},
        {"preset6", "Preset 6", preset(6)},
        {"preset7", "Preset 7", preset(7)},
        {"preset8", "Preset 8", preset(8)},
        {"preset9", "Preset 9", preset(9)},
        {"plus10Seconds", "+10 Seconds", [](ControlWindow *w) { w->live->addSeconds(10); }},
        {"minus10Seconds", "\u221210 Seconds", [](ControlWindow *w) { w->live->addSeconds(-10); }},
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
        // The running order's keys act on it only while one is loaded.
        {"nextCue", "Next Cue", [](ControlWindow *w) { w->live->nextCue(); }},
        {"previousCue", "Previous Cue", [](ControlWindow *w) { w->live->previousCue(); }},
        {"restartCue", "Restart Cue", [](ControlWindow *w) { w->live->restartCue(); }},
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

// --- Messages

void ControlWindow::onPushMessage()
{
    const QString typed = ui.messageEdit->text().trimmed();
    const QString line = DisplayText::oneLine(typed).trimmed();
    if (line.isEmpty())
        return;
    // The field shows what the stage shows: a pasted line break or control
    // character goes from both.
    if (line != typed)
        ui.messageEdit->setText(line);
    live->pushMessage(line);
}

void ControlWindow::onClearMessage()
{
    live->clearMessage();
    ui.messageEdit->clear();
}

void ControlWindow::setupMessageField()
{
    readyMessages.load();
    live->setReadyMessages(readyMessages.texts);
    messageField = new MessageField(ui.messageEdit, ui.messageListBtn, output, this);
    messageField->setMessages(readyMessages.texts);
    connect(messageField, &MessageField::chosen, this, [this](const QString &text) {
        pushStageMessage(text, false);
        leaveFields();
    });
    connect(messageField, &MessageField::flashRequested, this, &ControlWindow::flashStageMessage);
    connect(messageField, &MessageField::menuUsed, this, &ControlWindow::leaveFields);
}

// As Push with the text in the field: the field shows what goes on stage.
void ControlWindow::pushStageMessage(const QString &text, bool flash)
{
    const QString line = DisplayText::oneLine(text).trimmed();
    if (line.isEmpty())
        return;
    ui.messageEdit->setText(line);
    live->pushMessage(line, flash);
}

// Out of range: nothing happens, as for a preset that is not there.
void ControlWindow::pushReadyMessage(int index, bool flash)
{
    if (index < 0 || index >= readyMessages.texts.size())
        return;
    pushStageMessage(readyMessages.texts.at(index), flash);
}

void ControlWindow::flashStageMessage()
{
    live->flashMessage();
}

void ControlWindow::applyReadyMessages(const ReadyMessages &messages)
{
    readyMessages = messages;
    live->setReadyMessages(readyMessages.texts);
    messageField->setMessages(readyMessages.texts);
}
