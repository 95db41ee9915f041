#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Tells when each of a set of windows has finished its first paint: the
// moment a person would see them all. Prints "shown" and ends the event loop.
class FirstPaintWatch final : public QObject
{
    Q_OBJECT

public:
    explicit FirstPaintWatch(const QList<QWidget *> &windows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QList<QWidget *> waiting;
    bool told = false;
};
