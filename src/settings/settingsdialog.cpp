/*
 * Builds the tabbed settings dialog, fills it from the stored settings and writes them back on OK.
 * The constructor first takes working copies of the colours and the image path, since the tabs
 * draw themselves from those copies, then gives the Remote, Stage and Messages pages records of
 * their own to show. Edits stay in the widgets and working copies until accept(), which first lets
 * the Remote page refuse, then fills the record, saves each group and emits the change signals
 * before closing. Cancel bypasses all of that.
 */
#include "settingsdialog.h"

#include "appsettings.h"
#include "oscsettingsbox.h"
#include "readymessages.h"
#include "readymessagespage.h"
#include "remoteservice.h"
#include "remotesettings.h"
#include "remotesettingspage.h"
#include "settingsparts.h"
#include "stagesettingspage.h"
#include "stepper.h"
#include "updater.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// A swatch's own sheet draws a 1 px border; its minimum is the fixed 26 px
// less that border, so the application's minimum neither grows nor shrinks it.
const char kCompactButtonStyle[] =
    "QPushButton#colorSwatch { padding:0; min-height:24px; }"
    "QPushButton#narrowButton { padding-left:4px; padding-right:4px; }";

// Ties a row's label to the record member it edits. One index into the table serves the
// constructor, the Colors tab and accept(), so a colour is read, shown and written back by the
// same position.
struct ColorField
{
    const char *label;
    QColor AppSettings::*field;
};

// Row order of the Colors tab; also the order of the working colours.
const std::array<ColorField, SettingsDialog::kColorCount> kColorFields{{
    {"Background", &AppSettings::bgColor},
    {"Timer \u2014 normal", &AppSettings::timerColorNormal},
    {"Timer \u2014 warning", &AppSettings::timerColorWarning},
    {"Timer \u2014 critical", &AppSettings::timerColorCritical},
    {"Clock", &AppSettings::clockColor},
    {"Message", &AppSettings::messageColor},
}};

// Range before value, so a stored value outside the range shows clamped.
QSpinBox *makeSpin(int low, int high, int value, const char *suffix)
{
    auto *spin = new QSpinBox;
    spin->setRange(low, high);
    // Clamping reaches the record too: a stored timer font size of 600 shows as 550 in its 30 to
    // 550 range, and OK then writes 550.
    spin->setValue(value);
    spin->setSuffix(QString::fromUtf8(suffix));
    return spin;
}

// Splits seconds into whole minutes and a remainder and leaves out a zero remainder: 90 gives "1
// min 30 sec", 300 gives "5 min", and 45 gives "0 min 45 sec".
QString presetLabel(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds - 60 * minutes;
    if (rest > 0)
        return QStringLiteral("%1 min %2 sec").arg(minutes).arg(rest);
    return QStringLiteral("%1 min").arg(minutes);
}

void appendPreset(QListWidget *list, int seconds)
{
    // Constructing the item with the list both appends it and hands over its ownership.
    auto *item = new QListWidgetItem(presetLabel(seconds), list);
    // accept() reads the length from this role and never parses the label, so the label's wording
    // can change freely.
    item->setData(Qt::UserRole, seconds);
}

// Shows only the last part of the path; an empty path, meaning no image is chosen, reads "None".
QString imageName(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("None") : QFileInfo(path).fileName();
}

} // namespace

SettingsDialog::SettingsDialog(AppSettings *settings, QWidget *parent,
                               const QList<ShowKeyRow> &extraKeys)
    : QDialog(parent)
    , settings(settings)
    , extraKeyRows(extraKeys)
{
    setWindowTitle(QStringLiteral("Settings"));
    setMinimumWidth(420);
    // The application's 14 px button padding would clip the labels of the
    // fixed-size colour swatches and narrow buttons.
    setStyleSheet(QLatin1String(kCompactButtonStyle));

    // Must come before the tabs are built: buildColorsTab() paints the swatches and names the
    // image from these copies, not from the record.
    imagePath = settings->bgImagePath;
    for (int i = 0; i < kColorCount; ++i)
        colors[i] = settings->*kColorFields[i].field;

    auto *tabs = new QTabWidget;
    // Seven tabs outgrow the narrowest dialog: it widens rather than hide tabs
    // behind scroll arrows.
    tabs->setUsesScrollButtons(false);
    tabs->addTab(buildClockTab(), QStringLiteral("Clock"));
    tabs->addTab(buildColorsTab(), QStringLiteral("Colors"));
    tabs->addTab(buildFontsTab(), QStringLiteral("Fonts"));
    tabs->addTab(buildTimerTab(), QStringLiteral("Timer"));
    tabs->addTab(buildShortcutsTab(), QStringLiteral("Shortcuts"));
    // Changing tabs ends a running key capture, so the keyboard is not still grabbed while another
    // page is in use.
    connect(tabs, &QTabWidget::currentChanged, this, &SettingsDialog::cancelCapture);
    remotePage = new RemoteSettingsPage;
    // This record only seeds the page; accept() loads a fresh one to store into. The stage and
    // message records below are local to the constructor in the same way.
    RemoteSettings remote;
    remote.load();
    remotePage->load(remote);
    tabs->addTab(remotePage, QStringLiteral("Remote"));
    // The page is given the top-level window that holds the parent, or null when the dialog has no
    // parent.
    stagePage = new StageSettingsPage(parent ? parent->window() : nullptr);
    StageSettings stage;
    stage.load();
    stagePage->load(stage);
    tabs->addTab(stagePage, QStringLiteral("Stage"));
    messagesPage = new ReadyMessagesPage;
    ReadyMessages ready;
    ready.load();
    messagesPage->load(ready);
    tabs->addTab(messagesPage, QStringLiteral("Messages"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    // Goes straight to the base class, so the edits are dropped without touching the record or
    // anything stored.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *updateButton = new QPushButton(QStringLiteral("Check for Updates"));
    updateButton->setStyleSheet(QStringLiteral("color:#aaa; font-size:11px;"));
    connect(updateButton, &QPushButton::clicked, this, [] {
        // The updater owns itself: it deletes itself after its one answer.
        auto *updater = new Updater;
        // The updater has no parent and the dialog keeps no pointer to it, so closing the dialog
        // does not delete it during a check.
        updater->checkForUpdates(false);
    });

    // Installing the layout on the dialog makes it the parent of the widgets added below, which
    // were created without one.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    layout->addWidget(updateButton, 0, Qt::AlignLeft);
}

QWidget *SettingsDialog::buildClockTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);

    // Siblings on one page, so the two radios exclude each other.
    clock24Radio = new QRadioButton(QStringLiteral("24-hour  (14:30)"));
    clock24Radio->setChecked(settings->clock24hr);
    clock12Radio = new QRadioButton(QStringLiteral("12-hour  (2:30 PM)"));
    // Set to the opposite of the other radio so that one of them is checked from the start;
    // accept() reads only the 24-hour one.
    clock12Radio->setChecked(!settings->clock24hr);
    showSecondsBox = new QCheckBox(QStringLiteral("Show seconds on output"));
    showSecondsBox->setChecked(settings->clockShowSeconds);

    layout->addWidget(makeSectionLabel(QStringLiteral("Format")));
    layout->addWidget(clock24Radio);
    layout->addWidget(clock12Radio);
    layout->addWidget(makeDivider());
    layout->addWidget(makeSectionLabel(QStringLiteral("Seconds")));
    layout->addWidget(showSecondsBox);
    layout->addStretch();
    return page;
}

QWidget *SettingsDialog::buildColorsTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setSpacing(10);

    for (int i = 0; i < kColorCount; ++i) {
        auto *button = new QPushButton;
        // The name has to match the selector in kCompactButtonStyle, or the general button padding
        // would clip the label.
        button->setObjectName(QLatin1String(kSwatchName));
        button->setFixedSize(80, 26);
        styleColorButton(button, colors[i]);
        // The index is captured by value, but colors[i] is passed by reference, so the picked
        // colour lands in the working copy that accept() reads.
        connect(button, &QPushButton::clicked, this,
                [this, i, button] { pickColor(colors[i], button); });
        colorButtons[i] = button;
        form->addRow(QString::fromUtf8(kColorFields[i].label), button);
    }

    // Kept apart from the path: unticking the box leaves the chosen image in place, so it can be
    // turned on again without browsing.
    useImageBox = new QCheckBox(QStringLiteral("Use image instead of background colour"));
    useImageBox->setChecked(settings->bgImageEnabled);
    form->addRow(makeDivider());
    form->addRow(makeSectionLabel(QStringLiteral("Background Image")));
    form->addRow(useImageBox);

    imageNameLabel = new QLabel(imageName(imagePath));
    imageNameLabel->setTextFormat(Qt::PlainText); // a file's name, never markup
    imageNameLabel->setStyleSheet(QStringLiteral("color:#aaa;font-size:11px;"));
    imageNameLabel->setWordWrap(true);
    auto *browseButton = new QPushButton(QStringLiteral("Browse\u2026"));
    browseButton->setObjectName(QLatin1String(kNarrowName));
    browseButton->setFixedWidth(80);
    connect(browseButton, &QPushButton::clicked, this, &SettingsDialog::browseBgImage);
    auto *clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setObjectName(QLatin1String(kNarrowName));
    clearButton->setFixedWidth(60);
    connect(clearButton, &QPushButton::clicked, this, &SettingsDialog::clearBgImage);

    auto *imageRow = new QWidget;
    auto *rowLayout = new QHBoxLayout(imageRow);
    rowLayout->addWidget(imageNameLabel, 1);
    rowLayout->addWidget(browseButton);
    rowLayout->addWidget(clearButton);
    form->addRow(imageRow);
    return page;
}

QWidget *SettingsDialog::buildFontsTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setSpacing(10);

    timerFontSpin = makeSpin(30, 550, settings->timerFontSize, " px");
    clockFontSpin = makeSpin(20, 300, settings->clockFontSize, " px");
    messageFontSpin = makeSpin(12, 150, settings->messageFontSize, " px");
    form->addRow(QStringLiteral("Timer font size"), makeStepper(timerFontSpin));
    form->addRow(QStringLiteral("Clock font size"), makeStepper(clockFontSpin));
    form->addRow(QStringLiteral("Message font size"), makeStepper(messageFontSpin));
    return page;
}

QWidget *SettingsDialog::buildTimerTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(10);

    overtimeBox =
        new QCheckBox(QStringLiteral("Overtime \u2014 continue counting in red past zero"));
    overtimeBox->setChecked(settings->overtimeEnabled);
    blinkBox = new QCheckBox(QStringLiteral("Blink effect at zero"));
    blinkBox->setChecked(settings->blinkEnabled);
    layout->addWidget(makeSectionLabel(QStringLiteral("Behaviour")));
    layout->addWidget(overtimeBox);
    layout->addWidget(blinkBox);
    layout->addWidget(makeDivider());

    // Splits the stored seconds over two spin boxes, 330 becoming 5 min and 30 sec; accept() joins
    // them again.
    const int minutes = settings->defaultDuration / 60;
    durationMinSpin = makeSpin(0, 999, minutes, " min");
    durationSecSpin = makeSpin(0, 59, settings->defaultDuration - 60 * minutes, " sec");
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(makeStepper(durationMinSpin));
    durationRow->addWidget(makeStepper(durationSecSpin));
    durationRow->addStretch();
    layout->addWidget(makeSectionLabel(QStringLiteral("Default duration")));
    layout->addLayout(durationRow);
    layout->addWidget(makeDivider());

    warningSpin = makeSpin(1, 3600, settings->warningThreshold, " sec");
    layout->addWidget(makeSectionLabel(QStringLiteral("Warning threshold")));
    layout->addWidget(makeStepper(warningSpin));
    layout->addWidget(makeDivider());

    presetList = new QListWidget;
    presetList->setMaximumHeight(120);
    // Together with the move action below, dragging reorders the rows instead of copying them. The
    // row order matters because accept() writes the presets from top to bottom.
    presetList->setDragDropMode(QAbstractItemView::InternalMove);
    presetList->setDefaultDropAction(Qt::MoveAction);
    // The const view keeps the loop from detaching the shared list, which would copy it for no
    // use.
    for (const int seconds : std::as_const(settings->presets))
        appendPreset(presetList, seconds);
    layout->addWidget(makeSectionLabel(QStringLiteral("Presets")));
    layout->addWidget(presetList);

    // These two boxes only hold the input for Add; their starting 5 min is not stored by itself.
    presetMinSpin = makeSpin(0, 999, 5, " min");
    presetSecSpin = makeSpin(0, 59, 0, " sec");
    auto *addButton = new QPushButton(QStringLiteral("Add"));
    connect(addButton, &QPushButton::clicked, this, &SettingsDialog::addPreset);
    auto *removeButton = new QPushButton(QStringLiteral("Remove"));
    connect(removeButton, &QPushButton::clicked, this, &SettingsDialog::removePreset);
    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(makeStepper(presetMinSpin));
    presetRow->addWidget(makeStepper(presetSecSpin));
    presetRow->addWidget(addButton);
    presetRow->addWidget(removeButton);
    presetRow->addStretch();
    layout->addLayout(presetRow);
    layout->addStretch();
    return page;
}

// Paints the swatch in its colour and prints the hex value on it, in black or white depending on
// how bright the colour is.
void SettingsDialog::styleColorButton(QPushButton *btn, const QColor &color)
{
    // Weighted sum of the channels, scaled by 1000 to stay in integers, so it runs from 0 to
    // 255000. Pure red gives 76245 and gets white text; pure green gives 149685 and gets black.
    const int brightness = 299 * color.red() + 587 * color.green() + 114 * color.blue();
    const QString text =
        brightness >= 129000 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
    btn->setStyleSheet(
        QStringLiteral("background-color:%1;color:%2;border:1px solid #555;border-radius:3px;")
            .arg(color.name(), text));
    btn->setText(color.name().toUpper());
}

// `target` refers to an entry of the working colours, so a pick changes the dialog only, and the
// record follows on OK.
void SettingsDialog::pickColor(QColor &target, QPushButton *btn)
{
    const QColor picked = QColorDialog::getColor(target, this, QStringLiteral("Pick colour"));
    // A cancelled colour dialog returns an invalid colour; the old colour and swatch then stay.
    if (!picked.isValid())
        return;
    target = picked;
    styleColorButton(btn, picked);
}

void SettingsDialog::browseBgImage()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select background image"), imagePath,
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
    // Empty means the file dialog was cancelled, which must not wipe the image chosen earlier.
    if (path.isEmpty())
        return;
    imagePath = path;
    imageNameLabel->setText(imageName(imagePath));
    // Choosing a file also switches the image on, and clearBgImage() switches it off, so the box
    // follows the choice unless the user changes it afterwards.
    useImageBox->setChecked(true);
}

void SettingsDialog::clearBgImage()
{
    imagePath = QString();
    imageNameLabel->setText(imageName(imagePath));
    useImageBox->setChecked(false);
}

// Adds the entered length at the end of the list: 1 min and 30 sec become 90 seconds. A length
// already in the list is added again.
void SettingsDialog::addPreset()
{
    const int seconds = presetMinSpin->value() * 60 + presetSecSpin->value();
    // A zero length is ignored without a message.
    if (seconds == 0)
        return;
    appendPreset(presetList, seconds);
}

// Only a selected item: Tab into the list makes its first item current
// without selecting it.
void SettingsDialog::removePreset()
{
    const QList<QListWidgetItem *> selected = presetList->selectedItems();
    // Deleting an item also takes it out of the list widget. The loop runs over the separate list
    // of pointers, so the widget can shrink meanwhile; with nothing selected it does nothing.
    qDeleteAll(selected);
}

// Needs a non-null service, since the status is read from it at once.
void SettingsDialog::setRemoteService(RemoteService *service)
{
    auto show = [this, service] {
        remotePage->setStatus(service->httpStatus(), service->webViewUrl(), service->operatorUrl());
        remotePage->oscBox()->setStatus(service->oscStatus());
    };
    // The signal reports only later changes, so the present state has to be fetched once here.
    show();
    // With the dialog as context object, the connection ends when the dialog is destroyed and the
    // lambda cannot run on a dead page.
    connect(service, &RemoteService::statusChanged, this, show);
}

void SettingsDialog::accept()
{
    // Checked first: a Remote tab that cannot be stored keeps the dialog open
    // with nothing saved.
    RemoteSettings remote;
    remote.load();
    if (!remotePage->store(remote))
        return;

    // From here on nothing returns early: the whole record is filled before the first save.
    settings->clock24hr = clock24Radio->isChecked();
    settings->clockShowSeconds = showSecondsBox->isChecked();
    settings->bgImagePath = imagePath;
    settings->bgImageEnabled = useImageBox->isChecked();
    for (int i = 0; i < kColorCount; ++i)
        settings->*kColorFields[i].field = colors[i];
    settings->timerFontSize = timerFontSpin->value();
    settings->clockFontSize = clockFontSpin->value();
    settings->messageFontSize = messageFontSpin->value();
    settings->overtimeEnabled = overtimeBox->isChecked();
    settings->blinkEnabled = blinkBox->isChecked();
    // Reverses the split made in buildTimerTab(): 5 min and 30 sec give 330.
    settings->defaultDuration = durationMinSpin->value() * 60 + durationSecSpin->value();
    settings->warningThreshold = warningSpin->value();
    // The list is rebuilt from the rows; without clearing, each OK would append the presets to the
    // old ones.
    settings->presets.clear();
    for (int row = 0; row < presetList->count(); ++row)
        settings->presets.append(presetList->item(row)->data(Qt::UserRole).toInt());
    // Has to precede settings->save(), because it puts the five main shortcuts into the record.
    // Extra show keys, if there are any, are saved by the call itself.
    writeShortcuts();

    // Both groups live in one file: the show settings' save, written last,
    // reports for the file as it stands.
    remote.save();
    StageSettings stage;
    stage.load();
    stagePage->store(stage);
    stage.save();
    ReadyMessages ready;
    messagesPage->store(ready);
    ready.save();
    const AppSettings::SaveResult saved = settings->save();
    // A failed save does not keep the dialog open. The record in memory already holds the new
    // values, so settingsChanged() still follows.
    if (!saved.ok)
        emit saveFailed(saved);
    emit settingsChanged();
    // `remote` and `ready` are locals passed by reference; a receiver that needs them after its
    // slot returns must take a copy.
    emit remoteSettingsChanged(remote);
    emit readyMessagesChanged(ready);
    // Closing comes last, so directly connected receivers have already run when the dialog hides
    // and reports acceptance.
    QDialog::accept();
}
