#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;
class ShowController;

// The control window's line for the running order, under its title row:
// "NOW title · NEXT title · +01:20 behind" with Previous and Next. It exists
// only while a running order is loaded. Long titles are cut short; the
// offset always shows whole.
class CueStrip final : public QFrame
{
    Q_OBJECT

public:
    explicit CueStrip(ShowController *show, QWidget *parent = nullptr);

    // The strip's two parts for the show as it stands: "NOW … · NEXT …" and
    // the offset ("+01:20 behind", "on time"; empty when there is none).
    static QString cuesTextFor(const ShowController &show);
    static QString offsetTextFor(const ShowController &show);
    // The whole line, as it reads uncut.
    QString text() const;

    void refresh();
    // Shows `text` in place of the line for a few seconds.
    void showNotice(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitCues();

    ShowController *controller;
    QLabel *cuesLabel = nullptr;
    QLabel *offsetLabel = nullptr;
    QPushButton *previousBtn = nullptr;
    QPushButton *nextBtn = nullptr;
    QTimer *noticeTimer = nullptr;
    QString cuesText;
    QString shownText;
};
