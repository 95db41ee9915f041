/*
 * Holds one copy of the stage settings and passes it on to the output window and the follower. The
 * copy is loaded at construction and again in apply(), and changed and saved when a screen is
 * picked from the menu. A new choice of screen goes to setChosenScreen() before show() is called.
 * The output's signals lead to toggleFullScreen() and showMenu(), whose entries end in
 * showOnScreen(), toggleFullScreen() or LiveShow.
 */
#include "stagecontrols.h"

#include "liveshow.h"
#include "outputplacement.h"
#include "outputwindow.h"
#include "stagefollower.h"
#include "stagescreens.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

StageControls::StageControls(LiveShow *live, OutputWindow *output, StageFollower *follower,
                             QWidget *controls)
    : QObject(controls)
    , live(live)
    , output(output)
    , follower(follower)
    , controls(controls)
{
    stage.load();
    OutputPlacement::setChosenScreen(output, stage);
    follower->setShowCueTitle(stage.showCueTitle);
    connect(output, &OutputWindow::fullScreenToggleRequested, this,
            &StageControls::toggleFullScreen);
    connect(output, &OutputWindow::menuRequested, this, &StageControls::showMenu);
    // A pulled display cable must never leave the full-screen output on top
    // of the operator's controls, and a screen plugged in takes it back.
    OutputPlacement::followScreens(output, controls);
}

void StageControls::apply()
{
    // Taken before load() overwrites the fields, or there would be nothing to compare with.
    const QString before = stage.screenName + stage.screenModel + stage.screenSerial;
    stage.load();
    OutputPlacement::setChosenScreen(output, stage);
    follower->setShowCueTitle(stage.showCueTitle);
    // A hidden output stays hidden and only gets the new choice; an unchanged screen leaves a
    // visible one where it is.
    if (before != stage.screenName + stage.screenModel + stage.screenSerial && output->isVisible())
        OutputPlacement::show(output, controls);
}

void StageControls::toggleFullScreen()
{
    OutputPlacement::toggleFullScreen(output, controls);
}

void StageControls::showOnScreen(const QString &name)
{
    // Stays null when no connected screen has the name, as with the empty name "Automatic" sends;
    // of two with the same name the last wins.
    QScreen *screen = nullptr;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *candidate : screens) {
        if (candidate->name() == name)
            screen = candidate;
    }
    StageScreens::choose(stage, screen);
    stage.save();
    OutputPlacement::setChosenScreen(output, stage);
    OutputPlacement::show(output, controls);
}

void StageControls::showMenu(const QPoint &globalPos)
{
    QMenu menu(output);
    QMenu *screensMenu = menu.addMenu(QStringLiteral("Show on"));
    // The group is exclusive by default, so one entry at most is ticked; it goes with the submenu.
    auto *group = new QActionGroup(screensMenu);
    QAction *automatic = screensMenu->addAction(QStringLiteral("Automatic"));
    automatic->setCheckable(true);
    automatic->setChecked(stage.isAutomatic());
    group->addAction(automatic);
    connect(automatic, &QAction::triggered, this, [this] { showOnScreen(QString()); });
    const QScreen *chosen = StageScreens::chosen(stage);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        QAction *action = screensMenu->addAction(StageScreens::label(screen));
        action->setCheckable(true);
        action->setChecked(screen == chosen);
        group->addAction(action);
        // The name is captured, not the pointer: a screen unplugged while the menu is open takes
        // its QScreen with it.
        const QString name = screen->name();
        connect(action, &QAction::triggered, this, [this, name] { showOnScreen(name); });
    }
    QAction *fullScreen = menu.addAction(QStringLiteral("Full Screen"));
    fullScreen->setCheckable(true);
    fullScreen->setChecked(output->isFullScreen());
    connect(fullScreen, &QAction::triggered, this, &StageControls::toggleFullScreen);
    QAction *blackout = menu.addAction(QStringLiteral("Blackout"));
    blackout->setCheckable(true);
    blackout->setChecked(live->isBlackout());
    // triggered carries the new tick, so choosing the entry during a blackout passes false.
    connect(blackout, &QAction::triggered, live, &LiveShow::setBlackout);
    // Blocks until the menu closes, which keeps the local menu and its actions alive for the
    // choice.
    menu.exec(globalPos);
}
