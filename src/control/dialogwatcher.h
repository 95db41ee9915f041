#pragma once

#include <QObject>

// Tells when the first of the program's own dialogs and message boxes
// opens and when the last one closes, so that an always-on-top window (the
// output preview) can step aside and never cover their labels.
class DialogWatcher final : public QObject
{
    Q_OBJECT

public:
    explicit DialogWatcher(QObject *parent);
    ~DialogWatcher() override;

    static bool anyDialogOpen();

signals:
    void dialogsOpenChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool open = false;
};
