/*
 * Passes saves on to the settings and turns a failed result, or a notice with text, into a warning
 * box that does not block.
 */
#include "savereporter.h"

#include <QMessageBox>
#include <QWidget>

SaveReporter::SaveReporter(const AppSettings *settings, QWidget *window)
    : QObject(window)
    , settings(settings)
    , window(window)
{}

void SaveReporter::save()
{
    report(settings->save());
}

QString SaveReporter::warningText(const AppSettings::SaveResult &result)
{
    return QStringLiteral(
               "Settings could not be saved to %1: %2. They apply until Tessarin closes.")
        .arg(result.fileName, result.reason);
}

void SaveReporter::report(const AppSettings::SaveResult &result)
{
    if (!result.ok)
        openWarning(warningText(result));
}

void SaveReporter::notice(const QString &text)
{
    if (!text.isEmpty())
        openWarning(text);
}

void SaveReporter::openWarning(const QString &text)
{
    // openBox empties itself when the closed box is deleted, so the next failure can warn again. A
    // warning that arrives while a box is visible is dropped, not queued.
    if (openBox && openBox->isVisible())
        return;
    // Opened, not executed: the show goes on while the box waits.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessarin"), text,
                                QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    openBox = box;
    box->open();
}
