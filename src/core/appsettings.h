#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The one record of everything the operator can configure. The member
// initialisers are the defaults: load() falls back to them for absent keys.
// Each field is stored under its own name; see appsettings.cpp for the table.
class AppSettings
{
public:
    // How a save went: the store's file, and when it could not be written,
    // a short reason a person can act on.
    struct SaveResult
    {
        bool ok = true;
        QString fileName;
        QString reason;
    };

    // How the store was read: `notice` tells the operator, once, why the
    // program starts from the defaults (empty when the store was fine or
    // simply absent).
    struct LoadResult
    {
        QString fileName;
        QString notice;
    };

    LoadResult load();
    SaveResult save() const;

    // The colour a window draws for `field`: the field, or the field's
    // default where the store held text that is not a colour.
    QColor colorOrDefault(QColor AppSettings::*field) const;

    bool clock24hr = true;
    bool clockShowSeconds = true;
    QColor bgColor{0x00, 0x00, 0x00};
    QColor timerColorNormal{0x00, 0xcc, 0x00};
    QColor timerColorWarning{0xff, 0x88, 0x00};
    QColor timerColorCritical{0xff, 0x22, 0x00};
    QColor clockColor{0xff, 0xff, 0xff};
    QColor messageColor{0xff, 0xff, 0x00};
    int timerFontSize = 300;
    int clockFontSize = 80;
    int messageFontSize = 36;
    int defaultDuration = 300;
    int warningThreshold = 60;
    bool overtimeEnabled = true;
    bool blinkEnabled = true;
    QList<int> presets{300, 600, 900, 1800};
    QString bgImagePath;
    bool bgImageEnabled = false;
    QString soundFilePath;
    bool soundEnabled = false;
    QString shortcutStartPause = QStringLiteral("Space");
    QString shortcutReset = QStringLiteral("R");
    QString shortcutPlusMin = QStringLiteral("Up");
    QString shortcutMinusMin = QStringLiteral("Down");
    QString shortcutToggleOutput = QStringLiteral("O");

private:
    void readStore();
};
