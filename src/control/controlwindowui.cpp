// Building the control window's widget tree and its wiring.

#include "controlwindow.h"

#include "aboutdialog.h"
#include "appsettings.h"
#include "outputpreview.h"
#include "outputwindow.h"
#include "pngicon.h"
#include "soundcue.h"
#include "steadylabel.h"
#include "stepper.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The logo made at the header's size and twice that (tools/make-icons.sh):
// decoding the 646 px logo for a 28 px icon cost more than the rest of the
// header.
const char kHeaderLogoResource[] = ":/assets/tessarin-header-%1.png";
// The icon's side in the header. buildTitleRow() asks for the pictures at 28 and 56 px, the larger
// one for screens with a scale of 2.
constexpr int kHeaderLogoSize = 28;

// The rules match by object name, so they take effect only while buildTitleRow() names the button
// appTitle. The same holds for the gear's sheet and settingsBtn.
const char kTitleStyle[] =
    "QPushButton#appTitle { background:none; border:none; color:#e8e8e8;  font-size:18px; "
    "font-weight:bold; letter-spacing:2px; padding:0; text-align:left; }"
    "QPushButton#appTitle:hover { color:#4ade80; }";

// The second rule reaches the scroll area's viewport and then the panel inside it. Zero height for
// the two line parts removes the arrow buttons of the bar.
const char kScrollAreaStyle[] =
    "QScrollArea { background-color: #1c1c1c; border: none; }"
    "QScrollArea > QWidget > QWidget { background-color: #1c1c1c; }"
    "QScrollBar:vertical { background: #1c1c1c; width: 6px; border: none; }"
    "QScrollBar::handle:vertical { background: #444; border-radius: 3px; min-height: 20px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }";

// Without the zero padding and minimum, the application sheet would ask for 28 + 12 + 2 = 42 px,
// more than the 32 px that buildPanel() fixes for this button and for Add to Preset.
const char kSetButtonStyle[] =
    "QPushButton { padding:0; min-height:0; font-size:13px; border:2px solid #2a9c4a; }";
const char kAddPresetStyle[] = "QPushButton { padding:0; min-height:0; font-size:13px; }";

// The panel's own background, for the panel alone: its children take their
// look (button fills, fields) from the application sheet.
const char kPanelStyle[] = "QWidget#controlPanel { background-color: #1c1c1c; }";

// The application sheet's button minimum (28 px plus 6 px padding above and
// below and a 1 px border) would outgrow these buttons' fixed heights. Each
// sheet sets the minimum to the fixed height less padding and border.
const char kGearStyle[] = "QPushButton#settingsBtn { padding:0; min-width:34px; min-height:34px; }";
// For a fixed height of 30 px: 30 less 12 px padding and 2 px border leaves 16.
const char kAdjustStyle[] = "QPushButton { min-height:16px; }";
// For a fixed height of 38 px: 38 less 14 leaves 24. A new height in buildOutputRow() needs a new
// number here.
const char kOutputRowStyle[] = "QPushButton { min-height:24px; }";

// More presets than the strip is wide: a thin bar under them, in the look of
// the panel's own scroll bar, and the strip grows by its height.
const char kStripBarStyle[] =
    "QScrollBar:horizontal { background: #1c1c1c; height: 6px; border: none; }"
    "QScrollBar::handle:horizontal { background: #444; border-radius: 3px; min-width: 20px; }"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }";
// The strip's height while all presets fit and no bar shows.
constexpr int kStripHeight = 38;
// Must equal the height in kStripBarStyle: the strip grows by this much, to 44 px, and a thicker
// bar would cover part of the presets.
constexpr int kStripBarHeight = 6;

// The narrow fixed-width buttons would clip their labels behind the
// application's 14 px side padding.
const char kNarrowButtonStyle[] = "QPushButton { padding-left:4px; padding-right:4px; }";

QFrame *makeSeparator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The name is optional, but a sheet with a # selector finds its button only by it.
QPushButton *makeButton(const QString &text, const char *objectName = nullptr)
{
    auto *button = new QPushButton(text);
    if (objectName)
        button->setObjectName(QLatin1String(objectName));
    return button;
}

// On a 60 px button the 4 px at each side leave 52 px for border and label; 14 px at each side
// would leave 32.
QPushButton *makeNarrowButton(const QString &text, int width)
{
    QPushButton *button = makeButton(text);
    button->setFixedWidth(width);
    button->setStyleSheet(QLatin1String(kNarrowButtonStyle));
    return button;
}

// No button group is set up here, so a click by itself flips this one button and leaves its
// neighbours as they are.
QPushButton *makeCheckable(const QString &text, bool checked)
{
    QPushButton *button = makeButton(text);
    button->setCheckable(true);
    button->setChecked(checked);
    return button;
}

// The row has no parent yet, and neither may its widgets. Once the caller adds it to a layout that
// sits on a widget, that widget becomes their parent and owns them.
QHBoxLayout *makeRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    return row;
}

// The range must come before the value: a new spin box stops at 99, so 120 minutes set first would
// be cut to 99. A value outside the range is moved to its nearer end.
QSpinBox *makeSpin(int max, const QString &suffix, int value)
{
    auto *spin = new QSpinBox;
    spin->setRange(0, max);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

// Every preset stays reachable with the mouse: the horizontal bar shows when
// the presets overflow the strip, and the strip grows to keep its items whole.
void fitStripToScrollBar(QListWidget *strip)
{
    strip->setFixedHeight(kStripHeight);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QScrollBar *bar = strip->horizontalScrollBar();
    bar->setStyleSheet(QLatin1String(kStripBarStyle));
    // The bar's maximum is above 0 just when the presets do not fit. The strip then goes from 38
    // to 44 px, and back to 38 once they fit again.
    QObject::connect(bar, &QScrollBar::rangeChanged, strip, [strip](int, int max) {
        strip->setFixedHeight(kStripHeight + (max > 0 ? kStripBarHeight : 0));
    });
}

// Only the last part of the path is shown: /sounds/gong.wav gives gong.wav. An empty path gives
// the placeholder text.
QString soundFileName(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("No file selected") : QFileInfo(path).fileName();
}

} // namespace

// Each widget is made in its final place: a styled tree moved under a new
// parent is styled again, widget by widget, under the application sheet.
void ControlWindow::buildUi()
{
    auto *central = new QWidget;
    setCentralWidget(central);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(5);

    column->addLayout(buildTitleRow());
    column->addWidget(makeSeparator());

    ui.timerPreview = new SteadyLabel(QStringLiteral("05:00"));
    ui.timerPreview->setObjectName(QStringLiteral("timerPreview"));
    ui.timerPreview->setAlignment(Qt::AlignCenter);
    ui.timerPreview->setFixedHeight(80);
    // A click on the time takes the focus out of any field, as leaveFields()
    // does: the next show key reaches the timer.
    ui.timerPreview->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(ui.timerPreview);

    auto *scroll = new QScrollArea;
    // The only item with a stretch factor, so spare height goes to the panel. The title, the time
    // and the output row stay in view while the panel scrolls.
    column->addWidget(scroll, 1);
    // The panel follows the width of the view. With the horizontal bar switched off, whatever is
    // wider than the view could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QLatin1String(kScrollAreaStyle));
    auto *panel = new QWidget;
    scroll->setWidget(panel);
    buildPanel(panel);

    column->addWidget(makeSeparator());
    column->addLayout(buildOutputRow());

    // statusBar() makes a bar if the window has none, so it is hidden in the same step.
    statusBar()->hide();
    // Comes last: it connects the widgets through their pointers in ui, and each of them must have
    // been made by then.
    connectPanel();
}

// The layout is returned without a parent. buildUi() adds it to the column, which takes it over
// and gives its widgets their parent.
QLayout *ControlWindow::buildTitleRow()
{
    ui.titleBtn = makeButton(QStringLiteral("  TESSARIN"), "appTitle");
    ui.titleBtn->setIcon(PngIcon::fromFiles(QString::fromLatin1(kHeaderLogoResource),
                                            {kHeaderLogoSize, 2 * kHeaderLogoSize}));
    ui.titleBtn->setIconSize(QSize(kHeaderLogoSize, kHeaderLogoSize));
    ui.titleBtn->setStyleSheet(QLatin1String(kTitleStyle));

    ui.settingsBtn = makeButton(QStringLiteral("\u2699"), "settingsBtn");
    // Matches kGearStyle: 34 px minimum plus a 1 px border at each side makes 36.
    ui.settingsBtn->setFixedSize(36, 36);
    ui.settingsBtn->setStyleSheet(QLatin1String(kGearStyle));
    ui.settingsBtn->setToolTip(QStringLiteral("Settings"));

    auto *row = new QHBoxLayout;
    row->addWidget(ui.titleBtn);
    row->addStretch();
    row->addWidget(ui.settingsBtn);
    return row;
}

// Builds the rows from top to bottom. The settings must be loaded before this runs, as the default
// duration, the presets and the sound choice are read here.
void ControlWindow::buildPanel(QWidget *panel)
{
    panel->setObjectName(QStringLiteral("controlPanel"));
    panel->setStyleSheet(QLatin1String(kPanelStyle));
    auto *col = new QVBoxLayout(panel);
    // The 4 px on the right keep the rows clear of the vertical scroll bar.
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(5);

    // The starting ticks are set before connectPanel() runs, so they set off none of its handlers.
    ui.countdownBtn = makeCheckable(QStringLiteral("\u25BC  Countdown"), true);
    ui.countUpBtn = makeCheckable(QStringLiteral("\u25B2  Count Up"), false);
    col->addLayout(makeRow({ui.countdownBtn, ui.countUpBtn}));
    col->addWidget(makeSeparator());

    ui.startBtn = makeButton(QStringLiteral("\u25B6  START"), "startBtn");
    ui.pauseBtn = makeButton(QStringLiteral("\u23F8  PAUSE"), "pauseBtn");
    ui.resetBtn = makeButton(QStringLiteral("\u21BA  RESET"), "resetBtn");
    col->addLayout(makeRow({ui.startBtn, ui.pauseBtn, ui.resetBtn}));

    ui.plusMinuteBtn = makeButton(QStringLiteral("+1 min"));
    ui.minusMinuteBtn = makeButton(QStringLiteral("\u22121 min"));
    for (QPushButton *button : {ui.plusMinuteBtn, ui.minusMinuteBtn}) {
        button->setFixedHeight(30);
        button->setStyleSheet(QLatin1String(kAdjustStyle));
    }
    col->addLayout(makeRow({ui.plusMinuteBtn, ui.minusMinuteBtn}));

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Set Time")));
    // Whole minutes first, the rest as seconds: 330 gives 5 min and 330 - 300 = 30 sec. From 1000
    // minutes on, the minutes field stops at 999.
    const int minutes = settings->defaultDuration / 60;
    ui.minutesSpin = makeSpin(999, QStringLiteral(" min"), minutes);
    ui.secondsSpin = makeSpin(59, QStringLiteral(" sec"), settings->defaultDuration - 60 * minutes);
    ui.setBtn = makeButton(QStringLiteral("Set"));
    ui.setBtn->setFixedSize(60, 32);
    ui.setBtn->setStyleSheet(QLatin1String(kSetButtonStyle));
    ui.addPresetBtn = makeButton(QStringLiteral("Add to Preset"));
    ui.addPresetBtn->setFixedSize(100, 32);
    ui.addPresetBtn->setStyleSheet(QLatin1String(kAddPresetStyle));
    QHBoxLayout *setRow = makeRow({makeStepper(ui.minutesSpin, panel),
                                   makeStepper(ui.secondsSpin, panel), ui.setBtn, ui.addPresetBtn});
    setRow->addStretch();
    col->addLayout(setRow);

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Presets  \u2014  drag to reorder")));
    ui.presetList = new QListWidget;
    ui.presetList->setObjectName(QStringLiteral("presetList"));
    ui.presetList->setFlow(QListView::LeftToRight);
    // One line of presets: those that do not fit are reached by the bar below and do not start a
    // second row.
    ui.presetList->setWrapping(false);
    ui.presetList->setDragDropMode(QAbstractItemView::InternalMove);
    ui.presetList->setDefaultDropAction(Qt::MoveAction);
    ui.presetList->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.presetList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.presetList->setSpacing(3);
    // Done before the list is filled, so the first presets that overflow the strip already change
    // its height.
    fitStripToScrollBar(ui.presetList);
    fillPresetList();
    col->addWidget(ui.presetList);

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Output View")));
    ui.viewTimerBtn = makeCheckable(QStringLiteral("\u23F1  Timer"), false);
    ui.viewClockBtn = makeCheckable(QStringLiteral("\U0001F550  Clock"), false);
    ui.viewBothBtn = makeCheckable(QStringLiteral("\u229E  Both"), true);
    col->addLayout(makeRow({ui.viewTimerBtn, ui.viewClockBtn, ui.viewBothBtn}));

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Message Overlay")));
    ui.messageEdit = new QLineEdit;
    ui.messageEdit->setPlaceholderText(
        QStringLiteral("Enter message to push to output screen\u2026"));
    ui.pushBtn = makeNarrowButton(QStringLiteral("Push"), 60);
    ui.clearBtn = makeNarrowButton(QStringLiteral("Clear"), 60);
    ui.messageListBtn = new QToolButton;
    ui.messageListBtn->setObjectName(QStringLiteral("messageListBtn"));
    ui.messageListBtn->setText(QStringLiteral("\u2261"));
    ui.messageListBtn->setFixedSize(28, 28);
    // A hidden widget takes no room in its row, so the message field fills the gap until the
    // button is shown.
    ui.messageListBtn->hide();
    col->addLayout(makeRow({ui.messageEdit, ui.messageListBtn, ui.pushBtn, ui.clearBtn}));

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Audio Cue at 00:00")));
    ui.soundCheck = new QCheckBox(QStringLiteral("Enable sound cue"));
    // Set before the connection to the sound cue exists, so the starting value is not passed on
    // from here.
    ui.soundCheck->setChecked(settings->soundEnabled);
    col->addWidget(ui.soundCheck);
    ui.soundFileLabel = new QLabel(soundFileName(settings->soundFilePath));
    ui.soundFileLabel->setTextFormat(Qt::PlainText); // a file's name, never markup
    ui.soundFileLabel->setStyleSheet(QStringLiteral("color:#aaa; font-size:11px;"));
    ui.soundFileLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui.browseBtn = makeNarrowButton(QStringLiteral("Browse\u2026"), 80);
    ui.testBtn = makeNarrowButton(QStringLiteral("Test"), 50);
    col->addLayout(makeRow({ui.soundFileLabel, ui.browseBtn, ui.testBtn}));

    // Takes up spare height below the last row; without it the rows would spread apart in a tall
    // window.
    col->addStretch();
}

QLayout *ControlWindow::buildOutputRow()
{
    ui.outputToggleBtn =
        makeButton(QStringLiteral("\u25B6  Show Output Window"), "outputToggleBtn");
    ui.outputToggleBtn->setFixedHeight(38);
    ui.outputToggleBtn->setStyleSheet(QLatin1String(kOutputRowStyle));
    ui.previewBtn = makeButton(QStringLiteral("Preview"));
    ui.previewBtn->setFixedSize(100, 38);
    ui.previewBtn->setStyleSheet(QLatin1String(kOutputRowStyle));
    return makeRow({ui.outputToggleBtn, ui.previewBtn});
}

void ControlWindow::fillPresetList()
{
    // The list is emptied first, so filling it again does not double the presets. clear() also
    // deletes the old items, and pointers to them must not be kept.
    ui.presetList->clear();
    // as_const keeps the loop from detaching the shared list, which could copy it just to read it.
    for (int seconds : std::as_const(settings->presets))
        appendPresetItem(seconds);
}

void ControlWindow::appendPresetItem(int seconds)
{
    auto *item = new QListWidgetItem(presetItemText(seconds));
    // The text is for reading only; the seconds travel with the item, also when it is dragged, and
    // a click hands them to onPreset(). addItem() gives the item to the list, which deletes it.
    item->setData(Qt::UserRole, seconds);
    item->setTextAlignment(Qt::AlignCenter);
    ui.presetList->addItem(item);
}

// To be called once: a second call would connect the signals again, and one click on +1 min would
// add two minutes.
void ControlWindow::connectPanel()
{
    connect(ui.titleBtn, &QPushButton::clicked, this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });
    connect(ui.settingsBtn, &QPushButton::clicked, this, &ControlWindow::openSettings);
    connect(ui.countdownBtn, &QPushButton::clicked, this, [this] { setCountDirection(false); });
    connect(ui.countUpBtn, &QPushButton::clicked, this, [this] { setCountDirection(true); });
    connect(ui.startBtn, &QPushButton::clicked, live, &LiveShow::start);
    connect(ui.pauseBtn, &QPushButton::clicked, live, &LiveShow::pause);
    connect(ui.resetBtn, &QPushButton::clicked, live, &LiveShow::reset);
    // live is the context object, so the connection ends when it is destroyed and the lambda is
    // not run after that.
    connect(ui.plusMinuteBtn, &QPushButton::clicked, live, [this] { live->addSeconds(60); });
    connect(ui.minusMinuteBtn, &QPushButton::clicked, live, [this] { live->addSeconds(-60); });
    connect(ui.setBtn, &QPushButton::clicked, this, &ControlWindow::onSetTime);
    // Slots run in the order they were connected, so the time is set before the focus leaves the
    // fields. The message buttons and Return keep the same order.
    connect(ui.setBtn, &QPushButton::clicked, this, &ControlWindow::leaveFields);
    connect(ui.addPresetBtn, &QPushButton::clicked, this, &ControlWindow::addToPreset);
    // A click, or Return on the current preset (the keyboard's way there).
    for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated}) {
        connect(ui.presetList, signal, this, [this](QListWidgetItem *item) {
            onPreset(item->data(Qt::UserRole).toInt());
            leaveFields();
        });
    }
    // A drag inside the strip is reported as moved rows. Filling the list inserts rows instead, so
    // fillPresetList() does not save the order.
    connect(ui.presetList->model(), &QAbstractItemModel::rowsMoved, this,
            &ControlWindow::savePresetOrder);
    connect(ui.viewTimerBtn, &QPushButton::clicked, this,
            [this] { onViewChanged(LiveShow::Timer); });
    connect(ui.viewClockBtn, &QPushButton::clicked, this,
            [this] { onViewChanged(LiveShow::Clock); });
    connect(ui.viewBothBtn, &QPushButton::clicked, this, [this] { onViewChanged(LiveShow::Both); });
    connect(ui.pushBtn, &QPushButton::clicked, this, &ControlWindow::onPushMessage);
    connect(ui.messageEdit, &QLineEdit::returnPressed, this, &ControlWindow::onPushMessage);
    connect(ui.clearBtn, &QPushButton::clicked, this, &ControlWindow::onClearMessage);
    // Done with a field: the next show key goes to the timer, not the text.
    connect(ui.pushBtn, &QPushButton::clicked, this, &ControlWindow::leaveFields);
    connect(ui.clearBtn, &QPushButton::clicked, this, &ControlWindow::leaveFields);
    connect(ui.messageEdit, &QLineEdit::returnPressed, this, &ControlWindow::leaveFields);
    for (QSpinBox *spin : {ui.minutesSpin, ui.secondsSpin}) {
        // A spin box passes Return on through its inner line edit's signal,
        // after it took the typed value: Return sets the time as Set does.
        if (auto *edit = spin->findChild<QLineEdit *>()) {
            connect(edit, &QLineEdit::returnPressed, this, &ControlWindow::onSetTime);
            connect(edit, &QLineEdit::returnPressed, this, &ControlWindow::leaveFields);
        }
    }
    // toggled() also reports a change made by code, so the sound cue follows the box however its
    // tick is changed.
    connect(ui.soundCheck, &QCheckBox::toggled, soundCue, &SoundCue::setEnabled);
    connect(ui.browseBtn, &QPushButton::clicked, this, &ControlWindow::browseSoundFile);
    connect(ui.testBtn, &QPushButton::clicked, soundCue, &SoundCue::test);
    connect(ui.outputToggleBtn, &QPushButton::clicked, this, &ControlWindow::toggleOutput);
    connect(ui.previewBtn, &QPushButton::clicked, preview, &OutputPreview::toggle);
}
