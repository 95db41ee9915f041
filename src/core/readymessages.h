#pragma once

#include <QString>
#include <QStringList>

// The messages an operator prepares before the show, in their order, kept
// in the store's "messages" group. They are plain text like any message.
class ReadyMessages
{
public:
    static constexpr int kMaxCount = 100;
    static constexpr int kMaxLength = 500;

    QStringList texts;

    void load();
    // False when the store did not take them.
    bool save() const;

    // `text` as the list keeps it: one line (DisplayText), trimmed and at
    // most kMaxLength long; empty when nothing is left.
    static QString cleaned(const QString &text);
    // The list without empty entries, at most kMaxCount of them.
    static QStringList cleanedList(const QStringList &texts);
};
