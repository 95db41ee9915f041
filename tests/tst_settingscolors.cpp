/*
 * Drives a SettingsDialog through its Colors tab and compares what the widgets show, what the
 * AppSettings record holds and what reaches the store. The tests that edit click their way through
 * the dialog, answer a modal picker where one opens, and then press OK. Until OK the edits live in
 * the widgets alone; OK copies them into the record and saves it. The helpers from
 * SettingsDialogProbe find widgets by their visible text, so a changed label in the dialog breaks
 * these tests too.
 */
#include "appsettings.h"
#include "settingsdialog.h"
#include "settingsdialogprobe.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

using namespace SettingsDialogProbe;

// The Colors tab: colour buttons, the colour picker and the background image.
class TestSettingsColors : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each data row as well as each plain test, so a value saved by one
    // row cannot satisfy the checks of the next.
    void init() { TestSupport::clearStore(); }

    void colorButtonText_data();
    void colorButtonText();
    void colorRowsWriteTheirFields_data();
    void colorRowsWriteTheirFields();
    void cancelledColorPickerChangesNothing();
    void backgroundImage_data();
    void backgroundImage();
    void imageBoxWithoutImageIsStoredAsIs();
};

namespace {

// Ties the row text in the dialog to the key in the store and the field in the record. The member
// pointer lets one loop read the same field from the edited record and from a default one.
struct ColorRow
{
    const char *label;
    const char *key;
    QColor AppSettings::*field;
};

// colorRowsWriteTheirFields_data() counts up to SettingsDialog::kColorCount and indexes this table
// with it, so the table needs at least that many entries.
const ColorRow kColorRows[] = {
    {"Background", "bgColor", &AppSettings::bgColor},
    {"Timer \u2014 normal", "timerColorNormal", &AppSettings::timerColorNormal},
    {"Timer \u2014 warning", "timerColorWarning", &AppSettings::timerColorWarning},
    {"Timer \u2014 critical", "timerColorCritical", &AppSettings::timerColorCritical},
    {"Clock", "clockColor", &AppSettings::clockColor},
    {"Message", "messageColor", &AppSettings::messageColor},
};

// Must match the dialog's style sheet character for character, since the tests compare whole
// strings.
QString colorStyle(const QString &background, const QString &text)
{
    return QStringLiteral("background-color:%1;color:%2;border:1px solid #555;border-radius:3px;")
        .arg(background, text);
}

} // namespace

// Pins the brightness at which the text flips from white to black: grey 128 still gets white, 129
// gets black. The channels do not count equally: full red gets white text while full green gets
// black, and green at 204 falls back to white.
void TestSettingsColors::colorButtonText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("textColor");
    QTest::addColumn<QString>("buttonText");

    QTest::newRow("grey 128 is dark") << QColor(128, 128, 128) << "#ffffff"
                                      << "#808080";
    QTest::newRow("grey 129 is light") << QColor(129, 129, 129) << "#000000"
                                       << "#818181";
    QTest::newRow("red is dark") << QColor(255, 0, 0) << "#ffffff"
                                 << "#FF0000";
    QTest::newRow("green is light") << QColor(0, 255, 0) << "#000000"
                                    << "#00FF00";
    QTest::newRow("default timer green") << QColor(0, 204, 0) << "#ffffff"
                                         << "#00CC00";
    QTest::newRow("black") << QColor(0, 0, 0) << "#ffffff"
                           << "#000000";
    QTest::newRow("white") << QColor(255, 255, 255) << "#000000"
                           << "#FFFFFF";
}

void TestSettingsColors::colorButtonText()
{
    QFETCH(QColor, color);
    QFETCH(QString, textColor);
    QFETCH(QString, buttonText);

    AppSettings record;
    record.bgColor = color;
    SettingsDialog dialog(&record, nullptr);
    QPushButton *button = colorButton(&dialog, "Background");
    QVERIFY(button);
    // color.name() gives lower-case hex, while the button's text is expected in upper case. Grey
    // 129 is the same either way, but white is #ffffff in the style and #FFFFFF in the text.
    QCOMPARE(button->styleSheet(), colorStyle(color.name(), textColor));
    QCOMPARE(button->text(), buttonText);
}

void TestSettingsColors::colorRowsWriteTheirFields_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < SettingsDialog::kColorCount; ++row)
        QTest::newRow(kColorRows[row].key) << row;
}

void TestSettingsColors::colorRowsWriteTheirFields()
{
    QFETCH(int, row);
    const QColor picked(0x12, 0x34, 0x56);
    const ColorRow &tested = kColorRows[row];

    AppSettings record;
    const AppSettings defaults;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    // Copied out of the picker and compared after the click, because a failing QCOMPARE inside the
    // lambda would only leave the lambda and not the test.
    QColor initial;
    QString title;
    // Has to be set up before the click that opens the picker, since the checks after the click
    // already expect its answer.
    answerNextModal<QColorDialog>([&](QColorDialog *picker) {
        initial = picker->currentColor();
        title = picker->windowTitle();
        picker->setCurrentColor(picked);
        picker->accept();
    });
    QPushButton *button = colorButton(&dialog, tested.label);
    click(button);

    QCOMPARE(initial, defaults.*tested.field);
    QCOMPARE(title, QStringLiteral("Pick colour"));
    QCOMPARE(button->text(), QStringLiteral("#123456"));
    QCOMPARE(button->styleSheet(),
             colorStyle(QStringLiteral("#123456"), QStringLiteral("#ffffff")));
    // The button shows the new colour, but the record must keep the old one until OK.
    QCOMPARE(record.*tested.field, defaults.*tested.field);

    pressOk(&dialog);
    for (const ColorRow &other : kColorRows) {
        // Compares addresses, which works because tested is a reference into the same table. Only
        // the picked row may differ; the others must still hold their defaults, so a row wired to
        // the wrong field shows up here.
        const QColor expected = &other == &tested ? picked : defaults.*other.field;
        QCOMPARE(record.*other.field, expected);
        QCOMPARE(stored(QString::fromLatin1(other.key)).toString(), expected.name());
    }
}

// Sets blue in the picker before rejecting it, so the test fails if the dialog takes the picker's
// current colour without looking at how it was closed.
void TestSettingsColors::cancelledColorPickerChangesNothing()
{
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QPushButton *button = colorButton(&dialog, "Timer \u2014 warning");
    QVERIFY(button);
    const QString style = button->styleSheet();
    answerNextModal<QColorDialog>([](QColorDialog *picker) {
        picker->setCurrentColor(Qt::blue);
        picker->reject();
    });
    click(button);

    QCOMPARE(button->styleSheet(), style);
    QCOMPARE(button->text(), QStringLiteral("#FF8800"));
    pressOk(&dialog);
    QCOMPARE(record.timerColorWarning, QColor(0xff, 0x88, 0x00));
    // The store holds the lower-case name even though the button shows #FF8800.
    QCOMPARE(stored(QStringLiteral("timerColorWarning")).toString(), QStringLiteral("#ff8800"));
}

// The rows that start with an image leave bgImageEnabled at its default, so the cancelled browse
// expects old.png with the box still unchecked. Only a picked file checks the box, and Clear
// unchecks it again.
void TestSettingsColors::backgroundImage_data()
{
    QTest::addColumn<bool>("startWithImage");
    QTest::addColumn<bool>("pick");
    QTest::addColumn<bool>("clearAfter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("storedName");

    QTest::newRow("browse checks the box")
        << false << true << false << "stage.png" << true << "stage.png";
    QTest::newRow("clear unchecks it") << false << true << true << "None" << false << "";
    QTest::newRow("cancelled browse keeps old image")
        << true << false << false << "old.png" << false << "old.png";
    QTest::newRow("clear a stored image") << true << false << true << "None" << false << "";
}

void TestSettingsColors::backgroundImage()
{
    QFETCH(bool, startWithImage);
    QFETCH(bool, pick);
    QFETCH(bool, clearAfter);
    QFETCH(QString, label);
    QFETCH(bool, checked);
    QFETCH(QString, storedName);

    QTemporaryDir dir;
    // The picker gets a file that exists to select. It can be empty, as the checks concern its
    // name and path; old.png is never created, because only its name is shown.
    const QString chosen = dir.filePath(QStringLiteral("stage.png"));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString old = dir.filePath(QStringLiteral("old.png"));

    AppSettings record;
    if (startWithImage)
        record.bgImagePath = old;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    QPushButton *browse = button(&dialog, QStringLiteral("Browse\u2026"));
    QVERIFY(browse);
    // Takes the first label under the button's own parent, which ties the file name to this Browse
    // row.
    auto *nameLabel = browse->parentWidget()->findChild<QLabel *>();
    QCOMPARE(nameLabel->text(),
             startWithImage ? QStringLiteral("old.png") : QStringLiteral("None"));

    QString caption;
    QStringList filters;
    answerNextModal<QFileDialog>([&](QFileDialog *picker) {
        caption = picker->windowTitle();
        filters = picker->nameFilters();
        if (pick) {
            picker->selectFile(chosen);
            static_cast<QDialog *>(picker)->accept(); // QFileDialog hides its override

        } else {
            picker->reject();
        }
    });
    click(browse);
    QCOMPARE(caption, QStringLiteral("Select background image"));
    QCOMPARE(filters, QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)")});
    // Searches the Colors page only, so a Clear button on another tab cannot be hit.
    if (clearAfter)
        click(button(page(&dialog, ColorsTab), QStringLiteral("Clear")));

    QAbstractButton *box =
        toggle(&dialog, QStringLiteral("Use image instead of background colour"));
    QVERIFY(box);
    QCOMPARE(nameLabel->text(), label);
    QCOMPARE(box->isChecked(), checked);
    // Neither browsing nor clearing may touch the record before OK.
    QCOMPARE(record.bgImagePath, startWithImage ? old : QString());

    pressOk(&dialog);
    // An empty name must stay an empty path; joined to the folder it would give the folder itself.
    const QString expectedPath = storedName.isEmpty() ? QString() : dir.filePath(storedName);
    QCOMPARE(record.bgImagePath, expectedPath);
    QCOMPARE(record.bgImageEnabled, checked);
    QCOMPARE(stored(QStringLiteral("bgImagePath")).toString(), expectedPath);
    QCOMPARE(stored(QStringLiteral("bgImageEnabled")).toBool(), checked);
}

// The box and the path are independent: the dialog neither refuses nor resets a checked box that
// has no image.
void TestSettingsColors::imageBoxWithoutImageIsStoredAsIs()
{
    AppSettings record;
    SettingsDialog dialog(&record, nullptr);
    dialog.show();
    click(toggle(&dialog, QStringLiteral("Use image instead of background colour")));
    pressOk(&dialog);
    QCOMPARE(record.bgImageEnabled, true);
    QCOMPARE(record.bgImagePath, QString());
    QCOMPARE(stored(QStringLiteral("bgImageEnabled")).toBool(), true);
    QCOMPARE(stored(QStringLiteral("bgImagePath")).toString(), QString());
}

TESSARIN_TEST_MAIN(TestSettingsColors)
#include "tst_settingscolors.moc"
