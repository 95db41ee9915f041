/*
 * Checks how the settings dialog turns seconds into minute and second fields and preset labels,
 * and back again on OK. The tests fill an AppSettings record, build a dialog on its address, work
 * its widgets through the probe helpers and, where saving matters, press OK. Edits stay in the
 * dialog until then; OK writes them to both the record and the persisted store, and the tests
 * compare the two. The store is shared by the tests and is emptied before each one. The record
 * must outlive the dialog that points to it, so it is declared first.
 */
#include "appsettings.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"

using namespace SettingsDialogProbe;

// The Timer tab: the default duration and the preset list.
class TestSettingsTimer : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearStore(); }

    void durationIsSplit_data();
    void durationIsSplit();
    void longestDurationIsWrittenUnclamped();
    void presetLabels_data();
    void presetLabels();
    void addPreset_data();
    void addPreset();
    void draggedOrderIsStored();
    void removingEveryPresetStoresEmptyList();
    void removeTakesOnlySelectedPreset();
};

namespace {

QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Reads the presets back from the store, past the record: an array named "presets" with the
// seconds of each entry under "val". sync() comes first to bring the store up to date.
// beginReadArray() gives 0 for a missing array, so the result is then empty. endArray() must
// follow, or later keys would be looked up inside the array.
QList<int> storedPresets()
{
    QSettings &store = TestSupport::store();
    store.sync();
    QList<int> presets;
    const int size = store.beginReadArray(QStringLiteral("presets"));
    for (int i = 0; i < size; ++i) {
        store.setArrayIndex(i);
        presets << store.value(QStringLiteral("val")).toInt();
    }
    store.endArray();
    return presets;
}

} // namespace

// Gives the seconds loaded, the two field values expected for them, and the seconds that OK writes
// back.
void TestSettingsTimer::durationIsSplit_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("written");

    // 125 / 60 is 2, with 5 left over.
    QTest::newRow("2 min 5 sec") << 125 << 2 << 5 << 125;
    QTest::newRow("whole minutes") << 600 << 10 << 0 << 600;
    QTest::newRow("longest loadable") << 59940 << 999 << 0 << 59940;
    // A negative duration shows as 0 min 0 sec, and OK replaces it with 0.
    QTest::newRow("negative") << -5 << 0 << 0 << 0;
    // 60000 seconds would be 1000 minutes. The field stops at 999, so OK writes 999 * 60 = 59940
    // even though nothing was edited.
    QTest::newRow("beyond the minutes field") << 60000 << 999 << 0 << 59940;
}

void TestSettingsTimer::durationIsSplit()
{
    QFETCH(int, duration);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, written);

    AppSettings record;
    record.defaultDuration = duration;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QCOMPARE(timerSpin(&dialog, DurationMinutes)->value(), minutes);
    QCOMPARE(timerSpin(&dialog, DurationSeconds)->value(), seconds);
    QCOMPARE(timerSpin(&dialog, DurationMinutes)->suffix(), QStringLiteral(" min"));
    QCOMPARE(timerSpin(&dialog, DurationSeconds)->suffix(), QStringLiteral(" sec"));

    pressOk(&dialog);
    QCOMPARE(record.defaultDuration, written);
    QCOMPARE(stored(QStringLiteral("defaultDuration")).toInt(), written);
}

// 999 * 60 + 59 is 59999, more than the 59940 of the longest row above. What the fields can show
// is written as it stands, not cut down to that value.
void TestSettingsTimer::longestDurationIsWrittenUnclamped()
{
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    timerSpin(&dialog, DurationMinutes)->setValue(999);
    timerSpin(&dialog, DurationSeconds)->setValue(59);
    pressOk(&dialog);
    QCOMPARE(record.defaultDuration, 59999);
    QCOMPARE(stored(QStringLiteral("defaultDuration")).toInt(), 59999);
}

// The seconds part is dropped when it is 0, but the minutes part stays: 120 gives "2 min" and 30
// gives "0 min 30 sec".
void TestSettingsTimer::presetLabels_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("label");

    QTest::newRow("90") << 90 << "1 min 30 sec";
    QTest::newRow("120") << 120 << "2 min";
    QTest::newRow("30") << 30 << "0 min 30 sec";
    QTest::newRow("605") << 605 << "10 min 5 sec";
    QTest::newRow("1800") << 1800 << "30 min";
}

void TestSettingsTimer::presetLabels()
{
    QFETCH(int, seconds);
    QFETCH(QString, label);

    AppSettings record;
    record.presets = {seconds};
    SettingsDialog dialog(&record, nullptr);
    QListWidget *list = presetList(&dialog);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), label);
    // The item carries its seconds as data next to the text, so the value need not be parsed out
    // of the label.
    QCOMPARE(list->item(0)->data(Qt::UserRole), QVariant(seconds));

    // An added preset is labelled by the same rule.
    record.presets = {};
    // The second dialog starts with an empty list, so its one item must be the added one. For 605
    // the fields get 10 and 5.
    SettingsDialog adding(&record, nullptr);
    adding.show();
    timerSpin(&adding, PresetMinutes)->setValue(seconds / 60);
    timerSpin(&adding, PresetSeconds)->setValue(seconds % 60);
    click(button(&adding, QStringLiteral("Add")));
    QCOMPARE(itemTexts(presetList(&adding)), QStringList{label});
}

// The list starts with one preset of 300 seconds. "clicks" is how often Add is pressed with the
// same field values.
void TestSettingsTimer::addPreset_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<int>>("presets");

    // A preset of zero length is not added, so the list stays as it was.
    QTest::newRow("zero is ignored") << 0 << 0 << 1 << QList<int>{300};
    QTest::newRow("appended unsorted") << 1 << 30 << 1 << QList<int>{300, 90};
    QTest::newRow("same value twice") << 1 << 30 << 2 << QList<int>{300, 90, 90};
    QTest::newRow("duplicate of a stored one") << 5 << 0 << 1 << QList<int>{300, 300};
    QTest::newRow("seconds only") << 0 << 45 << 1 << QList<int>{300, 45};
}

void TestSettingsTimer::addPreset()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, clicks);
    QFETCH(QList<int>, presets);

    AppSettings record;
    record.presets = {300};
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    // The fields for a new preset start at 5 min 0 sec, whatever the list holds.
    QCOMPARE(timerSpin(&dialog, PresetMinutes)->value(), 5);
    QCOMPARE(timerSpin(&dialog, PresetSeconds)->value(), 0);
    timerSpin(&dialog, PresetMinutes)->setValue(minutes);
    timerSpin(&dialog, PresetSeconds)->setValue(seconds);
    for (int i = 0; i < clicks; ++i)
        click(button(&dialog, QStringLiteral("Add")));

    // Add leaves its fields as they are, which is why a second click appends the same value again.
    QCOMPARE(presetList(&dialog)->count(), presets.size());
    QCOMPARE(timerSpin(&dialog, PresetMinutes)->value(), minutes);
    QCOMPARE(timerSpin(&dialog, PresetSeconds)->value(), seconds);
    // The record still has its old list before OK, although the list widget already shows the new
    // one.
    QCOMPARE(record.presets, QList<int>{300});
    pressOk(&dialog);
    QCOMPARE(record.presets, presets);
    QCOMPARE(storedPresets(), presets);
}

void TestSettingsTimer::draggedOrderIsStored()
{
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QListWidget *list = presetList(&dialog);
    QCOMPARE(list->dragDropMode(), QAbstractItemView::InternalMove);
    QCOMPARE(list->defaultDropAction(), Qt::MoveAction);

    // An internal drag moves the row inside the model.
    QVERIFY(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    // Moving row 2 to the front turns 300, 600, 900, 1800 into 900, 300, 600, 1800; the other rows
    // keep their order.
    QCOMPARE(itemTexts(list), QStringList({QStringLiteral("15 min"), QStringLiteral("5 min"),
                                           QStringLiteral("10 min"), QStringLiteral("30 min")}));
    pressOk(&dialog);
    QCOMPARE(record.presets, QList<int>({900, 300, 600, 1800}));
    QCOMPARE(storedPresets(), QList<int>({900, 300, 600, 1800}));
}

void TestSettingsTimer::removingEveryPresetStoresEmptyList()
{
    AppSettings record;
    record.presets = {300, 600};
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QListWidget *list = presetList(&dialog);
    QPushButton *remove = button(&dialog, QStringLiteral("Remove"));

    // Nothing is current in a fresh list, so Remove has nothing to take and both presets stay.
    QCOMPARE(list->currentItem(), nullptr);
    click(remove);
    QCOMPARE(list->count(), 2);

    // The last row goes first, so that row 0 is still the 5 min preset afterwards.
    list->setCurrentRow(1);
    click(remove);
    QCOMPARE(itemTexts(list), QStringList{QStringLiteral("5 min")});
    list->setCurrentRow(0);
    click(remove);
    QCOMPARE(list->count(), 0);
    // Remove on an empty list must do nothing.
    click(remove);

    pressOk(&dialog);
    QCOMPARE(record.presets, QList<int>());
    QCOMPARE(stored(QStringLiteral("presets/size")).toInt(), 0);
}

// Tab into the list makes its first preset current without selecting it;
// Remove then leaves the list alone.
void TestSettingsTimer::removeTakesOnlySelectedPreset()
{
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    // Keyboard focus needs an active window and a visible list, so the window is activated and the
    // Timer tab brought to the front first.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.findChild<QTabWidget *>()->setCurrentIndex(TimerTab);
    QListWidget *list = presetList(&dialog);
    list->setFocus(Qt::TabFocusReason);
    // Current and selected are separate states in Qt's item views. This is the case where they
    // differ, and Remove has to go by the selection.
    QVERIFY(list->currentItem());
    QVERIFY(list->selectedItems().isEmpty());

    click(button(&dialog, QStringLiteral("Remove")));
    QCOMPARE(list->count(), 4);

    // Item rectangles are in viewport coordinates, so the click goes to the viewport. It selects
    // "15 min", which Remove then takes.
    const QRect third = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    click(button(&dialog, QStringLiteral("Remove")));
    QCOMPARE(itemTexts(list), QStringList({QStringLiteral("5 min"), QStringLiteral("10 min"),
                                           QStringLiteral("30 min")}));
}

TESSARIN_TEST_MAIN(TestSettingsTimer)
#include "tst_settingstimer.moc"
