#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One more show key: an action the operator may give a key to. The control
// window holds the table of them (with what each does) and hands the ids
// and names to the settings dialog.
struct ShowKeyRow
{
    QString id;    // its key in the store's "keys" group
    QString label; // its name in the Shortcuts tab
};

// The keys of the extra show keys, in the store's "keys" group, one key text
// (portable form) per action id; an absent or empty text is no key.
class ShowKeyBindings
{
public:
    void load(const QList<ShowKeyRow> &rows);
    bool save() const;

    QString key(const QString &id) const { return keys.value(id); }
    void setKey(const QString &id, const QString &text) { keys.insert(id, text); }

private:
    QMap<QString, QString> keys;
};
