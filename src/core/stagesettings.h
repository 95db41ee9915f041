#pragma once

#include <QString>

// The operator's choices for the stage, in the store's "stage" group: which
// screen the output goes on, and whether closing mid-show asks first.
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

    bool isAutomatic() const { return screenName.isEmpty(); }
};
