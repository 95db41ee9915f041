// The control window as built: widget tree, look, preset strip, shortcuts.

#include "appstylesheet.h"
#include "controlfixture.h"
#include "cueplayer.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>

// Each test builds its own ControlFixture. Where a test needs other settings, it passes a function
// that changes them for that fixture. Tests without one rely on the defaults, among them a 300
// second countdown and four presets. Many buttons are looked up by their label, so changing a
// label also means changing the tests that name it.
class TestControlWindow : public QObject
{
    Q_OBJECT

private slots:
    // Empties the saved settings before each test and data row, so nothing carries over.
    // buildingWritesNothing() depends on this, as it expects to find no keys at all.
    void init() { TestSupport::clearStore(); }

    void namedWidgets_data();
    void namedWidgets();
    void windowFrame();
    void sectionHeaders();
    void styleSheetIsInstalled();
    void setTimeFields_data();
    void setTimeFields();
    void presetItems_data();
    void presetItems();
    void soundRow_data();
    void soundRow();
    void initialLabelShowsEngineValue();
    void buttonsDriveEngine_data();
    void buttonsDriveEngine();
    void shortcutsFromEitherWindow_data();
    void shortcutsFromEitherWindow();
    void sameKeyTwiceStaysSilent();
    void buildingWritesNothing();
    void fixedSizesHold();
    void buttonsShowTheirFills_data();
    void buttonsShowTheirFills();
    void everyPresetIsReachable();
};

void TestControlWindow::namedWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The leading spaces belong to the label; texts are compared exactly.
    QTest::newRow("title") << "appTitle"
                           << "  TESSARIN";
    QTest::newRow("settings") << "settingsBtn"
                              << "\u2699";
    // The same triangle also opens the output toggle's label and stands alone on an arrow button,
    // so only the whole text tells these buttons apart.
    QTest::newRow("start") << "startBtn"
                           << "\u25B6  START";
    QTest::newRow("pause") << "pauseBtn"
                           << "\u23F8  PAUSE";
    QTest::newRow("reset") << "resetBtn"
                           << "\u21BA  RESET";
    QTest::newRow("output toggle") << "outputToggleBtn"
                                   << "\u25B6  Show Output Window";
}

void TestControlWindow::namedWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    ControlFixture f;
    auto *button = f.control->findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QVERIFY(button->isEnabled());
}

void TestControlWindow::windowFrame()
{
    ControlFixture f;
    QCOMPARE(f.control->windowTitle(), QStringLiteral("Tessarin \u2014 Control"));
    QCOMPARE(f.control->minimumSize(), QSize(480, 420));
    QVERIFY(f.control->statusBar()->isHidden());

    auto *title = f.named<QPushButton>("appTitle");
    QCOMPARE(title->iconSize(), QSize(28, 28));
    auto *gear = f.named<QPushButton>("settingsBtn");
    QCOMPARE(gear->size(), QSize(36, 36));
    QCOMPARE(gear->toolTip(), QStringLiteral("Settings"));

    auto *preview = f.named<QLabel>("timerPreview");
    QCOMPARE(preview->height(), 80);
    QCOMPARE(preview->alignment(), Qt::AlignCenter);

    auto *list = f.named<QListWidget>("presetList");
    QCOMPARE(list->flow(), QListView::LeftToRight);
    // Together with the move action below, this makes a drag reorder the strip; a copying drop
    // would leave the dragged preset in both places.
    QCOMPARE(list->dragDropMode(), QAbstractItemView::InternalMove);
    QCOMPARE(list->defaultDropAction(), Qt::MoveAction);
    // This is the height without a scroll bar, as the four default presets fit.
    // everyPresetIsReachable() covers the taller strip.
    QCOMPARE(list->height(), 38);

    // The panel scrolls vertically only, below the fixed rows.
    auto *scroll = f.control->findChild<QScrollArea *>();
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(scroll->widgetResizable());
    // Goes down to the minimum size, where the panel is sure to need scrolling. The checks that
    // follow show that the contents do not push the window larger, that the panel is taller than
    // its viewport, and that no sideways bar appears.
    f.control->resize(480, 420);
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    QCOMPARE(f.control->size(), QSize(480, 420));
    QVERIFY(scroll->widget()->sizeHint().height() > scroll->viewport()->height());

    QVERIFY(!scroll->horizontalScrollBar()->isVisible());

    // Two independent choices are checked from the start: the counting direction, here Countdown,
    // and what the output shows, here Both. In each group the other buttons must be off.
    QVERIFY(f.button(QStringLiteral("\u25BC  Countdown"))->isChecked());
    QVERIFY(!f.button(QStringLiteral("\u25B2  Count Up"))->isChecked());
    QVERIFY(f.button(QStringLiteral("\u229E  Both"))->isChecked());
    QVERIFY(!f.button(QStringLiteral("\u23F1  Timer"))->isChecked());
    QVERIFY(!f.button(QStringLiteral("\U0001F550  Clock"))->isChecked());
    QCOMPARE(f.button(QStringLiteral("Set"))->size(), QSize(60, 32));
    QCOMPARE(f.button(QStringLiteral("Add to Preset"))->size(), QSize(100, 32));
    QCOMPARE(f.button(QStringLiteral("Preview"))->size().width(), 100);
    QCOMPARE(f.control->findChild<QLineEdit *>()->placeholderText(),
             QStringLiteral("Enter message to push to output screen\u2026"));
}

// Collects the headers in the order of the widget tree, so the test fixes their sequence as well
// as their wording. They share one object name, which is why they are gathered in a loop instead
// of being looked up one by one.
void TestControlWindow::sectionHeaders()
{
    ControlFixture f;
    QStringList headers;
    const QList<QLabel *> labels = f.control->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->objectName() == QLatin1String("sectionHeader"))
            headers << label->text();
    }
    QCOMPARE(headers, QStringList({"SET TIME", "PRESETS  \u2014  DRAG TO REORDER", "OUTPUT VIEW",
                                   "MESSAGE OVERLAY", "AUDIO CUE AT 00:00"}));
}

void TestControlWindow::styleSheetIsInstalled()
{
    ControlFixture f;
    // The sheet is set on the application, not on the window, so it is read from qApp once the
    // fixture exists.
    const QString sheet = qApp->styleSheet();
    QCOMPARE(sheet, appStyleSheet());

    QStringList selectors;
    // Cuts the sheet after each closing brace and keeps what stands before the opening one. A rule
    // for the preset items thus gives QListWidget#presetList::item.
    for (const QString &rule : sheet.split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        // White space after the last brace is not an empty part to split(), so it has to be
        // dropped here or it would count as a rule.
        if (!rule.trimmed().isEmpty())
            selectors << rule.section(QLatin1Char('{'), 0, 0).trimmed();
    }
    // Count and positions pin the order of the rules, which matters because a later rule wins over
    // an earlier one of equal weight. Adding a rule changes the count, and one placed early also
    // shifts the positions checked below.
    QCOMPARE(selectors.size(), 42);
    QCOMPARE(selectors.first(), QStringLiteral("QMainWindow, QDialog"));
    QCOMPARE(selectors.at(16), QStringLiteral("QLabel#timerPreview"));
    QCOMPARE(selectors.at(20),
             QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"]"));
    QCOMPARE(selectors.last(), QStringLiteral("QColorDialog"));
    QVERIFY(sheet.contains(QStringLiteral(
        "QListWidget#presetList::item { background: #2b2b2b; border: 1px solid #444; "
        "padding: 4px 10px; color: #e8e8e8; min-width: 54px; }")));

    // The sheet takes effect: the window background is the dark panel colour.
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    // Comparing the text of the sheet does not show that it is applied, so one pixel is read near
    // the left edge, halfway down, where the plain window background is expected.
    const QImage shot = f.control->grab().toImage();
    QCOMPARE(QColor(shot.pixel(2, shot.height() / 2)).name(), QStringLiteral("#1c1c1c"));
}

void TestControlWindow::setTimeFields_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");

    QTest::newRow("5 min") << 300 << 5 << 0;
    // 999 * 60 = 59940, the most the minutes field can hold with no seconds left over.
    QTest::newRow("largest") << 59940 << 999 << 0;
    // 75 seconds is one full minute and a rest of 15.
    QTest::newRow("1 min 15 sec") << 75 << 1 << 15;
}

void TestControlWindow::setTimeFields()
{
    QFETCH(int, duration);
    QFETCH(int, minutes);
    QFETCH(int, seconds);

    ControlFixture f([&](AppSettings &s) { s.defaultDuration = duration; });
    const QList<QSpinBox *> spins = f.control->findChildren<QSpinBox *>();
    QCOMPARE(spins.size(), 2);
    // The suffix tells the two spin boxes apart, so the test does not depend on the order in which
    // findChildren() returns them.
    QSpinBox *minutesSpin =
        spins.at(0)->suffix() == QLatin1String(" min") ? spins.at(0) : spins.at(1);
    QSpinBox *secondsSpin = minutesSpin == spins.at(0) ? spins.at(1) : spins.at(0);
    QCOMPARE(minutesSpin->value(), minutes);
    QCOMPARE(secondsSpin->value(), seconds);
    QCOMPARE(minutesSpin->maximum(), 999);
    QCOMPARE(secondsSpin->maximum(), 59);
    QCOMPARE(secondsSpin->suffix(), QStringLiteral(" sec"));
}

// Whole minutes read as a number with min, so 300 gives 5 min. Other durations read as minutes and
// two-digit seconds: 605 is 10 * 60 + 5 and gives 10:05, while 45 gives 0:45. The unsorted row
// shows that the strip keeps the order of the settings.
void TestControlWindow::presetItems_data()
{
    QTest::addColumn<QList<int>>("presets");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("defaults") << QList<int>{300, 600, 900, 1800}
                              << QStringList{"5 min", "10 min", "15 min", "30 min"};
    QTest::newRow("with seconds, unsorted")
        << QList<int>{90, 605, 45} << QStringList{"1:30", "10:05", "0:45"};
    // With no presets the loop in the test does not run, and the two empty lists compare equal.
    QTest::newRow("empty") << QList<int>{} << QStringList{};
}

void TestControlWindow::presetItems()
{
    QFETCH(QList<int>, presets);
    QFETCH(QStringList, texts);

    ControlFixture f([&](AppSettings &s) { s.presets = presets; });
    auto *list = f.named<QListWidget>("presetList");
    QStringList shown;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        shown << item->text();
        // The item carries its duration in seconds under UserRole, apart from the text, so code
        // using a preset need not parse the label.
        QCOMPARE(item->data(Qt::UserRole).toInt(), presets.at(row));
        QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
    }
    QCOMPARE(shown, texts);
}

void TestControlWindow::soundRow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("no file") << ""
                             << "No file selected" << false;
    // The file need not exist. The label is the last part of the path and the player only notes
    // the source, since nothing is loaded before the cue is armed.
    QTest::newRow("file, cue on") << "C:/cues/gong.wav"
                                  << "gong.wav" << true;
}

void TestControlWindow::soundRow()
{
    QFETCH(QString, path);
    QFETCH(QString, label);
    QFETCH(bool, enabled);

    ControlFixture f([&](AppSettings &s) {
        s.soundFilePath = path;
        s.soundEnabled = enabled;
    });
    const QList<QLabel *> labels = f.control->findChildren<QLabel *>();
    // The file label is searched for by its text among all labels of the window, so its place in
    // the layout does not matter.
    const bool found = std::any_of(labels.cbegin(), labels.cend(),
                                   [&](const QLabel *l) { return l->text() == label; });
    QVERIFY(found);
    QCOMPARE(f.control->findChild<QCheckBox *>()->isChecked(), enabled);
    const CuePlayer *player = f.control->findChild<CuePlayer *>();
    QCOMPARE(player->source().isEmpty(), path.isEmpty());
    if (!path.isEmpty())
        QCOMPARE(player->source(), QUrl::fromLocalFile(path));
    // No sound, no media stack and no audio device until the cue is armed.
    QVERIFY(player->loadedSource().isEmpty());
    QVERIFY(!TestSupport::isMapped("libQt6Multimedia"));
}

// The label must be right before the engine has ticked even once: 30 seconds reads 00:30 and
// already has its orange colour. Only the start of the style is compared, which leaves the rest of
// it free to change.
void TestControlWindow::initialLabelShowsEngineValue()
{
    ControlFixture f([](AppSettings &s) { s.defaultDuration = 30; });
    auto *preview = f.named<QLabel>("timerPreview");
    QCOMPARE(preview->text(), QStringLiteral("00:30"));
    QVERIFY(preview->styleSheet().startsWith(QStringLiteral("color:#ff8800;")));
    QVERIFY(f.named<QPushButton>("startBtn")->isEnabled());
    QVERIFY(f.named<QPushButton>("pauseBtn")->isEnabled());
}

// All rows start from 300 seconds. Start, pause and reset leave 300 because the click comes before
// a second has passed. The minute buttons give 360 and 240, once on a running engine and once on a
// stopped one, and must not change whether it runs.
void TestControlWindow::buttonsDriveEngine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("startFirst");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("running");

    QTest::newRow("start") << "\u25B6  START" << false << 300 << true;
    QTest::newRow("pause") << "\u23F8  PAUSE" << true << 300 << false;
    QTest::newRow("reset") << "\u21BA  RESET" << true << 300 << false;
    QTest::newRow("plus a minute") << "+1 min" << true << 360 << true;
    // The label uses the minus sign U+2212, not a hyphen, and a lookup with a hyphen would not
    // match it.
    QTest::newRow("minus a minute") << "\u22121 min" << false << 240 << false;
}

void TestControlWindow::buttonsDriveEngine()
{
    QFETCH(QString, text);
    QFETCH(bool, startFirst);
    QFETCH(int, remaining);
    QFETCH(bool, running);

    ControlFixture f;
    // Started directly on the engine, so that the row depends on no button but the one under test.
    if (startFirst)
        f.engine.start();
    QTest::mouseClick(f.button(text), Qt::LeftButton);
    QCOMPARE(f.engine.remaining(), remaining);
    QCOMPARE(f.engine.isRunning(), running);
}

void TestControlWindow::shortcutsFromEitherWindow_data()
{
    QTest::addColumn<bool>("fromOutput");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("startFirst");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("outputShown");

    // Every key is tried from both windows, with the same result expected. The window's name goes
    // into the row name, as in output: space pauses, so a failure shows where the key was pressed.
    for (bool fromOutput : {false, true}) {
        const char *where = fromOutput ? "output" : "control";
        QTest::addRow("%s: space starts", where)
            << fromOutput << int(Qt::Key_Space) << false << 300 << true << true;
        QTest::addRow("%s: space pauses", where)
            << fromOutput << int(Qt::Key_Space) << true << 300 << false << true;
        QTest::addRow("%s: R resets", where)
            << fromOutput << int(Qt::Key_R) << true << 300 << false << true;
        QTest::addRow("%s: up adds", where)
            << fromOutput << int(Qt::Key_Up) << false << 360 << false << true;
        QTest::addRow("%s: down takes", where)
            << fromOutput << int(Qt::Key_Down) << true << 240 << true << true;
        // The output is hidden here because the test shows it first; with a hidden output the same
        // key shows it, as sameKeyTwiceStaysSilent() checks.
        QTest::addRow("%s: O hides the output", where)
            << fromOutput << int(Qt::Key_O) << false << 300 << false << false;
    }
}

void TestControlWindow::shortcutsFromEitherWindow()
{
    QFETCH(bool, fromOutput);
    QFETCH(int, key);
    QFETCH(bool, startFirst);
    QFETCH(int, remaining);
    QFETCH(bool, running);
    QFETCH(bool, outputShown);

    ControlFixture f;
    f.control->show();
    f.output->show();
    // The two windows have different types, and the conditional operator needs one common type,
    // hence the cast to QWidget.
    QWidget *target = fromOutput ? static_cast<QWidget *>(f.output.get()) : f.control.get();
    target->activateWindow();
    // Shortcuts fire only in an active window, so the key must wait until the window system has
    // activated this one.
    QVERIFY(QTest::qWaitForWindowActive(target));
    // Started after the wait, so the time it takes to activate the window is not counted down and
    // the remaining time is still exact.
    if (startFirst)
        f.engine.start();

    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(f.engine.remaining(), remaining);
    QCOMPARE(f.engine.isRunning(), running);
    QCOMPARE(f.output->isVisible(), outputShown);
}

void TestControlWindow::sameKeyTwiceStaysSilent()
{
    // Space is already the start and pause key, so two shortcuts now share it. Qt treats such a
    // key press as ambiguous and activates neither in the normal way.
    ControlFixture f([](AppSettings &s) { s.shortcutReset = QStringLiteral("Space"); });
    f.control->show();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));
    // Takes 300 down to 200, so that a reset would show. Had either action run, the engine would
    // be running or back at 300.
    f.engine.addSeconds(-100);

    QTest::keyClick(f.control.get(), Qt::Key_Space);
    QVERIFY(!f.engine.isRunning());
    QCOMPARE(f.engine.remaining(), 200);

    // The other shortcuts still work, and "O" toggles the output window.
    QTest::keyClick(f.control.get(), Qt::Key_O);
    QVERIFY(f.output->isVisible());
    QTest::keyClick(f.control.get(), Qt::Key_O);
    QVERIFY(!f.output->isVisible());
}

void TestControlWindow::buildingWritesNothing()
{
    {
        // The inner block destroys the windows before the store is read, so anything written while
        // closing would be found too. The cue is switched on so that a setting other than the
        // default is in play.
        ControlFixture f([](AppSettings &s) { s.soundEnabled = true; });
        f.control->show();
    }
    // Brings the settings object up to date with the stored values before its keys are listed.
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().allKeys(), QStringList());
}

// The application sheet's button minimum and padding must not outgrow the
// sizes these widgets are given.
void TestControlWindow::fixedSizesHold()
{
    ControlFixture f;
    f.control->show();
    // Sizes are read after the window is shown, when style sheet and layout have both had their
    // effect.
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));

    QCOMPARE(f.named<QPushButton>("settingsBtn")->size(), QSize(36, 36));
    QCOMPARE(f.button(QStringLiteral("+1 min"))->height(), 30);
    QCOMPARE(f.button(QStringLiteral("\u22121 min"))->height(), 30);
    QCOMPARE(f.named<QPushButton>("outputToggleBtn")->height(), 38);
    QCOMPARE(f.button(QStringLiteral("Preview"))->size(), QSize(100, 38));
    QCOMPARE(f.button(QStringLiteral("Set"))->size(), QSize(60, 32));
    QCOMPARE(f.button(QStringLiteral("Add to Preset"))->size(), QSize(100, 32));
    QCOMPARE(f.named<QListWidget>("presetList")->height(), 38);
    for (const QString &arrow : {QStringLiteral("\u25C0"), QStringLiteral("\u25B6")}) {
        const QList<QPushButton *> buttons = f.control->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            // An exact match is needed: START and the output toggle begin with the same triangle
            // but have other sizes.
            if (b->text() == arrow) {
                QCOMPARE(b->size(), QSize(28, 32));
                // The row that holds the arrow must be no taller than the arrow itself, or the
                // field beside it would no longer line up.
                QCOMPARE(b->parentWidget()->height(), 32);
            }
        }
    }
}

void TestControlWindow::buttonsShowTheirFills_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");

    QTest::newRow("START") << "\u25B6  START"
                           << "#1a5c1a";
    QTest::newRow("PAUSE") << "\u23F8  PAUSE"
                           << "#5c4a00";
    QTest::newRow("RESET") << "\u21BA  RESET"
                           << "#5c1a1a";
    // Countdown and Both are checked by default, so these rows see the checked fill without a
    // click. Count Up is off and must look like an ordinary panel button.
    QTest::newRow("checked Countdown") << "\u25BC  Countdown"
                                       << "#1a5c2a";
    QTest::newRow("checked Both") << "\u229E  Both"
                                  << "#1a5c2a";
    QTest::newRow("unchecked Count Up") << "\u25B2  Count Up"
                                        << "#2b2b2b";
    QTest::newRow("panel button") << "Push"
                                  << "#2b2b2b";
    QTest::newRow("message field") << ""
                                   << "#2b2b2b";
}

// Rendered pixels just inside the left edge, away from the label.
void TestControlWindow::buttonsShowTheirFills()
{
    QFETCH(QString, text);
    QFETCH(QString, fill);

    ControlFixture f;
    f.control->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.control.get()));
    // The message field has no label to search by, so the row without a text stands for it.
    QWidget *widget = text.isEmpty() ? static_cast<QWidget *>(f.control->findChild<QLineEdit *>())
                                     : f.button(text);
    QVERIFY(widget);
    const QImage picture = widget->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    // The picture is measured in device pixels, the widget in logical ones. For a widget 32 high
    // on a screen with ratio 2, the point (5, 16) becomes (10, 32); without the factor, the sample
    // would land too close to the corner.
    const QPoint inside = QPoint(5, widget->height() / 2) * ratio;
    QCOMPARE(picture.pixelColor(inside).name(), fill);
}

// More presets than the strip is wide: a scroll bar appears and every
// preset can be reached and applied from the keyboard as well.
void TestControlWindow::everyPresetIsReachable()
{
    ControlFixture f([](AppSettings &s) {
        s.presets.clear();
        // Makes twelve presets from 65 to 725 seconds. The default ones are cleared first, so the
        // last preset is at row 11.
        for (int minutes = 1; minutes <= 12; ++minutes)
            s.presets << minutes * 60 + 5;
    });
    f.control->show();
    f.control->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.control.get()));
    auto *strip = f.named<QListWidget>("presetList");
    QScrollBar *bar = strip->horizontalScrollBar();
    // The bar appears only once the layout has settled, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    // The strip grows by the height of the bar. At a fixed 38 the bar would take its room from the
    // items.
    QCOMPARE(strip->height(), 38 + bar->height());
    QVERIFY(bar->height() > 0);
    // The items stay whole above the bar.
    QVERIFY(strip->visualItemRect(strip->item(0)).bottom() < strip->viewport()->height());

    strip->setFocus(Qt::TabFocusReason);
    // Keys are sent to the native window and not to the strip, so they reach it through the focus,
    // as real typing does. End must select the last preset and also scroll it fully into view.
    QTest::keyClick(f.control->windowHandle(), Qt::Key_End);
    QCOMPARE(strip->currentRow(), 11);
    QVERIFY(strip->viewport()->rect().contains(strip->visualItemRect(strip->item(11))));
    QTest::keyClick(f.control->windowHandle(), Qt::Key_Return);
    // Return applies the current preset: 12 * 60 + 5 = 725 seconds, a value that differs from the
    // default 300.
    QCOMPARE(f.engine.remaining(), 12 * 60 + 5);

    // Now the same by scroll bar: at the left end the last preset is not fully visible, and at the
    // right end it is, so the bar's range covers the whole strip.
    bar->setValue(0);
    QVERIFY(!strip->viewport()->rect().contains(strip->visualItemRect(strip->item(11))));
    bar->setValue(bar->maximum());
    QVERIFY(strip->viewport()->rect().contains(strip->visualItemRect(strip->item(11))));
}

TESSARIN_TEST_MAIN(TestControlWindow)
#include "tst_controlwindow.moc"
