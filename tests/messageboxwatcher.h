#pragma once

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Watches for modal message boxes, notes what each one showed and closes it
// with the button named by answer (or the Escape button when the answer is
// empty), so no test waits for a person.
class MessageBoxWatcher final : public QObject
{
    Q_OBJECT

public:
    struct Shown
    {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool hasParent = false;
        QString text; // what the main label displays
        bool textIsRich = false;
        bool hasInformative = false;
        QString informative; // what the informative label displays
        QStringList buttons; // in the order they were added
        QList<QMessageBox::ButtonRole> roles;
        QImage image;
        int height = 0;       // the whole window, frame included
        int screenHeight = 0; // available height of the box's screen
    };

    explicit MessageBoxWatcher(const QString &answer = QString(), QObject *parent = nullptr);

    const QList<Shown> &shown() const { return boxes; }

    // What a label displays: its text as plain text, or the text of the rich
    // document it renders when it takes its text as rich text.
    static QString displayedText(const QLabel *label);
    static bool rendersRichText(const QLabel *label);

private:
    void poll();

    QTimer timer;
    QPointer<QMessageBox> answered;
    QString answer;
    QList<Shown> boxes;
};
