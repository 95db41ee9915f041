#pragma once

#include <QObject>

class QWidget;

// Reports every show and hide of a widget, whoever caused it: the program
// itself or the window system closing the window.
class VisibilityWatcher final : public QObject
{
    Q_OBJECT

public:
    VisibilityWatcher(QWidget *watched, QObject *parent);

signals:
    void visibilityChanged(bool visible);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QWidget *watched;
};
