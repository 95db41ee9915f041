#include "appsettings.h"

#include "storefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <variant>

namespace {

struct IntRange
{
    int low;
    int high;
};

struct ClampedInt
{
    int AppSettings::*field;
    IntRange range;
};

using Field =
    std::variant<bool AppSettings::*, ClampedInt, QColor AppSettings::*, QString AppSettings::*>;

struct Entry
{
    const char *key;
    Field field;
};

// Every single key of the store, in the order load() reads and save() writes
// them. The key is the field's own name.
const Entry kEntries[] = {
    {"clock24hr", &AppSettings::clock24hr},
    {"clockShowSeconds", &AppSettings::clockShowSeconds},
    {"bgColor", &AppSettings::bgColor},
    {"timerColorNormal", &AppSettings::timerColorNormal},
    {"timerColorWarning", &AppSettings::timerColorWarning},
    {"timerColorCritical", &AppSettings::timerColorCritical},
    {"clockColor", &AppSettings::clockColor},
    {"messageColor", &AppSettings::messageColor},
    {"timerFontSize", ClampedInt{&AppSettings::timerFontSize, {30, 550}}},
    {"clockFontSize", ClampedInt{&AppSettings::clockFontSize, {20, 300}}},
    {"messageFontSize", ClampedInt{&AppSettings::messageFontSize, {12, 150}}},
    {"defaultDuration", ClampedInt{&AppSettings::defaultDuration, {0, 59940}}},
    {"warningThreshold", ClampedInt{&AppSettings::warningThreshold, {1, 3600}}},
    {"overtimeEnabled", &AppSettings::overtimeEnabled},
    {"blinkEnabled", &AppSettings::blinkEnabled},
    {"bgImagePath", &AppSettings::bgImagePath},
    {"bgImageEnabled", &AppSettings::bgImageEnabled},
    {"soundFilePath", &AppSettings::soundFilePath},
    {"soundEnabled", &AppSettings::soundEnabled},
    {"shortcutStartPause", &AppSettings::shortcutStartPause},
    {"shortcutReset", &AppSettings::shortcutReset},
    {"shortcutPlusMin", &AppSettings::shortcutPlusMin},
    {"shortcutMinusMin", &AppSettings::shortcutMinusMin},
    {"shortcutToggleOutput", &AppSettings::shortcutToggleOutput},
};

const char kPresetsArray[] = "presets";
const char kPresetValue[] = "val";

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QSettings openStore()
{
    return QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
}

// More presets than anyone keeps in the strip; a store that claims more was
// not written by a person.
constexpr int kMaxPresets = 1000;

// The array indices (0-based) that the store really holds below `limit`, in
// ascending order and each once. The stored size can be damaged (a huge
// number with a handful of entries, or one entry far out), so the work
// follows what is stored, never the size.
QList<int> storedPresetIndices(QSettings &store, int limit)
{
    store.beginGroup(QLatin1String(kPresetsArray));
    const QStringList groups = store.childGroups();
    store.endGroup();

    QList<int> indices;
    for (const QString &group : groups) {
        bool ok = false;
        const int number = group.toInt(&ok); // QSettings numbers entries from 1
        if (ok && number >= 1 && number <= limit && group == QString::number(number))
            indices.append(number - 1);
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

// Entries up to the highest stored index below the stored size, at most
// kMaxPresets of them; an index in between without a value gives 0.
void loadPresets(QSettings &store, QList<int> &presets)
{
    const int storedSize = store.beginReadArray(QLatin1String(kPresetsArray));
    store.endArray();
    const QList<int> indices = storedPresetIndices(store, std::min(storedSize, kMaxPresets));
    if (indices.isEmpty())
        return;

    presets = QList<int>(indices.last() + 1, 0);
    store.beginReadArray(QLatin1String(kPresetsArray));
    for (const int index : indices) {
        store.setArrayIndex(index);
        presets[index] = store.value(QLatin1String(kPresetValue)).toInt();
    }
    store.endArray();
}

// Whether the store's file can be written now, as QSettings writes it: the
// file opens for writing, and its folder takes the lock file and the new copy.
bool canWrite(const QString &fileName)
{
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadWrite))
        return false;
    return QFileInfo(QFileInfo(fileName).absolutePath()).isWritable();
}

// QSettings keeps the first error of an object. A damaged file reports a
// format error on reading, yet the save then writes the whole file anew;
// only when it could not do so has the save failed.
bool saveFailed(const QSettings &store)
{
    switch (store.status()) {
    case QSettings::NoError:
        return false;
    case QSettings::FormatError:
        return !canWrite(store.fileName());
    case QSettings::AccessError:
        break;
    }
    return true;
}

// Why the store could not be written, as far as the file system tells.
QString failureReason(const QSettings &store)
{
    const QFileInfo file(store.fileName());
    if (file.isDir())
        return QStringLiteral("the path is a folder, not a file");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file is read-only");
    const QFileInfo folder(file.absolutePath());
    if (folder.isDir() && !folder.isWritable())
        return QStringLiteral("the folder is read-only");
    if (store.status() == QSettings::FormatError)
        return QStringLiteral("the format is damaged");
    return QStringLiteral("access denied");
}

// A store that this program cannot have written: far too large, or
// without any of the keys every save writes. Parsed only when it is small.
bool isDamaged(const QFileInfo &file)
{
    if (file.size() > StoreFile::kMaxSize)
        return true;
    if (file.size() == 0)
        return false;
    QSettings store = openStore();
    for (const Entry &entry : kEntries) {
        if (store.contains(QLatin1String(entry.key)))
            return false;
    }
    // A store written by one of the other groups' own saves is ours too.
    const QStringList groups = store.childGroups();
    for (const char *group : {kPresetsArray, "remote", "stage", "keys", "runningOrder"}) {
        if (groups.contains(QLatin1String(group)))
            return false;
    }
    return true;
}

// Moves a damaged store aside for inspection; a copy left from an earlier
// time gives way.
bool moveAside()
{
    QFile::remove(StoreFile::damagedPath());
    return QFile::rename(StoreFile::path(), StoreFile::damagedPath());
}

} // namespace

QColor AppSettings::colorOrDefault(QColor AppSettings::*field) const
{
    const QColor &colour = this->*field;
    if (colour.isValid())
        return colour;
    static const AppSettings defaults;
    return defaults.*field;
}

AppSettings::LoadResult AppSettings::load()
{
    LoadResult result;
    result.fileName = StoreFile::path();
    // A folder keeps the defaults without a word, as it always has; its
    // saves report it. Anything else that is not a file is named now.
    if (!StoreFile::isOpenable()) {
        if (!QFileInfo(result.fileName).isDir())
            result.notice =
                QStringLiteral("Settings could not be read from %1: %2. Tessarin starts with "
                               "the default settings.")
                    .arg(result.fileName, StoreFile::unopenableReason());
        return result;
    }
    const QFileInfo file(result.fileName);
    if (file.isFile() && isDamaged(file)) {
        const bool moved = moveAside();
        result.notice =
            moved ? QStringLiteral("The settings file %1 was damaged. It was moved to %2 and "
                                   "Tessarin starts with the default settings.")
                        .arg(result.fileName, StoreFile::damagedPath())
                  : QStringLiteral("The settings file %1 is damaged. Tessarin starts with the "
                                   "default settings.")
                        .arg(result.fileName);
        if (!moved)
            return result;
    }
    readStore();
    return result;
}

void AppSettings::readStore()
{
    QSettings store = openStore();
    const AppSettings defaults;

    for (const Entry &entry : kEntries) {
        const QString key = QLatin1String(entry.key);
        std::visit(
            Overloaded{
                [&](bool AppSettings::*f) { this->*f = store.value(key, defaults.*f).toBool(); },
                [&](const ClampedInt &c) {
                    const int v = store.value(key, defaults.*(c.field)).toInt();
                    this->*(c.field) = std::clamp(v, c.range.low, c.range.high);
                },
                [&](QColor AppSettings::*f) {
                    const QString text = store.value(key, (defaults.*f).name()).toString();
                    this->*f = QColor::fromString(text);
                },
                [&](QString AppSettings::*f) {
                    this->*f = store.value(key, defaults.*f).toString();
                },
            },
            entry.field);
    }

    loadPresets(store, presets);
}

AppSettings::SaveResult AppSettings::save() const
{
    if (!StoreFile::isOpenable())
        return SaveResult{false, StoreFile::path(), StoreFile::unopenableReason()};
    QSettings store = openStore();

    for (const Entry &entry : kEntries) {
        const QString key = QLatin1String(entry.key);
        std::visit(
            Overloaded{
                [&](bool AppSettings::*f) { store.setValue(key, this->*f); },
                [&](const ClampedInt &c) { store.setValue(key, this->*(c.field)); },
                [&](QColor AppSettings::*f) { store.setValue(key, colorOrDefault(f).name()); },
                [&](QString AppSettings::*f) { store.setValue(key, this->*f); },
            },
            entry.field);
    }

    store.beginWriteArray(QLatin1String(kPresetsArray));
    for (int i = 0; i < presets.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QLatin1String(kPresetValue), presets.at(i));
    }
    store.endArray();

    // Writing happens here; without it the failure would pass unseen when
    // the object goes out of scope.
    store.sync();
    SaveResult result;
    result.fileName = store.fileName();
    if (saveFailed(store)) {
        result.ok = false;
        result.reason = failureReason(store);
    }
    return result;
}
