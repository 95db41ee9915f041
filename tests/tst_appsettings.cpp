/*
 * Checks how AppSettings reads a settings store into its fields and writes them back. A test
 * either plants raw values through the shared TestSupport::store() or saves an AppSettings, then
 * compares what a fresh object loads, or what the store itself holds. Reading is expected to
 * repair or limit bad values, while saving writes fields as they stand, so the two directions are
 * tested apart. All tests work on one store, which therefore has to be emptied between them.
 */
#include "appsettings.h"
#include "settingsfields.h"
#include "testsupportcore.h"

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a key planted
    // by one row cannot change the result of the next.
    void init() { TestSupport::clearStore(); }

    void emptyStoreGivesDefaults();
    void clampsIntegers_data();
    void clampsIntegers();
    void readsColours_data();
    void readsColours();
    void readsPresets_data();
    void readsPresets();
    void hugePresetSizeReadsOnlyStoredEntries();
    void savesEveryKey();
    void savesColourWithoutAlpha();
    void saveDoesNotClamp();
    void roundTripsShrunkPresetList();
    void emptyPresetListComesBackAsDefaults();
};

namespace {

// Syncs first, so that values still pending in the shared store are written out before load()
// reads them. Tests can therefore call setValue() or save() and go straight to this.
AppSettings loaded()
{
    TestSupport::store().sync();
    AppSettings s;
    s.load();
    return s;
}

// Keys of entries count from 0, but QSettings numbers array elements from 1, so {0, 60} becomes
// presets/1/val. The size is written as given, never derived from entries, which lets a test make
// the two disagree. Elements already in the store are not removed.
void writePresetArray(int size, const QMap<int, QVariant> &entries)
{
    QSettings &store = TestSupport::store();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        store.setValue(QStringLiteral("presets/%1/val").arg(it.key() + 1), it.value());
    store.setValue(QStringLiteral("presets/size"), size);
    store.sync();
}

} // namespace

void TestAppSettings::emptyStoreGivesDefaults()
{
    const AppSettings s = loaded();
    QCOMPARE(s.clock24hr, true);
    QCOMPARE(s.clockShowSeconds, true);
    QCOMPARE(s.bgColor.name(), QStringLiteral("#000000"));
    QCOMPARE(s.timerColorNormal.name(), QStringLiteral("#00cc00"));
    QCOMPARE(s.timerColorWarning.name(), QStringLiteral("#ff8800"));
    QCOMPARE(s.timerColorCritical.name(), QStringLiteral("#ff2200"));
    QCOMPARE(s.clockColor.name(), QStringLiteral("#ffffff"));
    QCOMPARE(s.messageColor.name(), QStringLiteral("#ffff00"));
    QCOMPARE(s.timerFontSize, 300);
    QCOMPARE(s.clockFontSize, 80);
    QCOMPARE(s.messageFontSize, 36);
    QCOMPARE(s.defaultDuration, 300);
    QCOMPARE(s.warningThreshold, 60);
    QCOMPARE(s.overtimeEnabled, true);
    QCOMPARE(s.blinkEnabled, true);
    // The round brackets are needed: without them the preprocessor would split the macro's
    // arguments at the commas inside the braces.
    QCOMPARE(s.presets, QList<int>({300, 600, 900, 1800}));
    QCOMPARE(s.bgImagePath, QString());
    QCOMPARE(s.bgImageEnabled, false);
    QCOMPARE(s.soundFilePath, QString());
    QCOMPARE(s.soundEnabled, false);
    QCOMPARE(s.shortcutStartPause, QStringLiteral("Space"));
    QCOMPARE(s.shortcutReset, QStringLiteral("R"));
    QCOMPARE(s.shortcutPlusMin, QStringLiteral("Up"));
    QCOMPARE(s.shortcutMinusMin, QStringLiteral("Down"));
    QCOMPARE(s.shortcutToggleOutput, QStringLiteral("O"));
}

void TestAppSettings::clampsIntegers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("timer font too large") << "timerFontSize" << QVariant(1000) << 550;
    QTest::newRow("timer font too small") << "timerFontSize" << QVariant(5) << 30;
    QTest::newRow("timer font in range") << "timerFontSize" << QVariant(120) << 120;
    // Text that is no number ends where a stored 0 would, at the lower limit of 30, and not at the
    // default of 300.
    QTest::newRow("timer font text") << "timerFontSize" << QVariant("big") << 30;
    QTest::newRow("clock font too large") << "clockFontSize" << QVariant(301) << 300;
    QTest::newRow("clock font negative") << "clockFontSize" << QVariant(-40) << 20;
    QTest::newRow("message font too large") << "messageFontSize" << QVariant(151) << 150;
    QTest::newRow("message font too small") << "messageFontSize" << QVariant(11) << 12;
    QTest::newRow("duration negative") << "defaultDuration" << QVariant(-5) << 0;
    // The upper limit is 999 minutes: 999 * 60 = 59940 seconds.
    QTest::newRow("duration too large") << "defaultDuration" << QVariant(100000) << 59940;
    QTest::newRow("duration numeric text") << "defaultDuration" << QVariant("90") << 90;
    // The text must be a number as a whole. The leading 12 is not picked out, so this gives 0,
    // while "90" above gives 90.
    QTest::newRow("duration partly numeric") << "defaultDuration" << QVariant("12abc") << 0;
    QTest::newRow("threshold zero") << "warningThreshold" << QVariant(0) << 1;
    QTest::newRow("threshold text") << "warningThreshold" << QVariant("soon") << 1;
    QTest::newRow("threshold too large") << "warningThreshold" << QVariant(3601) << 3600;
}

void TestAppSettings::clampsIntegers()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, expected);

    TestSupport::store().setValue(key, stored);
    AppSettings s = loaded();
    // intField() finds the field that goes with the key, so one test body serves rows for
    // different settings.
    QCOMPARE(SettingsFields::intField(s, key), expected);
}

void TestAppSettings::readsColours_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");

    QTest::newRow("hex") << QVariant("#123456") << true << "#123456";
    QTest::newRow("upper-case hex") << QVariant("#ABCDEF") << true << "#abcdef";
    QTest::newRow("named") << QVariant("red") << true << "#ff0000";
    // An unreadable colour is expected to load as an invalid QColor. It does not fall back to the
    // default white, which applies when the key is absent.
    QTest::newRow("garbage") << QVariant("not a colour") << false << "";
    QTest::newRow("number") << QVariant(42) << false << "";
}

void TestAppSettings::readsColours()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, valid);
    QFETCH(QString, name);

    TestSupport::store().setValue(QStringLiteral("clockColor"), stored);
    const AppSettings s = loaded();
    QCOMPARE(s.clockColor.isValid(), valid);
    // An invalid QColor still returns "#000000" from name(), so the name says something only when
    // the colour is valid.
    if (valid)
        QCOMPARE(s.clockColor.name(), name);
    // This key was never stored, so it must keep its default whatever clockColor held.
    QCOMPARE(s.messageColor.name(), QStringLiteral("#ffff00"));
}

void TestAppSettings::readsPresets_data()
{
    using Entries = QMap<int, QVariant>;
    QTest::addColumn<int>("size");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QList<int>>("expected");

    const QList<int> defaults{300, 600, 900, 1800};
    QTest::newRow("size 0") << 0 << Entries{} << defaults;
    // The size decides: with 0 the leftover 42 is ignored, the list is empty and the defaults step
    // in.
    QTest::newRow("size 0 with stale entries") << 0 << Entries{{0, 42}} << defaults;
    QTest::newRow("in stored order")
        << 3 << Entries{{0, 900}, {1, 60}, {2, 900}} << QList<int>{900, 60, 900};
    // A gap before a later entry reads as 0, so the entries after it keep their positions.
    QTest::newRow("second lacks val")
        << 3 << Entries{{0, 120}, {2, 240}} << QList<int>{120, 0, 240};
    QTest::newRow("non-numeric entry") << 2 << Entries{{0, "abc"}, {1, 45}} << QList<int>{0, 45};
    QTest::newRow("size hides longer tail")
        << 2 << Entries{{0, 10}, {1, 20}, {2, 30}} << QList<int>{10, 20};
    // Unlike the integer settings above, presets are not clamped.
    QTest::newRow("zero and negative kept") << 2 << Entries{{0, 0}, {1, -30}} << QList<int>{0, -30};

    // Damaged stores: the work follows the entries present, never the size.
    QTest::newRow("one entry far out") << 2000000000 << Entries{{999999, 42}} << defaults;
    QTest::newRow("one entry at the last index")
        << 2000000000 << Entries{{1999999998, 42}} << defaults;
    // The gap up to the far entry is not filled with zeros as the small gap above is: the result
    // is just 90.
    QTest::newRow("far entry after a real one")
        << 2000000000 << Entries{{0, 90}, {999999, 42}} << QList<int>{90};
    QList<int> thousand;
    Entries many;
    for (int i = 0; i < 1200; ++i) {
        many.insert(i, i + 1);
        if (i < 1000)
            thousand.append(i + 1);
    }
    // The values run from 1 to 1200 and the list must stop at 1000, although both the size and the
    // entries go further.
    QTest::newRow("at most a thousand") << 1200 << many << thousand;
}

void TestAppSettings::readsPresets()
{
    using Entries = QMap<int, QVariant>;
    QFETCH(int, size);
    // The alias keeps the comma of QMap<int, QVariant> out of the macro's arguments.
    QFETCH(Entries, entries);
    QFETCH(QList<int>, expected);

    writePresetArray(size, entries);
    QCOMPARE(loaded().presets, expected);
}

void TestAppSettings::hugePresetSizeReadsOnlyStoredEntries()
{
    writePresetArray(2000000000, {{0, 60}, {1, 120}, {2, 180}});
    QCOMPARE(loaded().presets, QList<int>({60, 120, 180}));

    // Without this the three entries above would stay in the store and be read again under the new
    // size.
    TestSupport::clearStore();
    writePresetArray(2000000000, {});
    QCOMPARE(loaded().presets, QList<int>({300, 600, 900, 1800}));
}

void TestAppSettings::savesEveryKey()
{
    AppSettings s;
    s.save();
    QSettings &store = TestSupport::store();
    store.sync();

    // childKeys() leaves out keys inside groups, so the presets array is checked separately below.
    // The comparison is exact: a setting that save() gains or loses must be changed in this list
    // too.
    QStringList keys = store.childKeys();
    keys.sort();
    QStringList expected{"bgColor",
                         "bgImageEnabled",
                         "bgImagePath",
                         "blinkEnabled",
                         "clock24hr",
                         "clockColor",
                         "clockFontSize",
                         "clockShowSeconds",
                         "defaultDuration",
                         "messageColor",
                         "messageFontSize",
                         "overtimeEnabled",
                         "shortcutMinusMin",
                         "shortcutPlusMin",
                         "shortcutReset",
                         "shortcutStartPause",
                         "shortcutToggleOutput",
                         "soundEnabled",
                         "soundFilePath",
                         "timerColorCritical",
                         "timerColorNormal",
                         "timerColorWarning",
                         "timerFontSize",
                         "warningThreshold"};
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(store.value("presets/size").toInt(), 4);
    // Elements count from 1, so the last of the four defaults is number 4.
    QCOMPARE(store.value("presets/4/val").toInt(), 1800);
    QCOMPARE(store.value("timerColorNormal").toString(), QStringLiteral("#00cc00"));
    QCOMPARE(store.value("shortcutStartPause").toString(), QStringLiteral("Space"));
}

void TestAppSettings::savesColourWithoutAlpha()
{
    AppSettings s;
    s.bgColor = QColor(0x11, 0x22, 0x33, 0x44);
    s.save();
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().value("bgColor").toString(), QStringLiteral("#112233"));
    // The alpha of 0x44 is lost on saving, so the colour comes back fully opaque.
    QCOMPARE(loaded().bgColor, QColor(0x11, 0x22, 0x33));
}

// Limits apply on loading only: 1000 reaches the store unchanged and becomes 550 when read.
void TestAppSettings::saveDoesNotClamp()
{
    AppSettings s;
    s.timerFontSize = 1000;
    s.save();
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().value("timerFontSize").toInt(), 1000);
    QCOMPARE(loaded().timerFontSize, 550);
}

// The second save is shorter than the first, and none of the six earlier values may show up behind
// 45 and 90. Only the loaded list is checked, not whether old elements remain in the store.
void TestAppSettings::roundTripsShrunkPresetList()
{
    AppSettings s;
    s.presets = {60, 120, 180, 240, 300, 360};
    s.save();
    s.presets = {45, 90};
    s.save();
    QCOMPARE(loaded().presets, QList<int>({45, 90}));
}

// A stored size of 0 loads like a store without presets, so an emptied list does not survive a
// save and reload.
void TestAppSettings::emptyPresetListComesBackAsDefaults()
{
    AppSettings s;
    s.presets.clear();
    s.save();
    TestSupport::store().sync();
    QCOMPARE(TestSupport::store().value("presets/size").toInt(), 0);
    QCOMPARE(loaded().presets, QList<int>({300, 600, 900, 1800}));
}

TESSARIN_CORE_TEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
