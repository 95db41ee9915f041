#include "plannedstartedit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool isDigitKey(const QKeyEvent *event)
{
    const QString text = event->text();
    return !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) && text.size() == 1 &&
           text.at(0).isDigit() && text.at(0).unicode() < 128;
}

} // namespace

PlannedStartEdit::PlannedStartEdit(QWidget *parent)
    : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm"));
    lineEdit()->installEventFilter(this);
}

QTime PlannedStartEdit::fromDigits(const QString &digits)
{
    if (digits.size() < 3 || digits.size() > 4)
        return QTime();
    const int hours = digits.left(digits.size() - 2).toInt();
    const int minutes = digits.right(2).toInt();
    return QTime(hours, minutes);
}

// A click puts the cursor into a part that is full already, where digits
// would be refused: the part under it is selected instead, once the click
// has placed the cursor.
bool PlannedStartEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress)
            typed.clear();
        if (event->type() == QEvent::MouseButtonRelease) {
            QMetaObject::invokeMethod(
                this, [this] { setSelectedSection(currentSection()); }, Qt::QueuedConnection);
        }
    }
    return QTimeEdit::eventFilter(watched, event);
}

void PlannedStartEdit::focusInEvent(QFocusEvent *event)
{
    typed.clear();
    QTimeEdit::focusInEvent(event);
}

void PlannedStartEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isDigitKey(event)) {
        typed.clear();
        QTimeEdit::keyPressEvent(event);
        return;
    }
    typed += event->text();
    if (typed.size() > 4)
        typed = event->text();
    const QTime whole = fromDigits(typed);
    if (whole.isValid()) {
        setTime(whole);
        // The next digits start the next time afresh.
        setSelectedSection(HourSection);
        event->accept();
        return;
    }
    // Four digits that are no time of day leave the time as it was.
    if (typed.size() == 4) {
        event->accept();
        return;
    }
    // One or two digits: the selected part takes them as usual.
    QTimeEdit::keyPressEvent(event);
}
