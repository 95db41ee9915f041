#pragma once

#include <QTimeEdit>

// The planned start's field: a time of day, hours and minutes, that takes
// the time as it is typed. Three or four digits in a row are the whole time
// ("1534" is 15:34, "930" is 09:30), wherever the field was clicked; a
// click selects the part under it, so that two digits replace just that
// part. The arrows step the part as in any time field.
class PlannedStartEdit final : public QTimeEdit
{
    Q_OBJECT

public:
    explicit PlannedStartEdit(QWidget *parent = nullptr);

    // "1534", "930": the time the digits give, or an invalid time.
    static QTime fromDigits(const QString &digits);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString typed; // the digits typed since the last click, focus or other key
};
