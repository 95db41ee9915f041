// The control window's stage messages beyond the field's own Push: the
// ready-made ones, the flash, and the field that shows what is on stage.

#include "controlwindow.h"

#include "displaytext.h"
#include "messagefield.h"
#include "outputwindow.h"

#include <QLineEdit>

void ControlWindow::setupMessageField()
{
    readyMessages.load();
    messageField = new MessageField(messageEdit, messageListBtn, output, this);
    messageField->setMessages(readyMessages.texts);
    connect(messageField, &MessageField::chosen, this, [this](const QString &text) {
        pushStageMessage(text, false);
        leaveFields();
    });
    connect(messageField, &MessageField::flashRequested, this, &ControlWindow::flashStageMessage);
}

// As Push with the text in the field: the field shows what goes on stage.
void ControlWindow::pushStageMessage(const QString &text, bool flash)
{
    const QString line = DisplayText::oneLine(text).trimmed();
    if (line.isEmpty())
        return;
    messageEdit->setText(line);
    output->setMessage(line);
    if (flash)
        output->flashMessage();
}

// Out of range: nothing happens, as for a preset that is not there.
void ControlWindow::pushReadyMessage(int index, bool flash)
{
    if (index < 0 || index >= readyMessages.texts.size())
        return;
    pushStageMessage(readyMessages.texts.at(index), flash);
}

void ControlWindow::flashStageMessage()
{
    output->flashMessage();
}

void ControlWindow::applyReadyMessages(const ReadyMessages &messages)
{
    readyMessages = messages;
    messageField->setMessages(readyMessages.texts);
}
