#pragma once

#include "appsettings.h"

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

// Saves the record and tells the operator when the store refused it. The
// program runs on with the record in memory either way. One warning box per
// failing save, and none while one is still open: a drag that saves on every
// step must not pile boxes on the operator.
class SaveReporter final : public QObject
{
    Q_OBJECT

public:
    SaveReporter(const AppSettings *settings, QWidget *window);

    // Saves and warns if the store could not be written.
    void save();
    // Warns about a save that someone else made.
    void report(const AppSettings::SaveResult &result);

    // Tells the operator once why the store was not used at start.
    void notice(const QString &text);

    static QString warningText(const AppSettings::SaveResult &result);

private:
    void openWarning(const QString &text);

    const AppSettings *settings;
    QWidget *window;
    QPointer<QMessageBox> openBox;
};
