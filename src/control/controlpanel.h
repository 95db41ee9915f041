#pragma once

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class QString;
class SteadyLabel;

// A label for a section of the control panel, shown in upper case; styled
// through its object name "sectionHeader".
QLabel *makeSectionHeader(const QString &title);

// A preset's text in the strip: "1:30" with seconds, "5 min" without.
QString presetItemText(int seconds);

// The control window's widgets that its wiring and readouts reach after
// building, owned by the window's widget tree.
struct ControlPanel
{
    SteadyLabel *timerPreview = nullptr;
    QSpinBox *minutesSpin = nullptr;
    QSpinBox *secondsSpin = nullptr;
    QPushButton *startBtn = nullptr;
    QPushButton *pauseBtn = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *plusMinuteBtn = nullptr;
    QPushButton *minusMinuteBtn = nullptr;
    QPushButton *countdownBtn = nullptr;
    QPushButton *countUpBtn = nullptr;
    QListWidget *presetList = nullptr;
    QPushButton *viewTimerBtn = nullptr;
    QPushButton *viewClockBtn = nullptr;
    QPushButton *viewBothBtn = nullptr;
    QLineEdit *messageEdit = nullptr;
    // Shown only while there are ready-made messages.
    QToolButton *messageListBtn = nullptr;
    QPushButton *outputToggleBtn = nullptr;
    QLabel *soundFileLabel = nullptr;
    QCheckBox *soundCheck = nullptr;
    QPushButton *titleBtn = nullptr;
    QPushButton *settingsBtn = nullptr;
    QPushButton *setBtn = nullptr;
    QPushButton *addPresetBtn = nullptr;
    QPushButton *pushBtn = nullptr;
    QPushButton *clearBtn = nullptr;
    QPushButton *browseBtn = nullptr;
    QPushButton *testBtn = nullptr;
    QPushButton *previewBtn = nullptr;
};
