#pragma once

#include <QString>

// The operator's choices for the stage, in the store's "stage" group: which
// screen the output goes on, whether closing mid-show asks first, and
// whether the stage shows the current cue's title.
class StageSettings
{
public:
    void load();
    bool save() const;

    // Empty: the automatic rule (the first screen that is not the control
    // window's). Otherwise the chosen screen, known by its name and, where
    // Qt knows them, its model and serial number.
    QString screenName;
    QString screenModel;
    QString screenSerial;
    bool askBeforeQuit = true;
    // The running order's current cue title above the time on the stage.
    bool showCueTitle = false;

    bool isAutomatic() const { return screenName.isEmpty(); }
};
