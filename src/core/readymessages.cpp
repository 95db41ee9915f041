/*
 * Moves prepared messages between `texts` and the settings store, as a count and numbered entries.
 * Both directions run the list through cleanedList(), so no empty or overlong text crosses. Each
 * gives up early when the store cannot be opened, load() with an empty list.
 */
#include "readymessages.h"

#include "displaytext.h"
#include "storefile.h"

#include <QSettings>

#include <algorithm>

namespace {

constexpr char kGroup[] = "messages";
constexpr char kCount[] = "count";

QSettings openStore()
{
    return QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
}

QString entryKey(int index)
{
    return QString::number(index + 1);
}

} // namespace

// The cut at kMaxLength may fall right after a space, hence the second trim.
QString ReadyMessages::cleaned(const QString &text)
{
    // A message as the stage shows it: one line.
    return DisplayText::oneLine(text).trimmed().left(kMaxLength).trimmed();
}

QStringList ReadyMessages::cleanedList(const QStringList &texts)
{
    QStringList out;
    for (const QString &text : texts) {
        const QString kept = cleaned(text);
        if (!kept.isEmpty() && out.size() < kMaxCount)
            out.append(kept);
    }
    return out;
}

// A damaged count reads at most kMaxCount entries.
void ReadyMessages::load()
{
    texts.clear();
    // A store that is no plain file (a pipe, say) would block the read.
    if (!StoreFile::isOpenable())
        return;
    QSettings store = openStore();
    store.beginGroup(QLatin1String(kGroup));
    const int count = std::clamp(store.value(QLatin1String(kCount), 0).toInt(), 0, kMaxCount);
    QStringList stored;
    for (int i = 0; i < count; ++i)
        stored.append(store.value(entryKey(i)).toString());
    store.endGroup();
    texts = cleanedList(stored);
}

bool ReadyMessages::save() const
{
    if (!StoreFile::isOpenable())
        return false;
    QSettings store = openStore();
    // Clears the old entries first: three messages saved over five would otherwise leave keys 4
    // and 5 behind.
    store.remove(QLatin1String(kGroup));
    store.beginGroup(QLatin1String(kGroup));
    const QStringList kept = cleanedList(texts);
    store.setValue(QLatin1String(kCount), int(kept.size()));
    for (int i = 0; i < kept.size(); ++i)
        store.setValue(entryKey(i), kept.at(i));
    store.endGroup();
    // Writes now, so that status() covers the write itself.
    store.sync();
    return store.status() == QSettings::NoError;
}
