/*
 * Holds a SteadyLabel against a plain QLabel given the same text, alignment and style sheet, so
 * the QLabel's behaviour serves as the expected result. Size hints are compared after one change
 * to both labels, and rendered images are compared pixel by pixel for transparent text. The last
 * test puts a label in a shown window, calls setColourSheet, and records through an event filter
 * how much gets repainted. It then compares the screen with a fresh full paint, so a repaint area
 * that is too small shows up as a difference.
 */
#include "steadylabel.h"
#include "testsupport.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <functional>

namespace {

// Each arg() call fills the lowest placeholder left, so the calls must come in the order colour,
// font size, vertical padding. For example arg("transparent").arg(48).arg(4) ends in "padding:4px
// 16px;" with a 48px font.
const QString sheet = QStringLiteral(
    "color:%1;font-size:%2px;font-weight:bold;font-family:monospace;padding:%3px 16px;");

// Renders without the DrawWindowBackground flag, so the fill colour stays visible wherever the
// label itself paints nothing.
QImage draw(QLabel &label)
{
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without a fixed fill two equal labels could give
    // different images.
    image.fill(QColor(0x20, 0x30, 0x40));
    QPainter painter(&image);
    label.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Collects the areas `widget` paints.
class PaintRecorder : public QObject
{
public:
    // Keeps a reference to the caller's region, which must therefore outlive the recorder.
    PaintRecorder(QWidget *widget, QRegion &painted)
        : widget(widget)
        , painted(painted)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Adds up the areas of successive paint events, so a repaint split over several events
        // still counts in full.
        if (watched == widget && event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets the event go on to the widget, which still has to paint itself.
        return false;
    }

private:
    QWidget *const widget;
    QRegion &painted;
};

} // namespace

class TestSteadyLabel : public QObject
{
    Q_OBJECT

private slots:
    void sizesFollowWhatMatters_data();
    void sizesFollowWhatMatters();
    void transparentTextLooksTheSame_data();
    void transparentTextLooksTheSame();
    void colourSheetRepaintsTheText_data();
    void colourSheetRepaintsTheText();
};

using Change = std::function<void(QLabel &)>;
// Lets a Change travel in a QVariant, which is how QtTest stores the values of a data column.
Q_DECLARE_METATYPE(Change)

void TestSteadyLabel::sizesFollowWhatMatters_data()
{
    QTest::addColumn<Change>("change");

    // Builds a change that swaps the whole sheet. The labels start from #00cc00, 48 and 4, so each
    // styled row differs from that in one value.
    const auto styled = [](const char *color, int px, int pad) {
        return Change(
            [=](QLabel &l) { l.setStyleSheet(sheet.arg(QLatin1String(color)).arg(px).arg(pad)); });
    };
    QTest::newRow("colour only") << styled("transparent", 48, 4);
    QTest::newRow("font size") << styled("#00cc00", 72, 4);
    QTest::newRow("padding") << styled("#00cc00", 48, 20);
    QTest::newRow("longer text") << Change([](QLabel &l) { l.setText(QStringLiteral("-100:00")); });
    QTest::newRow("shorter text") << Change([](QLabel &l) { l.setText(QStringLiteral("5")); });
    QTest::newRow("margin") << Change([](QLabel &l) { l.setMargin(9); });
    QTest::newRow("indent") << Change([](QLabel &l) { l.setIndent(30); });
    QTest::newRow("alignment") << Change([](QLabel &l) { l.setAlignment(Qt::AlignLeft); });
    QTest::newRow("minimum size") << Change([](QLabel &l) { l.setMinimumSize(500, 120); });
    // The text gets a space as well, because wrapping needs a place to break the line.
    QTest::newRow("word wrap") << Change([](QLabel &l) {
        l.setWordWrap(true);
        l.setText(QStringLiteral("two words"));
    });
    QTest::newRow("rich text") << Change(
        [](QLabel &l) { l.setText(QStringLiteral("<b>05</b>:00")); });
}

// After any change the label reports the sizes a plain QLabel would: a
// stale size would let the layout cut the time off or leave a gap.
void TestSteadyLabel::sizesFollowWhatMatters()
{
    QFETCH(Change, change);

    SteadyLabel steady(QStringLiteral("05:00"));
    QLabel plain(QStringLiteral("05:00"));
    // The cast gives both list entries the type QLabel *, without which the list's type cannot be
    // deduced.
    for (QLabel *label : {static_cast<QLabel *>(&steady), &plain}) {
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(sheet.arg(QStringLiteral("#00cc00")).arg(48).arg(4));
        // The labels are not shown here, so the sheet's font and padding are applied explicitly
        // before measuring.
        label->ensurePolished();
    }
    // Measured once before the change, as a laid-out window would have.
    QCOMPARE(steady.sizeHint(), plain.sizeHint());
    change(steady);
    change(plain);
    QCOMPARE(steady.sizeHint(), plain.sizeHint());
    QCOMPARE(steady.minimumSizeHint(), plain.minimumSizeHint());
}

void TestSteadyLabel::transparentTextLooksTheSame_data()
{
    QTest::addColumn<QString>("extra");
    QTest::newRow("no background") << QString();
    // The background and the border must still be drawn although the text is invisible.
    QTest::newRow("background and border")
        << QStringLiteral("background-color:#803040;border:3px solid #ffffff;");
}

// Skipping text that has no colour leaves what a QLabel draws.
void TestSteadyLabel::transparentTextLooksTheSame()
{
    QFETCH(QString, extra);

    SteadyLabel steady(QStringLiteral("00:00"));
    QLabel plain(QStringLiteral("00:00"));
    for (QLabel *label : {static_cast<QLabel *>(&steady), &plain}) {
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(sheet.arg(QStringLiteral("transparent")).arg(48).arg(4) + extra);
        // Both images take their size from the label, so the labels need the same fixed size to be
        // comparable.
        label->resize(300, 80);
    }
    QCOMPARE(draw(steady), draw(plain));
}

void TestSteadyLabel::colourSheetRepaintsTheText_data()
{
    QTest::addColumn<QString>("to");
    // True where the repaint should stay narrower than half the label, false where it should be
    // wider.
    QTest::addColumn<bool>("justTheText");

    const auto styled = [](const char *color, int pad, const char *extra = "") -> QString {
        return sheet.arg(QLatin1String(color)).arg(48).arg(pad) + QLatin1String(extra);
    };
    QTest::newRow("colour") << styled("#ff2200", 4) << true;
    QTest::newRow("transparent") << styled("transparent", 4) << true;
    QTest::newRow("padding") << styled("#ff2200", 12) << false;
    QTest::newRow("background") << styled("#ff2200", 4, "background-color:#803040;") << false;
    // Has a new colour too, but the font goes from 48 to 40 px, so the old and new text cover
    // different areas and a repaint of the text alone is not expected.
    QTest::newRow("font size") << sheet.arg(QStringLiteral("#ff2200")).arg(40).arg(4) << false;
}

// A sheet that changes only the text's colour repaints around the text;
// any other change repaints the whole label. Either way the screen shows
// what a paint of the whole label gives.
void TestSteadyLabel::colourSheetRepaintsTheText()
{
    QFETCH(QString, to);
    QFETCH(bool, justTheText);

    QWidget window;
    window.setStyleSheet(QStringLiteral("background-color:#1c1c1c;"));
    window.resize(600, 100);
    auto *label = new SteadyLabel(QStringLiteral("00:00"), &window);
    label->setAlignment(Qt::AlignCenter);
    // The label is far wider than its centred text, which lets the width check below tell a text
    // repaint from a full one.
    label->setGeometry(0, 10, 600, 80);
    label->setStyleSheet(sheet.arg(QStringLiteral("#00cc00")).arg(48).arg(4));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QRegion painted;
    // Installed only after the window is exposed, so that the first full paint is not counted.
    PaintRecorder recorder(label, painted);
    label->setColourSheet(to);
    QCOMPARE(label->styleSheet(), to);
    // Delivers the pending update request at once, so the repaint has happened before the region
    // is checked.
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    QVERIFY(!painted.isEmpty());
    // The limit is 600 / 2 = 300 px: a colour change must stay below it, any other row must reach
    // it.
    QCOMPARE(painted.boundingRect().width() < label->width() / 2, justTheText);

    // Reads the pixels really on screen, including those the partial repaint left alone, whereas
    // grab() below paints the whole window anew. Both are converted to one format so that they can
    // be compared.
    const QImage screen =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), full.size());
    QVERIFY(screen == full);
}

TESSARIN_TEST_MAIN(TestSteadyLabel)
#include "tst_steadylabel.moc"
