/*
 * Builds the page for the output screen, quitting and the cue title, and moves its values between
 * a StageSettings and the widgets. load copies the settings in and refills the screen list; store
 * writes the widgets back into a StageSettings the caller supplies. Both rely on the item data
 * that fillScreens attaches to each entry, and on the copy load keeps in remembered. The
 * same-screen note is worked out again after a load and whenever the selection changes.
 */
#include "stagesettingspage.h"

#include "settingsdialog.h"
#include "settingsparts.h"
#include "stagescreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The list's entries: Automatic, each connected screen by name, and a
// remembered screen that is away.
constexpr int kAutomatic = 0;
// Stored as item data, where a connected screen's entry has its name. Automatic has no data and is
// recognised by its index.
const char kAwayRole[] = "away";

} // namespace

StageSettingsPage::StageSettingsPage(const QWidget *control, QWidget *parent)
    : QWidget(parent)
    , control(control)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(makeSectionLabel(QStringLiteral("Output")));

    screenBox = new QComboBox(this);
    screenBox->setObjectName(QStringLiteral("outputScreen"));
    auto *screenRow = new QHBoxLayout;
    screenRow->addWidget(new QLabel(QStringLiteral("Output screen"), this));
    screenRow->addWidget(screenBox, 1);
    layout->addLayout(screenRow);

    sameScreenNote = new QLabel(QLatin1String(kSameScreenText), this);
    sameScreenNote->setObjectName(QStringLiteral("sameScreenNote"));
    sameScreenNote->setStyleSheet(QStringLiteral("color:#ff8800;font-size:11px;"));
    sameScreenNote->setWordWrap(true);
    layout->addWidget(sameScreenNote);

    auto *help = new QLabel(
        QStringLiteral("Automatic puts the output on the first screen that is not the "
                       "control window's. A chosen screen that is not connected falls back "
                       "to Automatic until it returns. On the control window's screen the "
                       "output shows as a window beside it."),
        this);
    help->setStyleSheet(QStringLiteral("color:#666;font-size:11px;"));
    help->setWordWrap(true);
    layout->addWidget(help);

    layout->addWidget(makeDivider());
    layout->addWidget(makeSectionLabel(QStringLiteral("Quitting")));
    askBeforeQuitBox =
        new QCheckBox(QStringLiteral("Ask before quitting while the timer runs"), this);
    askBeforeQuitBox->setObjectName(QStringLiteral("askBeforeQuit"));
    layout->addWidget(askBeforeQuitBox);

    layout->addWidget(makeDivider());
    layout->addWidget(makeSectionLabel(QStringLiteral("Running order")));
    showCueTitleBox = new QCheckBox(QStringLiteral("Show the cue title"), this);
    showCueTitleBox->setObjectName(QStringLiteral("showCueTitle"));
    showCueTitleBox->setToolTip(
        QStringLiteral("The current cue's title above the time; its notes never show."));
    layout->addWidget(showCueTitleBox);
    layout->addStretch();

    connect(screenBox, &QComboBox::currentIndexChanged, this,
            &StageSettingsPage::showSameScreenNote);
    // Comes last because load writes to the combo box, both check boxes and the note, which must
    // all exist by then.
    load(StageSettings());
}

// Selects the entry that matches the settings. With two screens connected and a third remembered
// but away, the entries are 0 Automatic, 1 and 2 the screens, 3 the away one, and count() - 1
// selects 3.
void StageSettingsPage::fillScreens(const StageSettings &settings)
{
    // Clearing and refilling would otherwise run showSameScreenNote on a half-filled list; load
    // calls it once the list is complete.
    const QSignalBlocker quiet(screenBox);
    screenBox->clear();
    screenBox->addItem(QStringLiteral("Automatic"));
    const QScreen *chosen = StageScreens::chosen(settings);
    int current = kAutomatic;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        screenBox->addItem(StageScreens::label(screen), screen->name());
        if (screen == chosen)
            current = screenBox->count() - 1;
    }
    if (!settings.isAutomatic() && !chosen) {
        screenBox->addItem(QStringLiteral("%1 (not connected)").arg(settings.screenName),
                           QLatin1String(kAwayRole));
        current = screenBox->count() - 1;
    }
    screenBox->setCurrentIndex(current);
}

void StageSettingsPage::load(const StageSettings &settings)
{
    remembered = settings;
    fillScreens(settings);
    askBeforeQuitBox->setChecked(settings.askBeforeQuit);
    showCueTitleBox->setChecked(settings.showCueTitle);
    showSameScreenNote();
}

// Fields without a widget here keep the values the caller passed in.
void StageSettingsPage::store(StageSettings &settings) const
{
    settings.askBeforeQuit = askBeforeQuitBox->isChecked();
    settings.showCueTitle = showCueTitleBox->isChecked();
    const QString data = screenBox->currentData().toString();
    if (screenBox->currentIndex() == kAutomatic) {
        StageScreens::choose(settings, nullptr);
    } else if (data == QLatin1String(kAwayRole)) {
        // There is no QScreen to read an away screen from, so its identity comes from the loaded
        // settings and survives an OK made while it is unplugged.
        settings.screenName = remembered.screenName;
        settings.screenModel = remembered.screenModel;
        settings.screenSerial = remembered.screenSerial;
    } else {
        // The screens are asked for again, since one may have gone since the list was filled. If
        // no name matches, the screen fields in settings stay as they were.
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (const QScreen *screen : screens) {
            if (screen->name() == data)
                StageScreens::choose(settings, screen);
        }
    }
}

// Automatic never shows the note, nor does a page made without a control window. An away entry's
// data is no screen name, so it is compared like the others.
void StageSettingsPage::showSameScreenNote()
{
    const QString data = screenBox->currentData().toString();
    bool same = false;
    if (control && screenBox->currentIndex() != kAutomatic) {
        const QScreen *own = StageScreens::holdingMost(control->frameGeometry());
        // The window's own screen() stands in when no screen is found for its frame.
        if (!own)
            own = control->screen();
        same = own && own->name() == data;
    }
    sameScreenNote->setVisible(same);
}
