#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;
class ShowController;

// The control window's line for the running order, under its title row:
// "NOW title · NEXT title · +01:20 behind" with Previous and Next, and a
// BLACKOUT mark while the stage is black. It exists only while a running
// order is loaded. Long titles lose their middle ("Keynote: th…year ahead"),
// and the whole line is the tool tip; the offset always shows whole.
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
    void setBlackout(bool on);
    // The line as it is drawn now, cut to the strip's width.
    QString shownCuesText() const;

protected:
    // The line is fitted again whenever its label's width changes: the
    // strip's own size, or the BLACKOUT mark coming or going beside it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitCues();
    QString fittedCues(int width) const;

    ShowController *controller;
    QLabel *cuesLabel = nullptr;
    QLabel *offsetLabel = nullptr;
    QLabel *blackoutLabel = nullptr;
    QPushButton *previousBtn = nullptr;
    QPushButton *nextBtn = nullptr;
    QTimer *noticeTimer = nullptr;
    QString cuesText;
    QString shownText;
    // The titles in the line, cut in the middle to fit; none in a notice.
    QString nowTitle;
    QString nextTitle;
};
