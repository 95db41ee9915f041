#pragma once

#include <QDialog>

class AppSettings;

// The modal editor of the settings record. Nothing reaches the record before
// OK; OK writes it, saves it and emits settingsChanged() once.
class SettingsDialog final : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(AppSettings *settings, QWidget *parent);

signals:
    void settingsChanged();

private:
    AppSettings *settings;
};
