#pragma once

#include "stagesettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

// The settings dialog's "Stage" tab: the screen the output goes on
// (Automatic or one of the connected screens) and whether closing mid-show
// asks first. It edits a copy of the settings; the dialog stores them on OK.
class StageSettingsPage final : public QWidget
{
    Q_OBJECT

public:
    // `control`: the operator's window, whose screen the page warns about.
    explicit StageSettingsPage(const QWidget *control, QWidget *parent = nullptr);

    void load(const StageSettings &settings);
    void store(StageSettings &settings) const;

    static constexpr char kSameScreenText[] = "The control window is on this screen";

private:
    void fillScreens(const StageSettings &settings);
    void showSameScreenNote();

    const QWidget *control;
    QComboBox *screenBox = nullptr;
    QLabel *sameScreenNote = nullptr;
    QCheckBox *askBeforeQuitBox = nullptr;
    QCheckBox *showCueTitleBox = nullptr;
    // A remembered screen that is not connected keeps its place in the list.
    StageSettings remembered;
};
