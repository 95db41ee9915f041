#pragma once

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

// Keeps a window's place and size in the settings store under `key`: put
// back as the window is made, written when it hides and a second after it
// last moved or changed size, so that an unexpected end loses little. A
// place on a screen that has gone is brought back onto one by Qt.
class WindowPlace final : public QObject
{
    Q_OBJECT

public:
    WindowPlace(QWidget *window, const QString &key);

    // Writes the place now.
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window;
    QString key;
    QTimer *later = nullptr;
};
