/*
 * Reads and writes the stage choices as one group of the store. Both directions use the same key
 * names, which must stay in step or a saved choice is not found again.
 */
#include "stagesettings.h"

#include "storefile.h"

#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("stage");

} // namespace

void StageSettings::load()
{
    // The members keep their present values when the store cannot be opened.
    if (!StoreFile::isOpenable())
        return;
    QSettings store(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
    store.beginGroup(kGroup);
    screenName = store.value(QStringLiteral("screenName")).toString();
    screenModel = store.value(QStringLiteral("screenModel")).toString();
    screenSerial = store.value(QStringLiteral("screenSerial")).toString();
    // The present value is the fallback for a missing key, so a fresh object keeps its default of
    // true.
    askBeforeQuit = store.value(QStringLiteral("askBeforeQuit"), askBeforeQuit).toBool();
    showCueTitle = store.value(QStringLiteral("showCueTitle"), showCueTitle).toBool();
    store.endGroup();
}

bool StageSettings::save() const
{
    if (!StoreFile::isOpenable())
        return false;
    QSettings store(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("screenName"), screenName);
    store.setValue(QStringLiteral("screenModel"), screenModel);
    store.setValue(QStringLiteral("screenSerial"), screenSerial);
    store.setValue(QStringLiteral("askBeforeQuit"), askBeforeQuit);
    store.setValue(QStringLiteral("showCueTitle"), showCueTitle);
    store.endGroup();
    // Forces the write now, so that the status covers it and the caller learns of a failure.
    store.sync();
    return store.status() == QSettings::NoError;
}
