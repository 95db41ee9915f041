#pragma once

#include "appsettings.h"
#include "showkeybindings.h"

#include <QColor>
#include <QDialog>
#include <QKeySequence>
#include <QString>

#include <array>
#include <vector>

class AppSettings;
class RemoteService;
class RemoteSettings;
class RemoteSettingsPage;
class ReadyMessages;
class ReadyMessagesPage;
class StageSettingsPage;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The modal editor of the settings record. Nothing reaches the record before
// OK; OK writes it, saves it and emits settingsChanged() once. Colours, the
// image path and the shortcuts are edited in working copies, everything else
// in the widgets themselves.
//
// The Shortcuts tab and its key capture live in shortcutcapture.cpp.
class SettingsDialog final : public QDialog
{
    Q_OBJECT

public:
    // `extraKeys`: the actions that may get a show key beyond the five, in
    // the order of their rows below them.
    SettingsDialog(AppSettings *settings, QWidget *parent, const QList<ShowKeyRow> &extraKeys = {});
    ~SettingsDialog() override;

    // Shows what the remote control reports on the Remote tab, live.
    void setRemoteService(RemoteService *service);

    static constexpr int kColorCount = 6;
    static constexpr int kShortcutCount = 5;

signals:
    void settingsChanged();
    // OK wrote the record, but the store did not take it.
    void saveFailed(const AppSettings::SaveResult &result);
    // OK saved the Remote tab's settings; the owner of the service applies them.
    void remoteSettingsChanged(const RemoteSettings &settings);
    // OK saved the Messages tab's list.
    void readyMessagesChanged(const ReadyMessages &messages);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void accept() override;
    void pickColor(QColor &target, QPushButton *btn);
    void addPreset();
    void removePreset();

private:
    // Fixed-size buttons that the dialog's own style sheet pads compactly.
    static constexpr char kSwatchName[] = "colorSwatch";
    static constexpr char kNarrowName[] = "narrowButton";

    QWidget *buildClockTab();
    QWidget *buildColorsTab();
    QWidget *buildFontsTab();
    QWidget *buildTimerTab();
    QWidget *buildShortcutsTab();
    void addShortcutRow(QGridLayout *grid, int row, int gridRow);
    int shortcutRows() const { return int(keySequences.size()); }
    QString rowName(int row) const;
    QString rowDefault(int row) const;

    void styleColorButton(QPushButton *btn, const QColor &color);
    void browseBgImage();
    void clearBgImage();

    void startCapture(int row);
    void clearShortcut(int row);
    void resetShortcuts();
    bool handleCaptureEvent(QEvent *event);
    void endCapture();
    void cancelCapture();
    void showClashes();
    void showKeyIdle(int row);
    void showKeyCapturing(int row);
    void writeShortcuts();

    AppSettings *settings;
    RemoteSettingsPage *remotePage = nullptr;
    ReadyMessagesPage *messagesPage = nullptr;
    StageSettingsPage *stagePage = nullptr;
    QList<ShowKeyRow> extraKeyRows;

    QRadioButton *clock24Radio = nullptr;
    QRadioButton *clock12Radio = nullptr;
    QCheckBox *showSecondsBox = nullptr;

    // Background, timer normal/warning/critical, clock, message.
    std::array<QColor, kColorCount> colors;
    std::array<QPushButton *, kColorCount> colorButtons{};
    QString imagePath;
    QCheckBox *useImageBox = nullptr;
    QLabel *imageNameLabel = nullptr;

    QSpinBox *timerFontSpin = nullptr;
    QSpinBox *clockFontSpin = nullptr;
    QSpinBox *messageFontSpin = nullptr;

    QCheckBox *overtimeBox = nullptr;
    QCheckBox *blinkBox = nullptr;
    QSpinBox *durationMinSpin = nullptr;
    QSpinBox *durationSecSpin = nullptr;
    QSpinBox *warningSpin = nullptr;
    QListWidget *presetList = nullptr;
    QSpinBox *presetMinSpin = nullptr;
    QSpinBox *presetSecSpin = nullptr;

    // The five rows, then one per extra show key.
    std::vector<QLabel *> actionLabels;
    std::vector<QLabel *> clashNotes;
    std::vector<QLabel *> keyLabels;
    std::vector<QPushButton *> setKeyButtons;
    std::vector<QKeySequence> keySequences;
    int capturingRow = -1;
};
