#pragma once

#include <QString>
#include <QStringList>

// The remote-control settings, kept in the store's "remote/" group beside
// (and apart from) the show settings. Everything is off by default.
class RemoteSettings
{
public:
    static constexpr int kDefaultPort = 4870;
    static constexpr int kDefaultOscPort = 4871;
    static constexpr int kMinPort = 1024;
    static constexpr int kMaxPort = 65535;

    void load();
    // Writes the group; false when the store could not be written.
    bool save() const;

    // 128 random bits from the system's generator, as 32 hexadecimal digits.
    static QString newKey();
    static bool isValidKey(const QString &key);
    // Gives the record a key if it has none; true when it made one.
    bool ensureKey();
    // The same for the view key.
    bool ensureViewKey();

    bool enabled = false;
    int port = kDefaultPort;
    bool listenAll = false; // false: 127.0.0.1 and ::1 only
    QString key;            // the control key: may read and act
    QString viewKey;        // may only read: the web view, the state, the cue list

    bool oscEnabled = false;
    int oscPort = kDefaultOscPort;
    bool oscLocalOnly = true; // false: only the senders in oscAllowed
    QStringList oscAllowed;
    QString oscFeedbackHost; // empty: no feedback
    int oscFeedbackPort = 0;
};
