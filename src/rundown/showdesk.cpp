/*
 * Joins a show's running order to the main window: the cue strip, the running order window, the
 * report dialog, the context menu and the file commands. The two windows are made when first asked
 * for and then reused, while the strip comes and goes with the loaded show. Commands that would
 * drop the order ask confirmDiscard() first; openFile(), importCsv() and closeShow() do the work
 * without asking. `fileDigest` holds the digest of the show file as last read or written here, and
 * save() compares it with the disk before overwriting. Failures go through report(), which keeps
 * the text in `error`.
 */
#include "showdesk.h"

#include "csvimport.h"
#include "cuestrip.h"
#include "liveshow.h"
#include "reportdialog.h"
#include "runningorderwindow.h"
#include "showcontroller.h"
#include "showfile.h"
#include "showjournal.h"
#include "storefile.h"
#include "timerengine.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Its own group of the settings store, apart from the settings record.
QSettings store()
{
    // QSettings cannot be copied. Returning it straight from its constructor works because C++17
    // builds it in the caller's place.
    return QSettings(QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
}

QString showFilter()
{
    return QObject::tr("Tessarin shows (*.%1);;All files (*)").arg(ShowFile::kSuffix);
}

// The rows an import left out, one line each, as many as it kept.
QString badRowLines(const CsvImport::Result &result)
{
    QStringList lines;
    for (const CsvImport::BadRow &row : result.badRows)
        lines << QObject::tr("line %1: %2").arg(row.line).arg(row.reason);
    // The count covers the bad rows found, the list just those kept: 25 counted with 20 in the
    // list gives 20 lines and then "and 5 more".
    if (result.badRowCount > result.badRows.size())
        lines << QObject::tr("and %1 more").arg(result.badRowCount - result.badRows.size());
    return lines.join(u'\n');
}

} // namespace

ShowDesk::ShowDesk(LiveShow *live, QMainWindow *window)
    : QObject(window)
    , window(window)
    , live(live)
    , show(live->rundown())
{
    connect(show, &ShowController::loadedChanged, this, &ShowDesk::onLoadedChanged);
    connect(show, &ShowController::notice, this, [this](const QString &text) {
        // There is a strip just while a show is loaded, so the pointer is tested at each use.
        if (cueStrip)
            cueStrip->showNotice(text);
    });
    connect(live->engine(), &TimerEngine::tick, this, &ShowDesk::onTick);
    // A black stage shows at every place the operator looks.
    connect(live, &LiveShow::changed, this, [this](LiveShow::Changes what) {
        if (what & LiveShow::Blackout)
            showBlackout();
    });

    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this, &ShowDesk::showMenu);
    // Quitting with unsaved edits to the running order asks first.
    window->installEventFilter(this);
}

bool ShowDesk::eventFilter(QObject *watched, QEvent *event)
{
    // The order of the tests matters: confirmDiscard() may open a question, so it comes last and
    // runs for a close of the main window alone. Ignoring the event keeps the window open, and
    // returning true stops it from reaching the window at all.
    if (watched == window && event->type() == QEvent::Close && !confirmDiscard()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool ShowDesk::confirmDiscard()
{
    // The answer tells the caller whether the present order may go. With nothing loaded or nothing
    // changed it is yes, without a question.
    if (!show->isLoaded() || !show->isModified())
        return true;
    QWidget *parent =
        orderView && orderView->isVisible() ? static_cast<QWidget *>(orderView) : window;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QStringLiteral("Tessarin"),
        tr("The running order has changes that are not saved. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Save)
        save();
    // Save counts as a yes only if it worked: a cancelled file dialog or a failed write leaves the
    // order modified, and the caller then stops as it would after Cancel.
    return answer == QMessageBox::Discard || !show->isModified();
}

void ShowDesk::askAndClose()
{
    if (confirmDiscard())
        closeShow();
}

ShowDesk::~ShowDesk()
{
    // Open to the end: it keeps the place it had. Never closed here, which
    // would move the focus and run its fields' edits with the control
    // window half gone.
    if (orderView && orderView->isVisible())
        orderView->keepPlace();
    delete orderView; // and the report dialog it holds
}

QString ShowDesk::lastFileKey()
{
    return QStringLiteral("runningOrder/lastFile");
}

RunningOrderWindow *ShowDesk::orderWindow()
{
    if (!orderView) {
        orderView = new RunningOrderWindow(show, window);
        connect(orderView, &RunningOrderWindow::openRequested, this, &ShowDesk::chooseAndOpen);
        connect(orderView, &RunningOrderWindow::saveRequested, this, &ShowDesk::save);
        connect(orderView, &RunningOrderWindow::saveAsRequested, this, &ShowDesk::chooseAndSaveAs);
        connect(orderView, &RunningOrderWindow::importRequested, this, &ShowDesk::chooseAndImport);
        connect(orderView, &RunningOrderWindow::closeRequested, this, &ShowDesk::askAndClose);
        connect(orderView, &RunningOrderWindow::reportRequested, this, &ShowDesk::openReport);
        connect(orderView, &RunningOrderWindow::liftBlackoutRequested, live,
                [this] { live->setBlackout(false); });
        // The blackout may have begun before this window was made, and its signal is then long
        // past, so the present state is handed over here.
        orderView->setBlackout(live->isBlackout());
    }
    return orderView;
}

ReportDialog *ShowDesk::reportDialog()
{
    if (!reportView) {
        // The function looks at `journal` each time the dialog refreshes, so a journal set later
        // is picked up without a new dialog. Taking the order window as the parent makes that
        // window if need be, but does not show it.
        reportView = new ReportDialog([this] { return journal ? journal->report() : ShowReport(); },
                                      orderWindow());
    }
    return reportView;
}

void ShowDesk::openReport()
{
    ReportDialog *dialog = reportDialog();
    // The dialog is reused, so it would otherwise come up with the figures from its last refresh.
    dialog->refresh();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ShowDesk::openOrderWindow()
{
    RunningOrderWindow *view = orderWindow();
    view->show();
    view->raise();
    view->activateWindow();
}

// The strip sits right under the title row, and only while there is a
// running order: without one the window's layout is as it always was.
void ShowDesk::onLoadedChanged(bool loaded)
{
    if (!loaded) {
        // Deleting a widget also takes it out of its layout, so the title row and the rest close
        // up again.
        delete cueStrip;
        cueStrip = nullptr;
        return;
    }
    // Loading a second show over a first one can come here with the strip in place; it is kept,
    // not added twice.
    if (cueStrip)
        return;
    // The place for the strip is found by layout type: if the central widget has no QVBoxLayout,
    // the show runs without a strip.
    auto *column = qobject_cast<QVBoxLayout *>(window->centralWidget()->layout());
    if (!column)
        return;
    cueStrip = new CueStrip(show);
    cueStrip->setBlackout(live->isBlackout());
    column->insertWidget(1, cueStrip);
}

void ShowDesk::showBlackout()
{
    if (cueStrip)
        cueStrip->setBlackout(live->isBlackout());
    if (orderView)
        orderView->setBlackout(live->isBlackout());
}

void ShowDesk::onTick()
{
    if (!show->isLoaded())
        return;
    if (cueStrip)
        cueStrip->refresh();
    // A hidden window is passed over, which saves working out the forecast and restyling its
    // labels. It catches up on the first tick after it is shown.
    if (orderView && orderView->isVisible())
        orderView->refreshTime();
}

void ShowDesk::showMenu(const QPoint &pos)
{
    QMenu menu(window);
    connect(menu.addAction(tr("Running Order\u2026")), &QAction::triggered, this,
            &ShowDesk::openOrderWindow);
    connect(menu.addAction(tr("Open Show File\u2026")), &QAction::triggered, this,
            &ShowDesk::chooseAndOpen);
    if (show->isLoaded()) {
        connect(menu.addAction(tr("Close Running Order")), &QAction::triggered, this,
                &ShowDesk::askAndClose);
    }
    // The signal gives the position within the window, while the menu wants it on the screen.
    menu.exec(window->mapToGlobal(pos));
}

void ShowDesk::report(const QString &text)
{
    // The text stays in `error` after the box is closed. The box is not modal, so the caller goes
    // on at once and does not wait for the operator.
    error = text;
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Tessarin"), text, QMessageBox::Ok,
        orderView && orderView->isVisible() ? static_cast<QWidget *>(orderView) : window);
    box->setTextFormat(Qt::PlainText); // file names and titles are never markup
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void ShowDesk::rememberFile(const QString &path)
{
    // A store that is no regular file (a pipe, say) is never opened.
    if (!StoreFile::isOpenable())
        return;
    QSettings settings = store();
    // An empty path means that there is no last file: the entry is removed, and the next start has
    // nothing to take up from it.
    if (path.isEmpty())
        settings.remove(lastFileKey());
    else
        settings.setValue(lastFileKey(), path);
}

bool ShowDesk::openFile(const QString &path)
{
    const ShowFile::Result result = ShowFile::read(path);
    // The file is read in full before the loaded show is touched, so a file that cannot be read
    // leaves the present order and its digest as they were.
    if (!result.order) {
        report(tr("%1 could not be opened.\n%2").arg(QFileInfo(path).fileName(), result.error));
        return false;
    }
    error.clear();
    show->load(*result.order, path);
    // The digest comes from the read itself and is not taken from the disk again, so a change made
    // right after the reading still shows up in confirmOverwrite().
    fileDigest = result.stamp.digest;
    rememberFile(path);
    return true;
}

bool ShowDesk::saveFile(const QString &path)
{
    QString why;
    ShowFile::Stamp written;
    if (!ShowFile::write(show->order(), path, &why, &written)) {
        report(tr("The show could not be saved to %1.\n%2").arg(path, why));
        return false;
    }
    // From here on the write has succeeded. Taking the digest of what was written keeps the next
    // save from seeing this one as someone else's edit, and clearing the modified mark is what
    // tells confirmDiscard() that the save worked.
    fileDigest = written.digest;
    error.clear();
    show->setFilePath(path);
    show->setModified(false);
    rememberFile(path);
    return true;
}

bool ShowDesk::importCsv(const QString &path)
{
    const CsvImport::Result result = CsvImport::read(path);
    if (!result.ok) {
        QString text =
            tr("%1 could not be imported.\n%2").arg(QFileInfo(path).fileName(), result.error);
        // A failed import may still know which rows were at fault, and they are then listed below
        // the reason.
        if (result.badRowCount > 0)
            text += u'\n' + badRowLines(result);
        report(text);
        return false;
    }
    RunningOrder order;
    // Just the last suffix is dropped, so "day1.final.csv" gives the title "day1.final", cut to
    // the longest title a cue may have.
    order.title = QFileInfo(path).completeBaseName().left(Cue::kMaxTitleLength);
    order.cues = result.cues;
    show->load(order);
    show->setModified(true); // not in any show file yet
    // Cleared before the warning below, which sets it again. An import with rows left out
    // therefore returns true and still has its text in `error`.
    error.clear();
    if (result.badRowCount > 0) {
        report(tr("%1 cues imported; %2 rows were left out:\n%3")
                   .arg(result.cues.size())
                   .arg(result.badRowCount)
                   .arg(badRowLines(result)));
    }
    return true;
}

void ShowDesk::closeShow()
{
    // Drops the order without asking; askAndClose() is the way in for the operator. The file is
    // forgotten as well, so a show closed on purpose does not come back at the next start.
    show->unload();
    fileDigest.clear();
    rememberFile(QString());
}

void ShowDesk::openAtStart(const QStringList &arguments)
{
    // The first argument without a leading dash is taken as the show file and later ones are
    // passed over. It goes before the remembered file, which is not tried even if this one fails
    // to open.
    for (const QString &argument : arguments) {
        if (!argument.startsWith(u'-')) {
            openFile(argument);
            return;
        }
    }
    // A show taken up after an unexpected end has its running order already.
    if (show->isLoaded() || !StoreFile::isOpenable())
        return;
    const QString last = store().value(lastFileKey()).toString();
    if (last.isEmpty())
        return;
    // A show that has gone is reported once; the program starts without it.
    if (!openFile(last))
        rememberFile(QString());
}

void ShowDesk::chooseAndOpen()
{
    // Asked before the file dialog opens, so a Cancel here spares the operator from choosing a
    // file for nothing.
    if (!confirmDiscard())
        return;
    const QString path =
        QFileDialog::getOpenFileName(orderWindow(), tr("Open Show"), QString(), showFilter());
    if (!path.isEmpty())
        openFile(path);
}

void ShowDesk::save()
{
    // Gives no result of its own: confirmDiscard() learns the outcome from the modified mark. An
    // order that has no file yet goes to Save As.
    const QString path = show->filePath();
    if (path.isEmpty())
        chooseAndSaveAs();
    else if (confirmOverwrite(path))
        saveFile(path);
}

// Someone else's edit of the file is not lost without a word: a file that
// changed since it was opened or saved here is overwritten only when asked.
bool ShowDesk::confirmOverwrite(const QString &path)
{
    const ShowFile::Stamp now = ShowFile::stampOf(path);
    // A file that is gone can be written without a question, as nothing is lost. Otherwise the
    // digest decides and not the time of the file, so one stored again with the same contents
    // raises no question.
    if (!now.exists || now.digest == fileDigest)
        return true;
    QWidget *parent =
        orderView && orderView->isVisible() ? static_cast<QWidget *>(orderView) : window;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessarin"), tr(kChangedOnDisk),
                    QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("overwriteQuestion"));
    box.setTextFormat(Qt::PlainText);
    QPushButton *overwrite = box.addButton(tr("Overwrite"), QMessageBox::AcceptRole);
    // Cancel answers both Return and Escape, so overwriting takes a deliberate choice of its
    // button.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // For a button added by text, the value exec() returns has no fixed meaning, so the clicked
    // button itself is compared.
    return box.clickedButton() == overwrite;
}

void ShowDesk::chooseAndSaveAs()
{
    QString path = QFileDialog::getSaveFileName(orderWindow(), tr("Save Show"), show->filePath(),
                                                showFilter());
    if (path.isEmpty())
        return;
    // A bare name gets the show suffix. A name that has a suffix is left as typed: "walk.v2"
    // counts as having one, "v2".
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + ShowFile::kSuffix;
    saveFile(path);
}

void ShowDesk::chooseAndImport()
{
    // An import replaces the loaded order and does not add to it, so unsaved changes are asked
    // about first, as when opening a file.
    if (!confirmDiscard())
        return;
    const QString path =
        QFileDialog::getOpenFileName(orderWindow(), tr("Import Cues"), QString(),
                                     tr("Spreadsheets as CSV (*.csv *.txt);;All files (*)"));
    if (!path.isEmpty())
        importCsv(path);
}
