/*
 * Moves the settings record to and from the program's own QSettings store, and makes and checks
 * the access keys. load() corrects ports and drops keys that are not valid, while save() writes
 * the fields as they stand; both leave the store alone when StoreFile says it cannot be opened.
 * newKey() writes exactly the form that isValidKey() accepts, and the two ensure methods rely on
 * that to replace a key only when it is unusable.
 */
#include "remotesettings.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>

#include "storefile.h"

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("remote");

// A number out of range moves to the nearer bound, while text that is no number gives the
// fallback: 80 becomes 1024, 70000 becomes 65535, "abc" becomes the default port.
int clampedPort(const QVariant &value, int fallback)
{
    bool ok = false;
    const int port = value.toInt(&ok);
    if (!ok)
        return fallback;
    return std::clamp(port, RemoteSettings::kMinPort, RemoteSettings::kMaxPort);
}

// The program's own store, the same scope as the show settings.
QSettings openStore()
{
    return QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
}

// QSettings may hold writes back, so without the sync a failed write could go unnoticed by save().
QSettings::Status finish(QSettings &store)
{
    store.sync();
    return store.status();
}

} // namespace

void RemoteSettings::load()
{
    // Something that is not a file at the store's path is never opened.
    if (!StoreFile::isOpenable())
        return;
    QSettings store = openStore();
    store.beginGroup(kGroup);
    // The field's present value is the default, so an entry missing from the store leaves it
    // unchanged.
    enabled = store.value(QStringLiteral("enabled"), enabled).toBool();
    port = clampedPort(store.value(QStringLiteral("port"), port), kDefaultPort);
    listenAll = store.value(QStringLiteral("listenAll"), listenAll).toBool();
    // No default here: a missing or malformed key clears the field instead of keeping the old one.
    const QString storedKey = store.value(QStringLiteral("key")).toString();
    key = isValidKey(storedKey) ? storedKey : QString();
    // A view key that is the control key would hand out the control: none.
    const QString storedViewKey = store.value(QStringLiteral("viewKey")).toString();
    // Compared with the key just loaded, so `key` must be settled first.
    viewKey = isValidKey(storedViewKey) && storedViewKey != key ? storedViewKey : QString();

    oscEnabled = store.value(QStringLiteral("oscEnabled"), oscEnabled).toBool();
    oscPort = clampedPort(store.value(QStringLiteral("oscPort"), oscPort), kDefaultOscPort);
    oscLocalOnly = store.value(QStringLiteral("oscLocalOnly"), oscLocalOnly).toBool();
    oscAllowed = store.value(QStringLiteral("oscAllowed")).toStringList();
    oscFeedbackHost = store.value(QStringLiteral("oscFeedbackHost")).toString();
    // Not clamped like the listening ports: 80 is accepted as a destination, and 70000 or text
    // becomes 0.
    const int feedbackPort = store.value(QStringLiteral("oscFeedbackPort"), 0).toInt();
    oscFeedbackPort = (feedbackPort >= 1 && feedbackPort <= kMaxPort) ? feedbackPort : 0;
    store.endGroup();
}

bool RemoteSettings::save() const
{
    if (!StoreFile::isOpenable())
        return false;
    QSettings store = openStore();
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("enabled"), enabled);
    store.setValue(QStringLiteral("port"), port);
    store.setValue(QStringLiteral("listenAll"), listenAll);
    store.setValue(QStringLiteral("key"), key);
    store.setValue(QStringLiteral("viewKey"), viewKey);
    store.setValue(QStringLiteral("oscEnabled"), oscEnabled);
    store.setValue(QStringLiteral("oscPort"), oscPort);
    store.setValue(QStringLiteral("oscLocalOnly"), oscLocalOnly);
    store.setValue(QStringLiteral("oscAllowed"), oscAllowed);
    store.setValue(QStringLiteral("oscFeedbackHost"), oscFeedbackHost);
    store.setValue(QStringLiteral("oscFeedbackPort"), oscFeedbackPort);
    store.endGroup();
    // The sync has to come before the permissions are set below, since it may be what creates the
    // file.
    if (finish(store) != QSettings::NoError)
        return false;
    // The file now holds the keys: readable by its owner only.
    if (!key.isEmpty() || !viewKey.isEmpty())
        QFile::setPermissions(store.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString RemoteSettings::newKey()
{
    // Four words of 32 bits give the 128 bits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString text;
    // Each word is padded to 8 digits, so 0x1f becomes 0000001f; without the zeros the key could
    // fall short of 32 digits and be refused by isValidKey.
    for (const quint32 word : words)
        text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return text;
}

bool RemoteSettings::isValidKey(const QString &key)
{
    // Upper-case digits do not match; newKey() writes lower case.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(key).hasMatch();
}

bool RemoteSettings::ensureKey()
{
    // A malformed key counts as none and is replaced.
    if (isValidKey(key))
        return false;
    key = newKey();
    return true;
}

bool RemoteSettings::ensureViewKey()
{
    // A view key equal to the control key is replaced too, so the control key should be settled
    // before this call.
    if (isValidKey(viewKey) && viewKey != key)
        return false;
    viewKey = newKey();
    return true;
}
