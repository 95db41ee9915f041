#pragma once

// Finds the settings dialog's widgets the way an operator does: by tab, row
// label and button text. Also answers the modal pickers the dialog opens and
// reads back what OK stored.

#include "testsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace SettingsDialogProbe {

enum Tab { ClockTab, ColorsTab, FontsTab, TimerTab, ShortcutsTab, RemoteTab };

inline QWidget *page(QWidget *dialog, Tab tab)
{
    return dialog->findChild<QTabWidget *>()->widget(tab);
}

// The field of the form row labelled `label` on `tab`.
inline QWidget *formField(QWidget *dialog, Tab tab, const QString &label)
{
    auto *form = qobject_cast<QFormLayout *>(page(dialog, tab)->layout());
    for (int row = 0; form && row < form->rowCount(); ++row) {
        QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto *text = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
        if (text && text->text() == label)
            return form->itemAt(row, QFormLayout::FieldRole)->widget();
    }
    return nullptr;
}

// The only push button below `root` with this text; null if none or several.
inline QPushButton *button(QWidget *root, const QString &text)
{
    QPushButton *found = nullptr;
    const auto buttons = root->findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->text() != text)
            continue;
        if (found)
            return nullptr;
        found = candidate;
    }
    return found;
}

// The check box or radio button below `root` with this text.
inline QAbstractButton *toggle(QWidget *root, const QString &text)
{
    const auto buttons = root->findChildren<QAbstractButton *>();
    for (QAbstractButton *candidate : buttons) {
        if (candidate->isCheckable() && candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

inline QPushButton *standardButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}

// Brings the button's tab to the front and clicks it with the mouse.
inline void click(QAbstractButton *button)
{
    QVERIFY(button);
    auto *tabs = button->window()->findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(button))
            tabs->setCurrentIndex(i);
    }
    // Check boxes and radios react on their indicator and text only, and
    // they may be far wider than that.
    const QPoint at = button->isCheckable() && !qobject_cast<QPushButton *>(button)
                          ? QPoint(8, button->height() / 2)
                          : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

enum ShortcutColumn { ActionColumn, KeyColumn, SetKeyColumn, ClearColumn };

inline QWidget *shortcutCell(QWidget *dialog, int row, ShortcutColumn column)
{
    auto *grid = page(dialog, ShortcutsTab)->findChild<QGridLayout *>();
    return grid->itemAtPosition(row, column)->widget();
}

// Runs `answer` on the next modal dialog of type T once it is up, so no
// picker waits for a person.
template <typename T, typename Answer> void answerNextModal(Answer answer)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto *modal = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

// The store as the program wrote it.
inline QVariant stored(const QString &key)
{
    TestSupport::store().sync();
    return TestSupport::store().value(key);
}

inline void pressOk(QWidget *dialog)
{
    click(standardButton(dialog, QDialogButtonBox::Ok));
}

inline QPushButton *colorButton(QWidget *dialog, const char *label)
{
    return qobject_cast<QPushButton *>(formField(dialog, ColorsTab, QString::fromUtf8(label)));
}

inline QSpinBox *fontSpin(QWidget *dialog, const QString &label)
{
    QWidget *stepper = formField(dialog, FontsTab, label);
    return stepper ? stepper->findChild<QSpinBox *>() : nullptr;
}

// Timer tab spin boxes in the order the tab shows them.
enum TimerSpin { DurationMinutes, DurationSeconds, Warning, PresetMinutes, PresetSeconds };

inline QSpinBox *timerSpin(QWidget *dialog, TimerSpin which)
{
    return page(dialog, TimerTab)->findChildren<QSpinBox *>().value(which);
}

inline QListWidget *presetList(QWidget *dialog)
{
    return page(dialog, TimerTab)->findChild<QListWidget *>();
}

} // namespace SettingsDialogProbe
