// The Shortcuts tab of SettingsDialog: five rows, then one per extra show
// key, whose "Set Key" button grabs the keyboard and takes the next key
// combination as the row's shortcut.

#include "settingsdialog.h"

#include "appsettings.h"
#include "settingsparts.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct ShortcutRow
{
    const char *action;
    const char *defaultKey;
    QString AppSettings::*field;
};

const std::array<ShortcutRow, SettingsDialog::kShortcutCount> kRows{{
    {"Start / Pause", "Space", &AppSettings::shortcutStartPause},
    {"Reset", "R", &AppSettings::shortcutReset},
    {"+1 Minute", "Up", &AppSettings::shortcutPlusMin},
    {"-1 Minute", "Down", &AppSettings::shortcutMinusMin},
    {"Toggle Output", "O", &AppSettings::shortcutToggleOutput},
}};

const char kIdleStyle[] = "background:#2b2b2b;color:#e8e8e8;border:1px solid #444;"
                          "border-radius:4px;padding:4px 10px;font-family:monospace;";
const char kCapturingStyle[] = "background:#5c4a00;color:#ffa500;border:1px solid #ffa500;"
                               "border-radius:4px;padding:4px 10px;font-family:monospace;";

const char kHelpText[] =
    "Click \u201cSet Key\u201d, then press any key or combination (e.g. Ctrl+1) "
    "on your keyboard or Stream Deck.\n"
    "Press Escape to cancel.";

QKeySequence parseKey(const QString &text)
{
    return QKeySequence::fromString(text, QKeySequence::NativeText);
}

// A row whose key another row also has: neither shortcut fires on it.
const char kClashStyle[] = "color:#ff2200;";
const char kClashNoteStyle[] = "color:#ff2200;font-size:11px;";

// Keys that only start a combination or switch a keyboard mode, and presses
// that carry no key at all.
bool completesCombination(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
    case 0:
        return false;
    default:
        return true;
    }
}

} // namespace

QString SettingsDialog::rowName(int row) const
{
    if (row < kShortcutCount)
        return QString::fromUtf8(kRows[std::size_t(row)].action);
    return extraKeyRows.at(row - kShortcutCount).label;
}

// The extra show keys have none until the operator gives them one.
QString SettingsDialog::rowDefault(int row) const
{
    if (row < kShortcutCount)
        return QString::fromLatin1(kRows[std::size_t(row)].defaultKey);
    return QString();
}

void SettingsDialog::addShortcutRow(QGridLayout *grid, int row, int gridRow)
{
    keyLabels[row] = new QLabel;
    keyLabels[row]->setMinimumWidth(120);
    setKeyButtons[row] = new QPushButton;
    setKeyButtons[row]->setFixedWidth(80);
    connect(setKeyButtons[row], &QPushButton::clicked, this, [this, row] { startCapture(row); });
    auto *clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setObjectName(QLatin1String(kNarrowName));
    clearButton->setFixedWidth(55);
    connect(clearButton, &QPushButton::clicked, this, [this, row] { clearShortcut(row); });
    showKeyIdle(row);

    actionLabels[row] = new QLabel(rowName(row));
    clashNotes[row] = new QLabel;
    clashNotes[row]->setStyleSheet(QLatin1String(kClashNoteStyle));

    grid->addWidget(actionLabels[row], gridRow, 0);
    grid->addWidget(keyLabels[row], gridRow, 1);
    grid->addWidget(setKeyButtons[row], gridRow, 2);
    grid->addWidget(clearButton, gridRow, 3);
    grid->addWidget(clashNotes[row], gridRow, 4);
}

QWidget *SettingsDialog::buildShortcutsTab()
{
    const std::size_t rows = std::size_t(kShortcutCount + extraKeyRows.size());
    actionLabels.assign(rows, nullptr);
    clashNotes.assign(rows, nullptr);
    keyLabels.assign(rows, nullptr);
    setKeyButtons.assign(rows, nullptr);
    keySequences.assign(rows, QKeySequence());
    ShowKeyBindings extra;
    extra.load(extraKeyRows);
    for (int row = 0; row < kShortcutCount; ++row)
        keySequences[row] = parseKey(settings->*kRows[std::size_t(row)].field);
    for (int i = 0; i < extraKeyRows.size(); ++i)
        keySequences[std::size_t(kShortcutCount + i)] = parseKey(extra.key(extraKeyRows.at(i).id));

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->addWidget(makeSectionLabel(QStringLiteral("Timer Controls")));

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < kShortcutCount; ++row)
        addShortcutRow(grid, row, row);
    layout->addLayout(grid);

    if (!extraKeyRows.isEmpty()) {
        // Below the five, in a list of their own that scrolls: the dialog
        // keeps its height however many actions there are.
        layout->addWidget(makeSectionLabel(QStringLiteral("More Show Keys")));
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("extraKeyList"));
        auto *extraGrid = new QGridLayout(list);
        extraGrid->setContentsMargins(0, 0, 8, 0);
        extraGrid->setSpacing(8);
        extraGrid->setColumnStretch(1, 1);
        for (int i = 0; i < extraKeyRows.size(); ++i)
            addShortcutRow(extraGrid, kShortcutCount + i, i);
        auto *scroll = new QScrollArea;
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMinimumHeight(100);
        layout->addWidget(scroll, 1);
    }
    showClashes();
    layout->addWidget(makeDivider());

    auto *help = new QLabel(QString::fromUtf8(kHelpText));
    help->setStyleSheet(QStringLiteral("color:#666;font-size:11px;"));
    help->setWordWrap(true);
    layout->addWidget(help);

    auto *resetButton = new QPushButton(QStringLiteral("Reset All to Defaults"));
    resetButton->setObjectName(QLatin1String(kNarrowName));
    resetButton->setFixedWidth(150);
    connect(resetButton, &QPushButton::clicked, this, [this] { resetShortcuts(); });
    layout->addWidget(resetButton);
    if (extraKeyRows.isEmpty())
        layout->addStretch();
    return page;
}

SettingsDialog::~SettingsDialog()
{
    if (capturingRow >= 0)
        endCapture();
}

void SettingsDialog::showKeyIdle(int row)
{
    const QKeySequence &sequence = keySequences[row];
    keyLabels[row]->setText(sequence.isEmpty() ? QStringLiteral("(none)")
                                               : sequence.toString(QKeySequence::NativeText));
    keyLabels[row]->setStyleSheet(QLatin1String(kIdleStyle));
    setKeyButtons[row]->setText(QStringLiteral("Set Key"));
}

void SettingsDialog::showKeyCapturing(int row)
{
    keyLabels[row]->setText(QStringLiteral("Press any key..."));
    keyLabels[row]->setStyleSheet(QLatin1String(kCapturingStyle));
    setKeyButtons[row]->setText(QStringLiteral("Cancel"));
}

// The same key on two rows is accepted on OK, but the operator sees it
// while editing: Qt runs neither shortcut on an ambiguous key.
void SettingsDialog::showClashes()
{
    for (int row = 0; row < shortcutRows(); ++row) {
        QStringList others;
        for (int other = 0; other < shortcutRows(); ++other) {
            if (other != row && !keySequences[row].isEmpty() &&
                keySequences[other] == keySequences[row])
                others << rowName(other);
        }
        const bool clash = !others.isEmpty();
        actionLabels[row]->setStyleSheet(clash ? QLatin1String(kClashStyle) : QLatin1String());
        clashNotes[row]->setText(clash ? QStringLiteral("also used by %1").arg(others.join(", "))
                                       : QString());
    }
}

void SettingsDialog::endCapture()
{
    capturingRow = -1;
    releaseKeyboard();
    qApp->removeEventFilter(this);
}

// Leaves the capturing row with its old key.
void SettingsDialog::cancelCapture()
{
    if (capturingRow < 0)
        return;
    showKeyIdle(capturingRow);
    endCapture();
}

void SettingsDialog::startCapture(int row)
{
    if (capturingRow == row) {
        endCapture();
        showKeyIdle(row);
        return;
    }
    const bool grabbed = capturingRow >= 0;
    if (grabbed)
        showKeyIdle(capturingRow);
    capturingRow = row;
    showKeyCapturing(row);
    if (!grabbed) {
        grabKeyboard();
        // Watches for pickers and message boxes, which must get the keys.
        qApp->installEventFilter(this);
    }
}

void SettingsDialog::clearShortcut(int row)
{
    if (capturingRow == row)
        endCapture();
    keySequences[row] = QKeySequence();
    showKeyIdle(row);
    showClashes();
}

void SettingsDialog::resetShortcuts()
{
    for (int row = 0; row < shortcutRows(); ++row) {
        keySequences[row] = parseKey(rowDefault(row));
        showKeyIdle(row);
    }
    if (capturingRow >= 0)
        endCapture();
    showClashes();
}

void SettingsDialog::writeShortcuts()
{
    for (int row = 0; row < kShortcutCount; ++row)
        settings->*kRows[std::size_t(row)].field =
            keySequences[row].toString(QKeySequence::PortableText);
    if (extraKeyRows.isEmpty())
        return;
    ShowKeyBindings extra;
    for (int i = 0; i < extraKeyRows.size(); ++i)
        extra.setKey(extraKeyRows.at(i).id, keySequences[std::size_t(kShortcutCount + i)].toString(
                                                QKeySequence::PortableText));
    extra.save();
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    if (capturingRow < 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    const int row = capturingRow;
    const int key = event->key();
    if (!completesCombination(key))
        return;

    endCapture();
    if (key != Qt::Key_Escape)
        keySequences[row] = QKeySequence(QKeyCombination(event->modifiers(), Qt::Key(key)));
    showKeyIdle(row);
    showClashes();
}

// While a row captures: any other window that opens (a picker, a message
// box, also one that arrives by itself) ends the capture before it shows,
// so the keys typed into it are its own. Tool tips come and go freely.
bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() && widget->windowType() != Qt::ToolTip)
            cancelCapture();
    }
    return QDialog::eventFilter(watched, event);
}

// What a capture does with the dialog's events; true when it used one up.
bool SettingsDialog::handleCaptureEvent(QEvent *event)
{
    if (capturingRow >= 0) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The grab alone does not stop shortcuts: an application-wide one
            // on the same key would fire and eat the press. Claiming the
            // override turns it into a key press for keyPressEvent.
            event->accept();
            return true;
        case QEvent::KeyPress:
            // Straight to the capture, or QWidget::event would spend Tab and
            // Backtab on moving the focus.
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // A hidden or inactive dialog must not keep the keyboard; the row
            // keeps its old key, as when the capture is cancelled.
            cancelCapture();
            break;
        default:
            break;
        }
    }
    return false;
}

// The dialog's own minimum width keeps its layout from widening it, so
// content that grows after opening (a clash note)
// would be cut off: the dialog grows to the layout's minimum instead. Qt
// has activated the layout by the time the request arrives here.
bool SettingsDialog::event(QEvent *event)
{
    const bool handled = handleCaptureEvent(event) || QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && layout() &&
        width() < layout()->minimumSize().width())
        resize(layout()->minimumSize().width(), height());
    return handled;
}
