/*
 * Edits a list of message texts in which the rows of the list widget are the working data. load()
 * fills the rows and store() reads them back in their current order, so a drag, a button move or
 * an edit in place needs no second record. Texts pass through the cleaning functions of
 * ReadyMessages on loading, adding, editing and storing. updateButtons() derives the buttons and
 * the count from the rows and the current row.
 */
#include "readymessagespage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ReadyMessagesPage::ReadyMessagesPage(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    auto *hint =
        new QLabel(QStringLiteral("Prepared messages, offered by the message field and "
                                  "pushed by the show keys Message 1 to 9 and the remote control. "
                                  "Double-click one to edit it."));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:#aaa; font-size:11px;"));
    column->addWidget(hint);

    list = new QListWidget;
    list->setObjectName(QStringLiteral("readyMessageList"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setWordWrap(true);
    column->addWidget(list, 1);

    auto *order = new QHBoxLayout;
    upBtn = new QPushButton(QStringLiteral("Move Up"));
    downBtn = new QPushButton(QStringLiteral("Move Down"));
    removeBtn = new QPushButton(QStringLiteral("Remove Message"));
    countLabel = new QLabel;
    countLabel->setStyleSheet(QStringLiteral("color:#aaa; font-size:11px;"));
    order->addWidget(upBtn);
    order->addWidget(downBtn);
    order->addWidget(removeBtn);
    order->addStretch(1);
    order->addWidget(countLabel);
    column->addLayout(order);

    auto *adding = new QHBoxLayout;
    newText = new QLineEdit;
    newText->setObjectName(QStringLiteral("newReadyMessage"));
    newText->setPlaceholderText(QStringLiteral("New message…"));
    newText->setMaxLength(ReadyMessages::kMaxLength);
    addBtn = new QPushButton(QStringLiteral("Add Message"));
    adding->addWidget(newText, 1);
    adding->addWidget(addBtn);
    column->addLayout(adding);

    connect(addBtn, &QPushButton::clicked, this, &ReadyMessagesPage::addMessage);
    // Return adds, and goes no further: the dialog's OK would close it.
    newText->installEventFilter(this);
    connect(removeBtn, &QPushButton::clicked, this, &ReadyMessagesPage::removeMessage);
    connect(upBtn, &QPushButton::clicked, this, [this] { moveMessage(-1); });
    connect(downBtn, &QPushButton::clicked, this, [this] { moveMessage(1); });
    connect(list, &QListWidget::currentRowChanged, this, &ReadyMessagesPage::updateButtons);
    // An edit is kept as the list keeps any text.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Setting a changed text emits itemChanged again, so this handler then runs once more on
        // the cleaned text.
        const QString kept = ReadyMessages::cleaned(item->text());
        if (kept != item->text())
            item->setText(kept);
    });
    updateButtons();
}

bool ReadyMessagesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == newText && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier and still counts as plain. Return
        // with Shift, Ctrl or Alt is left to the normal handling.
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            addMessage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReadyMessagesPage::load(const ReadyMessages &messages)
{
    list->clear();
    for (const QString &text : ReadyMessages::cleanedList(messages.texts))
        appendItem(text);
    // Appending rows does not by itself report a new current row, so the count and buttons are
    // refreshed here.
    updateButtons();
}

// Entries edited down to nothing are dropped.
void ReadyMessagesPage::store(ReadyMessages &messages) const
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    messages.texts = ReadyMessages::cleanedList(texts);
}

void ReadyMessagesPage::appendItem(const QString &text)
{
    // Giving the list to the constructor appends the item and makes the list its owner. Items are
    // not editable by default, hence the added flag.
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void ReadyMessagesPage::addMessage()
{
    const QString text = ReadyMessages::cleaned(newText->text());
    // Return reaches this method even while the Add button is disabled, so the limit is checked
    // here too. At the limit the typed text stays in the field.
    if (text.isEmpty() || list->count() >= ReadyMessages::kMaxCount)
        return;
    appendItem(text);
    list->setCurrentRow(list->count() - 1);
    newText->clear();
    updateButtons();
}

void ReadyMessagesPage::removeMessage()
{
    // takeItem() hands the item over to the caller, so it must be deleted. With no current row it
    // returns null, and deleting null does nothing.
    delete list->takeItem(list->currentRow());
    // The current row can change while the removed one is still counted, so the buttons are worked
    // out again once it is gone.
    updateButtons();
}

void ReadyMessagesPage::moveMessage(int by)
{
    const int row = list->currentRow();
    const int to = row + by;
    // With three messages, moving row 2 down gives 3, which is past the end, and moving row 0 up
    // gives -1; both leave the list alone.
    if (row < 0 || to < 0 || to >= list->count())
        return;
    // The item is taken out before it goes back in, so `to` is its final row: moving B down in A,
    // B, C leaves A, C, and inserting at 2 gives A, C, B.
    list->insertItem(to, list->takeItem(row));
    // The selection follows the message, so repeated clicks carry it further, and the change of
    // row refreshes the buttons.
    list->setCurrentRow(to);
}

void ReadyMessagesPage::updateButtons()
{
    const int row = list->currentRow();
    removeBtn->setEnabled(row >= 0);
    upBtn->setEnabled(row > 0);
    // With three messages and row 2 selected, 2 + 1 is not below 3, so Move Down is off while Move
    // Up stays on.
    downBtn->setEnabled(row >= 0 && row + 1 < list->count());
    addBtn->setEnabled(list->count() < ReadyMessages::kMaxCount);
    countLabel->setText(
        QStringLiteral("%1 of %2").arg(list->count()).arg(ReadyMessages::kMaxCount));
}
