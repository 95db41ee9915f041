/*
 * Loads and saves the settings through QSettings, driven by one table that pairs each single key
 * with a member pointer. load() and save() walk that table and let std::visit pick the conversion
 * by the field's type, so both directions share the same keys. The preset list varies in length,
 * so it is kept apart as a QSettings array, handled after the table.
 */
#include "appsettings.h"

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

// An int field with the range load() forces it into; save() writes the field as it is.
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

// Joins one lambda per Field alternative into a single visitor; an alternative without a matching
// lambda does not compile.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// QSettings cannot be copied; returning the temporary directly builds it in the caller's variable.
QSettings openStore()
{
    return QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
}

// The array's stored size can be damaged (a huge number with a handful of
// entries); never read further than the highest index actually present.
int readablePresetCount(QSettings &store, int storedSize)
{
    store.beginGroup(QLatin1String(kPresetsArray));
    const QStringList groups = store.childGroups();
    store.endGroup();

    // Array entries are stored as groups numbered from 1, so the highest number is also the count
    // needed to reach it. With a stored size of 1000000 and groups 1, 2 and 3 the result is 3;
    // with size 2 and groups up to 5 it is 2.
    int highest = 0;
    for (const QString &group : groups) {
        bool ok = false;
        const int index = group.toInt(&ok);
        if (ok)
            highest = std::max(highest, index);
    }
    return std::min(storedSize, highest);
}

// Replaces the list only when at least one entry can be read; otherwise presets keeps what it
// held.
void loadPresets(QSettings &store, QList<int> &presets)
{
    const int storedSize = store.beginReadArray(QLatin1String(kPresetsArray));
    // Closed at once, since the group opened in readablePresetCount() would otherwise nest inside
    // the array.
    store.endArray();
    const int count = readablePresetCount(store, storedSize);

    store.beginReadArray(QLatin1String(kPresetsArray));
    if (count >= 1) {
        presets.clear();
        presets.reserve(count);
        for (int i = 0; i < count; ++i) {
            store.setArrayIndex(i);
            presets.append(store.value(QLatin1String(kPresetValue)).toInt());
        }
    }
    store.endArray();
}

} // namespace

void AppSettings::load()
{
    QSettings store = openStore();
    // A fresh object supplies the value for a key the store lacks, not this object's current
    // state.
    const AppSettings defaults;

    for (const Entry &entry : kEntries) {
        const QString key = QLatin1String(entry.key);
        std::visit(
            Overloaded{
                [&](bool AppSettings::*f) { this->*f = store.value(key, defaults.*f).toBool(); },
                [&](const ClampedInt &c) {
                    // Text that is no number gives 0, which the clamp lifts to the low end:
                    // timerFontSize becomes 30, while a stored 900 becomes 550.
                    const int v = store.value(key, defaults.*(c.field)).toInt();
                    this->*(c.field) = std::clamp(v, c.range.low, c.range.high);
                },
                [&](QColor AppSettings::*f) {
                    // The default goes through name() as well, so it is parsed from text just as a
                    // stored colour is.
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

void AppSettings::save() const
{
    QSettings store = openStore();

    for (const Entry &entry : kEntries) {
        const QString key = QLatin1String(entry.key);
        std::visit(Overloaded{
                       [&](bool AppSettings::*f) { store.setValue(key, this->*f); },
                       [&](const ClampedInt &c) { store.setValue(key, this->*(c.field)); },
                       [&](QColor AppSettings::*f) { store.setValue(key, (this->*f).name()); },
                       [&](QString AppSettings::*f) { store.setValue(key, this->*f); },
                   },
                   entry.field);
    }

    // With no size given here, endArray() records it from the highest index set.
    store.beginWriteArray(QLatin1String(kPresetsArray));
    for (int i = 0; i < presets.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QLatin1String(kPresetValue), presets.at(i));
    }
    store.endArray();
}
