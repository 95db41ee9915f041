// Building the control window's widget tree and its wiring.

#include "controlwindow.h"

#include "aboutdialog.h"
#include "appsettings.h"
#include "outputwindow.h"
#include "pngicon.h"
#include "steadylabel.h"
#include "stepper.h"
#include "timerengine.h"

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
constexpr int kHeaderLogoSize = 28;

const char kTitleStyle[] =
    "QPushButton#appTitle { background:none; border:none; color:#e8e8e8;  font-size:18px; "
    "font-weight:bold; letter-spacing:2px; padding:0; text-align:left; }"
    "QPushButton#appTitle:hover { color:#4ade80; }";

const char kScrollAreaStyle[] =
    "QScrollArea { background-color: #1c1c1c; border: none; }"
    "QScrollArea > QWidget > QWidget { background-color: #1c1c1c; }"
    "QScrollBar:vertical { background: #1c1c1c; width: 6px; border: none; }"
    "QScrollBar::handle:vertical { background: #444; border-radius: 3px; min-height: 20px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }";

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
const char kAdjustStyle[] = "QPushButton { min-height:16px; }";
const char kOutputRowStyle[] = "QPushButton { min-height:24px; }";

// More presets than the strip is wide: a thin bar under them, in the look of
// the panel's own scroll bar, and the strip grows by its height.
const char kStripBarStyle[] =
    "QScrollBar:horizontal { background: #1c1c1c; height: 6px; border: none; }"
    "QScrollBar::handle:horizontal { background: #444; border-radius: 3px; min-width: 20px; }"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }";
constexpr int kStripHeight = 38;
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

QPushButton *makeButton(const QString &text, const char *objectName = nullptr)
{
    auto *button = new QPushButton(text);
    if (objectName)
        button->setObjectName(QLatin1String(objectName));
    return button;
}

QPushButton *makeNarrowButton(const QString &text, int width)
{
    QPushButton *button = makeButton(text);
    button->setFixedWidth(width);
    button->setStyleSheet(QLatin1String(kNarrowButtonStyle));
    return button;
}

QPushButton *makeCheckable(const QString &text, bool checked)
{
    QPushButton *button = makeButton(text);
    button->setCheckable(true);
    button->setChecked(checked);
    return button;
}

QHBoxLayout *makeRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    return row;
}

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
    QObject::connect(bar, &QScrollBar::rangeChanged, strip, [strip](int, int max) {
        strip->setFixedHeight(kStripHeight + (max > 0 ? kStripBarHeight : 0));
    });
}

QString soundFileName(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("No file selected") : QFileInfo(path).fileName();
}

} // namespace

QLabel *makeSectionHeader(const QString &title)
{
    auto *label = new QLabel(title.toUpper());
    label->setObjectName(QStringLiteral("sectionHeader"));
    return label;
}

QString presetItemText(int seconds)
{
    const int m = seconds / 60;
    const int s = seconds - 60 * m;
    if (s > 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 min").arg(m);
}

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

    timerPreview = new SteadyLabel(QStringLiteral("05:00"));
    timerPreview->setObjectName(QStringLiteral("timerPreview"));
    timerPreview->setAlignment(Qt::AlignCenter);
    timerPreview->setFixedHeight(80);
    column->addWidget(timerPreview);

    auto *scroll = new QScrollArea;
    column->addWidget(scroll, 1);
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

    statusBar()->hide();
    connectPanel();
}

QLayout *ControlWindow::buildTitleRow()
{
    titleBtn = makeButton(QStringLiteral("  TESSARIN"), "appTitle");
    titleBtn->setIcon(PngIcon::fromFiles(QString::fromLatin1(kHeaderLogoResource),
                                         {kHeaderLogoSize, 2 * kHeaderLogoSize}));
    titleBtn->setIconSize(QSize(kHeaderLogoSize, kHeaderLogoSize));
    titleBtn->setStyleSheet(QLatin1String(kTitleStyle));

    settingsBtn = makeButton(QStringLiteral("\u2699"), "settingsBtn");
    settingsBtn->setFixedSize(36, 36);
    settingsBtn->setStyleSheet(QLatin1String(kGearStyle));
    settingsBtn->setToolTip(QStringLiteral("Settings"));

    auto *row = new QHBoxLayout;
    row->addWidget(titleBtn);
    row->addStretch();
    row->addWidget(settingsBtn);
    return row;
}

void ControlWindow::buildPanel(QWidget *panel)
{
    panel->setObjectName(QStringLiteral("controlPanel"));
    panel->setStyleSheet(QLatin1String(kPanelStyle));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(5);

    countdownBtn = makeCheckable(QStringLiteral("\u25BC  Countdown"), true);
    countUpBtn = makeCheckable(QStringLiteral("\u25B2  Count Up"), false);
    col->addLayout(makeRow({countdownBtn, countUpBtn}));
    col->addWidget(makeSeparator());

    startBtn = makeButton(QStringLiteral("\u25B6  START"), "startBtn");
    pauseBtn = makeButton(QStringLiteral("\u23F8  PAUSE"), "pauseBtn");
    resetBtn = makeButton(QStringLiteral("\u21BA  RESET"), "resetBtn");
    col->addLayout(makeRow({startBtn, pauseBtn, resetBtn}));

    plusMinuteBtn = makeButton(QStringLiteral("+1 min"));
    minusMinuteBtn = makeButton(QStringLiteral("\u22121 min"));
    for (QPushButton *button : {plusMinuteBtn, minusMinuteBtn}) {
        button->setFixedHeight(30);
        button->setStyleSheet(QLatin1String(kAdjustStyle));
    }
    col->addLayout(makeRow({plusMinuteBtn, minusMinuteBtn}));

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Set Time")));
    const int minutes = settings->defaultDuration / 60;
    minutesSpin = makeSpin(999, QStringLiteral(" min"), minutes);
    secondsSpin = makeSpin(59, QStringLiteral(" sec"), settings->defaultDuration - 60 * minutes);
    setBtn = makeButton(QStringLiteral("Set"));
    setBtn->setFixedSize(60, 32);
    setBtn->setStyleSheet(QLatin1String(kSetButtonStyle));
    addPresetBtn = makeButton(QStringLiteral("Add to Preset"));
    addPresetBtn->setFixedSize(100, 32);
    addPresetBtn->setStyleSheet(QLatin1String(kAddPresetStyle));
    QHBoxLayout *setRow =
        makeRow({makeStepper(minutesSpin, panel), makeStepper(secondsSpin, panel), setBtn,
                 addPresetBtn});
    setRow->addStretch();
    col->addLayout(setRow);

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Presets  \u2014  drag to reorder")));
    presetList = new QListWidget;
    presetList->setObjectName(QStringLiteral("presetList"));
    presetList->setFlow(QListView::LeftToRight);
    presetList->setWrapping(false);
    presetList->setDragDropMode(QAbstractItemView::InternalMove);
    presetList->setDefaultDropAction(Qt::MoveAction);
    presetList->setSelectionMode(QAbstractItemView::SingleSelection);
    presetList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    presetList->setSpacing(3);
    fitStripToScrollBar(presetList);
    fillPresetList();
    col->addWidget(presetList);

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Output View")));
    viewTimerBtn = makeCheckable(QStringLiteral("\u23F1  Timer"), false);
    viewClockBtn = makeCheckable(QStringLiteral("\U0001F550  Clock"), false);
    viewBothBtn = makeCheckable(QStringLiteral("\u229E  Both"), true);
    col->addLayout(makeRow({viewTimerBtn, viewClockBtn, viewBothBtn}));

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Message Overlay")));
    messageEdit = new QLineEdit;
    messageEdit->setPlaceholderText(QStringLiteral("Enter message to push to output screen\u2026"));
    pushBtn = makeNarrowButton(QStringLiteral("Push"), 60);
    clearBtn = makeNarrowButton(QStringLiteral("Clear"), 60);
    messageListBtn = new QToolButton;
    messageListBtn->setObjectName(QStringLiteral("messageListBtn"));
    messageListBtn->setText(QStringLiteral("\u2261"));
    messageListBtn->setFixedSize(28, 28);
    messageListBtn->hide();
    col->addLayout(makeRow({messageEdit, messageListBtn, pushBtn, clearBtn}));

    col->addWidget(makeSeparator());
    col->addWidget(makeSectionHeader(QStringLiteral("Audio Cue at 00:00")));
    soundCheck = new QCheckBox(QStringLiteral("Enable sound cue"));
    soundCheck->setChecked(settings->soundEnabled);
    col->addWidget(soundCheck);
    soundFileLabel = new QLabel(soundFileName(settings->soundFilePath));
    soundFileLabel->setTextFormat(Qt::PlainText); // a file's name, never markup
    soundFileLabel->setStyleSheet(QStringLiteral("color:#aaa; font-size:11px;"));
    soundFileLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    browseBtn = makeNarrowButton(QStringLiteral("Browse\u2026"), 80);
    testBtn = makeNarrowButton(QStringLiteral("Test"), 50);
    col->addLayout(makeRow({soundFileLabel, browseBtn, testBtn}));

    col->addStretch();
}

QLayout *ControlWindow::buildOutputRow()
{
    outputToggleBtn = makeButton(QStringLiteral("\u25B6  Show Output Window"), "outputToggleBtn");
    outputToggleBtn->setFixedHeight(38);
    outputToggleBtn->setStyleSheet(QLatin1String(kOutputRowStyle));
    previewBtn = makeButton(QStringLiteral("Preview"));
    previewBtn->setFixedSize(100, 38);
    previewBtn->setStyleSheet(QLatin1String(kOutputRowStyle));
    return makeRow({outputToggleBtn, previewBtn});
}

void ControlWindow::fillPresetList()
{
    presetList->clear();
    for (int seconds : std::as_const(settings->presets))
        appendPresetItem(seconds);
}

void ControlWindow::appendPresetItem(int seconds)
{
    auto *item = new QListWidgetItem(presetItemText(seconds));
    item->setData(Qt::UserRole, seconds);
    item->setTextAlignment(Qt::AlignCenter);
    presetList->addItem(item);
}

void ControlWindow::connectPanel()
{
    connect(titleBtn, &QPushButton::clicked, this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });
    connect(settingsBtn, &QPushButton::clicked, this, &ControlWindow::openSettings);
    connect(countdownBtn, &QPushButton::clicked, this, [this] { setCountDirection(false); });
    connect(countUpBtn, &QPushButton::clicked, this, [this] { setCountDirection(true); });
    connect(startBtn, &QPushButton::clicked, engine, &TimerEngine::start);
    connect(pauseBtn, &QPushButton::clicked, engine, &TimerEngine::pause);
    connect(resetBtn, &QPushButton::clicked, engine, &TimerEngine::reset);
    connect(plusMinuteBtn, &QPushButton::clicked, engine, [this] { engine->addSeconds(60); });
    connect(minusMinuteBtn, &QPushButton::clicked, engine, [this] { engine->addSeconds(-60); });
    connect(setBtn, &QPushButton::clicked, this, &ControlWindow::onSetTime);
    connect(setBtn, &QPushButton::clicked, this, &ControlWindow::leaveFields);
    connect(addPresetBtn, &QPushButton::clicked, this, &ControlWindow::addToPreset);
    // A click, or Return on the current preset (the keyboard's way there).
    for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated}) {
        connect(presetList, signal, this, [this](QListWidgetItem *item) {
            onPreset(item->data(Qt::UserRole).toInt());
            leaveFields();
        });
    }
    connect(presetList->model(), &QAbstractItemModel::rowsMoved, this,
            &ControlWindow::savePresetOrder);
    connect(viewTimerBtn, &QPushButton::clicked, this,
            [this] { onViewChanged(OutputWindow::Timer); });
    connect(viewClockBtn, &QPushButton::clicked, this,
            [this] { onViewChanged(OutputWindow::Clock); });
    connect(viewBothBtn, &QPushButton::clicked, this,
            [this] { onViewChanged(OutputWindow::Both); });
    connect(pushBtn, &QPushButton::clicked, this, &ControlWindow::onPushMessage);
    connect(messageEdit, &QLineEdit::returnPressed, this, &ControlWindow::onPushMessage);
    connect(clearBtn, &QPushButton::clicked, this, &ControlWindow::onClearMessage);
    // Done with a field: the next show key goes to the timer, not the text.
    connect(pushBtn, &QPushButton::clicked, this, &ControlWindow::leaveFields);
    connect(clearBtn, &QPushButton::clicked, this, &ControlWindow::leaveFields);
    connect(messageEdit, &QLineEdit::returnPressed, this, &ControlWindow::leaveFields);
    for (QSpinBox *spin : {minutesSpin, secondsSpin}) {
        // A spin box passes Return on through its inner line edit's signal,
        // after it took the typed value: Return sets the time as Set does.
        if (auto *edit = spin->findChild<QLineEdit *>()) {
            connect(edit, &QLineEdit::returnPressed, this, &ControlWindow::onSetTime);
            connect(edit, &QLineEdit::returnPressed, this, &ControlWindow::leaveFields);
        }
    }
    connect(soundCheck, &QCheckBox::toggled, this, &ControlWindow::setSoundEnabled);
    connect(browseBtn, &QPushButton::clicked, this, &ControlWindow::browseSoundFile);
    connect(testBtn, &QPushButton::clicked, this, &ControlWindow::testSound);
    connect(outputToggleBtn, &QPushButton::clicked, this, &ControlWindow::toggleOutput);
    connect(previewBtn, &QPushButton::clicked, this, &ControlWindow::toggleOutputPreview);
}
