/*
 * Copies key texts between a map and the store's group: load takes only the ids it is handed,
 * while save writes whatever the map holds.
 */
#include "showkeybindings.h"

#include "storefile.h"

#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("keys");

} // namespace

void ShowKeyBindings::load(const QList<ShowKeyRow> &rows)
{
    keys.clear();
    if (!StoreFile::isOpenable())
        return;
    QSettings store(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
    store.beginGroup(kGroup);
    for (const ShowKeyRow &row : rows)
        keys.insert(row.id, store.value(row.id).toString());
    store.endGroup();
}

bool ShowKeyBindings::save() const
{
    if (!StoreFile::isOpenable())
        return false;
    QSettings store(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
    store.beginGroup(kGroup);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        store.setValue(it.key(), it.value());
    store.endGroup();
    // setValue may only reach QSettings' cache; sync writes it out, so the status is read
    // afterwards.
    store.sync();
    return store.status() == QSettings::NoError;
}
