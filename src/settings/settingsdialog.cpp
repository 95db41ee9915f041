#include "settingsdialog.h"

// Placeholder until the settings dialog lands.
SettingsDialog::SettingsDialog(AppSettings *settings, QWidget *parent)
    : QDialog(parent)
    , settings(settings)
{
}
