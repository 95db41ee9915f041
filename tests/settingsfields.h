/*
 * Maps a store key to a reference into the caller's record, so a test can both read and assign the
 * field through it while that record lives.
 */
#pragma once

#include "appsettings.h"

#include <QString>

// The record's fields by their store key, for tests that run one table of
// cases over several fields.
namespace SettingsFields {

// Keys match exactly, including case.
inline int &intField(AppSettings &s, const QString &key)
{
    if (key == QLatin1String("timerFontSize"))
        return s.timerFontSize;
    if (key == QLatin1String("clockFontSize"))
        return s.clockFontSize;
    if (key == QLatin1String("messageFontSize"))
        return s.messageFontSize;
    if (key == QLatin1String("defaultDuration"))
        return s.defaultDuration;
    if (key == QLatin1String("warningThreshold"))
        return s.warningThreshold;
    // Ends the program, so a mistyped key in a test table cannot pass unnoticed, and no return
    // value is needed here.
    qFatal("unknown int key");
}

// Works like intField(); a key of the other type counts as unknown.
inline bool &boolField(AppSettings &s, const QString &key)
{
    if (key == QLatin1String("clock24hr"))
        return s.clock24hr;
    if (key == QLatin1String("clockShowSeconds"))
        return s.clockShowSeconds;
    if (key == QLatin1String("overtimeEnabled"))
        return s.overtimeEnabled;
    if (key == QLatin1String("blinkEnabled"))
        return s.blinkEnabled;
    if (key == QLatin1String("bgImageEnabled"))
        return s.bgImageEnabled;
    if (key == QLatin1String("soundEnabled"))
        return s.soundEnabled;
    qFatal("unknown bool key");
}

} // namespace SettingsFields
