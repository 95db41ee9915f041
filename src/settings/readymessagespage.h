#pragma once

#include "readymessages.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The settings dialog's "Messages" tab: the ready-made messages, added,
// edited in place, removed and put in order. It edits a copy; the dialog
// stores it on OK.
class ReadyMessagesPage final : public QWidget
{
    Q_OBJECT

public:
    explicit ReadyMessagesPage(QWidget *parent = nullptr);

    void load(const ReadyMessages &messages);
    void store(ReadyMessages &messages) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMessage();
    void removeMessage();
    void moveMessage(int by);
    void appendItem(const QString &text);
    void updateButtons();

    QListWidget *list = nullptr;
    QLineEdit *newText = nullptr;
    QPushButton *addBtn = nullptr;
    QPushButton *removeBtn = nullptr;
    QPushButton *upBtn = nullptr;
    QPushButton *downBtn = nullptr;
    QLabel *countLabel = nullptr;
};
