/*
 * Polls for the active modal message box on a timer, because a box run with exec() blocks its
 * caller while its event loop still delivers timeouts. The first poll that finds a box records it
 * and then tries to close it by button or Escape; if it is still there at the next poll, it is
 * rejected.
 */
#include "messageboxwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

namespace {

QString plainButtonText(const QAbstractButton *button)
{
    // Drops the mnemonic marker, so "&Yes" matches the answer "Yes".
    return QString(button->text()).remove(QLatin1Char('&'));
}

} // namespace

MessageBoxWatcher::MessageBoxWatcher(const QString &a, QObject *parent)
    : QObject(parent)
    , answer(a)
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
    timer.start();
}

bool MessageBoxWatcher::rendersRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QString MessageBoxWatcher::displayedText(const QLabel *label)
{
    if (!rendersRichText(label))
        return label->text();
    // Lets Qt render the markup, so "<b>Late</b>" is reported as "Late".
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

void MessageBoxWatcher::poll()
{
    // The cast yields null for other kinds of modal dialog, which are left open.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    if (box == answered) {
        box->reject(); // the answer did not close it
        return;
    }
    // Held in a QPointer, which turns null when the box is destroyed, so a later box at the same
    // address still counts as new.
    answered = box;

    Shown seen;
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.hasParent = box->parentWidget() != nullptr;
    if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        seen.text = displayedText(label);
        seen.textIsRich = rendersRichText(label);
    }
    if (const auto *label =
            box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        seen.hasInformative = true;
        seen.informative = displayedText(label);
    }
    for (QAbstractButton *button : box->buttons()) {
        seen.buttons << plainButtonText(button);
        seen.roles << box->buttonRole(button);
    }
    seen.image = box->grab().toImage();
    seen.height = box->frameGeometry().height();
    seen.screenHeight = box->screen()->availableGeometry().height();
    // Stored before anything closes the box, as the box may be gone after the click.
    boxes << seen;

    for (QAbstractButton *button : box->buttons()) {
        if (!answer.isEmpty() && plainButtonText(button) == answer) {
            button->click();
            return;
        }
    }
    // Reached with an empty answer and also when no button carries the wanted text.
    QTest::keyClick(box, Qt::Key_Escape);
}
