#pragma once

#include <QObject>
#include <QPointer>

class CueStrip;
class LiveShow;
class ReportDialog;
class ShowJournal;
class QMainWindow;
class RunningOrderWindow;
class ShowController;

// The running order at the control window: the live show's controller of
// it, the Running Order window, the strip under the title row while a
// running order is loaded, the right-click menu and the show files (open,
// save, import, the last one reopened at start).
class ShowDesk final : public QObject
{
    Q_OBJECT

public:
    ShowDesk(LiveShow *live, QMainWindow *window);
    ~ShowDesk() override;

    ShowController *controller() const { return show; }
    CueStrip *strip() const { return cueStrip; }
    // Made on first use.
    RunningOrderWindow *orderWindow();
    void openOrderWindow();
    // Where the show's report comes from: the journal kept while it runs.
    void setJournal(const ShowJournal *journal) { this->journal = journal; }
    // "Show Report", made on first use and read afresh each time.
    ReportDialog *reportDialog();
    void openReport();

    // Each reports a failure in a message box that does not block the show
    // and keeps it in lastError(); true when it worked. Save asks first when
    // someone else changed the file since it was opened or saved here.
    bool openFile(const QString &path);
    bool saveFile(const QString &path);
    bool importCsv(const QString &path);
    void closeShow();
    // Asks to save a plan with unsaved edits: false when the operator
    // cancels, and whatever was to happen must not.
    bool confirmDiscard();
    QString lastError() const { return error; }

    // A show file named on the command line, else the last one opened.
    void openAtStart(const QStringList &arguments);

    static QString lastFileKey();
    static constexpr char kChangedOnDisk[] =
        "The file changed on disk since it was opened. Overwrite it?";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoadedChanged(bool loaded);
    void showBlackout();
    void askAndClose();
    void onTick();
    void showMenu(const QPoint &pos);
    void chooseAndOpen();
    void save();
    bool confirmOverwrite(const QString &path);
    void chooseAndSaveAs();
    void chooseAndImport();
    void report(const QString &text);
    void rememberFile(const QString &path);

    QMainWindow *window;
    LiveShow *live;
    ShowController *show = nullptr;
    CueStrip *cueStrip = nullptr;
    QPointer<RunningOrderWindow> orderView;
    QPointer<ReportDialog> reportView;
    const ShowJournal *journal = nullptr;
    QString error;
    // What the show file held when it was opened or last saved here.
    QByteArray fileDigest;
};
