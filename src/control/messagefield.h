#pragma once

#include <QObject>
#include <QStringList>

class OutputWindow;
class QCompleter;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QStringListModel;
class QToolButton;

// What the control window's message field adds to a plain line edit: the
// ready-made messages as it is typed into (a completer), in its right-click
// menu and behind a small list button that shows only while there are any;
// and the message the stage shows, whoever put it there. The field takes
// that message unless it holds a draft of the operator's, and an "ON STAGE"
// marker inside it lights while its text is what the stage shows.
class MessageField final : public QObject
{
    Q_OBJECT

public:
    MessageField(QLineEdit *edit, QToolButton *listButton, OutputWindow *output,
                 QObject *parent = nullptr);

    void setMessages(const QStringList &texts);
    // The marker is lit: the field shows what is on stage.
    bool showsStage() const;
    QLabel *marker() const { return onStage; }

signals:
    // A ready-made message was picked from a menu, to go on stage.
    void chosen(const QString &text);
    // The operator asked to flash the message on stage.
    void flashRequested();
    // An entry of the field's right-click menu was chosen, whichever: the
    // keyboard can go back to the show.
    void menuUsed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followStage();
    void updateMarker();
    void placeMarker();
    void showContextMenu(const QPoint &pos);
    void fillMenu(QMenu *menu);

    QLineEdit *edit;
    QToolButton *listButton;
    OutputWindow *output;
    QLabel *onStage = nullptr;
    QStringListModel *model = nullptr;
    QCompleter *completer = nullptr;
    QMenu *listMenu = nullptr;
    QStringList texts;
    QString stage;
};
