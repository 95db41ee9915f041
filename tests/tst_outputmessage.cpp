#include "outputfixture.h"
#include "testsupport.h"

#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>

using namespace OutputFixture;

namespace {

const QChar kEllipsis(0x2026);

// `count` words of ordinary lengths, numbered so that a cut shows.
QString words(int count)
{
    static const QStringList pool{QStringLiteral("please"),    QStringLiteral("wrap"),
                                  QStringLiteral("up"),        QStringLiteral("the"),
                                  QStringLiteral("questions"), QStringLiteral("now")};
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(pool.at(i % pool.size()) + QString::number(i));
    return out.join(QLatin1Char(' '));
}

// Splitting an empty text still gives one empty line, so the list is never empty and last() may be
// called on it.
QStringList lines(const QLabel *label)
{
    return label->text().split(QLatin1Char('\n'));
}

// Every line of the message inside the window's margins, and the whole
// block inside the window's height.
void verifyInside(const QLabel *label, const QWidget &window)
{
    const QFontMetrics metrics(label->font());
    const QPoint origin = label->mapTo(&window, QPoint());
    for (const QString &line : lines(label)) {
        const int width = metrics.horizontalAdvance(line);
        const int left = origin.x() + (label->width() - width) / 2;
        QVERIFY2(left >= 30 && left + width <= window.width() - 30,
                 qPrintable(QStringLiteral("\"%1\" spans %2..%3 of %4")
                                .arg(line)
                                .arg(left)
                                .arg(left + width)
                                .arg(window.width())));
    }
    // The label is at least as tall as its lines, and inside the window.
    const int block = int(lines(label).size()) * metrics.height();
    QVERIFY2(label->height() >= block && origin.y() >= 0 &&
                 origin.y() + label->height() <= window.height(),
             qPrintable(QStringLiteral("the message takes %1..%2 of %3 for %4 px of lines")
                            .arg(origin.y())
                            .arg(origin.y() + label->height())
                            .arg(window.height())
                            .arg(block)));
}

// Pixels of the window in the label's area that differ from the background.
QRect inkBox(const QImage &image, const QColor &background)
{
    // Starts null and grows by one pixel at a time; an image that is all background gives back an
    // empty rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The widths of the runs of inked columns, left to right, that blank
// stretches wider than the gap between letters part: the words as they stand.
QList<int> wordWidths(const QImage &image, const QColor &background)
{
    QList<int> widths;
    int run = 0;
    int blank = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        // Counts ink that is lighter than the background by more than 64 grey levels. Faint glyph
        // edges stay out, and so would text darker than the background.
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) - qGray(background.rgb()) > 64;
        if (ink) {
            if (blank >= 9 && run > 0) {
                widths.append(run);
                run = 0;
            } else {
                run += blank;
            }
            blank = 0;
            ++run;
        } else {
            ++blank;
        }
    }
    if (run > 0)
        widths.append(run);
    return widths;
}

} // namespace

class TestOutputMessage : public QObject
{
    Q_OBJECT

private slots:
    void wrapsThenShrinksThenElides_data();
    void wrapsThenShrinksThenElides();
    void sizeHoldsAcrossTicks();
    void pushesInOneTurnLayOutTheLast_data();
    void pushesInOneTurnLayOutTheLast();
    void flashInvertsThreeTimesThenStays();
    void flashNeedsAMessage();
    void newMessageEndsFlash();
    void mixedDirectionReadsAsInField_data();
    void mixedDirectionReadsAsInField();
};

// What each case must show: the whole text at its size, the whole text
// smaller, or the text cut at half size.
enum Expect { FullSize, Smaller, Cut };

void TestOutputMessage::wrapsThenShrinksThenElides_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("messageSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expect");

    const QSize hd(1920, 1080);
    QTest::newRow("hd, 5 words: one line") << hd << 72 << words(5) << int(FullSize);
    QTest::newRow("hd, 15 words: wrapped at full size") << hd << 72 << words(15) << int(FullSize);
    QTest::newRow("hd, 30 words: smaller") << hd << 72 << words(30) << int(Smaller);
    QTest::newRow("hd, 200 words: cut") << hd << 72 << words(200) << int(Cut);
    QTest::newRow("hd, 200 characters at the default size")
        << hd << 36 << words(25) << int(FullSize);
    QTest::newRow("hd, one long word: broken at half size")
        << hd << 72 << QString(100, QLatin1Char('W')) << int(Smaller);
    QTest::newRow("800x500, 10 words at 150: smaller")
        << QSize(800, 500) << 150 << words(10) << int(Smaller);
    QTest::newRow("phone portrait, a word wider than the line: smaller")
        << QSize(390, 844) << 80 << words(5) << int(Smaller);
    QTest::newRow("phone portrait, 12 words: cut")
        << QSize(390, 844) << 80 << words(12) << int(Cut);
    QTest::newRow("4k, 15 words") << QSize(3840, 2160) << 72 << words(15) << int(FullSize);
    QTest::newRow("letterbox 1000x150: the time leaves one line")
        << QSize(1000, 150) << 150 << words(25) << int(Cut);
    QTest::newRow("1280x720, 25 words at 150: cut at half size")
        << QSize(1280, 720) << 150 << words(25) << int(Cut);
}

void TestOutputMessage::wrapsThenShrinksThenElides()
{
    QFETCH(QSize, window);
    QFETCH(int, messageSize);
    QFETCH(QString, text);
    QFETCH(int, expect);

    Output out;
    out.settings.messageFontSize = messageSize;
    out.show(window.width(), window.height());
    out->setMessage(text);
    // Its lines are laid out when the event loop turns.
    QCoreApplication::processEvents();
    out->layout()->activate();

    const int full = std::max(8, int(std::lround(messageSize * window.height() / 1080.0)));
    const int px = pixelSize(out.message());
    const QStringList shown = lines(out.message());
    QVERIFY(shown.size() <= 3);
    QVERIFY(px >= (full + 1) / 2 && px <= full);
    QVERIFY(!out.message()->wordWrap());
    switch (Expect(expect)) {
    case FullSize:
        QCOMPARE(px, full);
        break;
    case Smaller:
        QVERIFY2(px < full, qPrintable(QString::number(px)));
        break;
    case Cut:
        QCOMPARE(px, (full + 1) / 2);
        QVERIFY(shown.last().endsWith(kEllipsis));
        break;
    }
    if (expect != Cut) {
        // Never cut: the lines are the text, broken at its blanks.
        const QString joined = shown.join(QLatin1Char(' '));
        if (text.contains(QLatin1Char(' ')))
            QCOMPARE(joined, text);
        else
            QCOMPARE(shown.join(QString()), text);
        QVERIFY(!joined.contains(kEllipsis));
    }
    verifyInside(out.message(), *out);
}

void TestOutputMessage::sizeHoldsAcrossTicks()
{
    Output out;
    out.settings.messageFontSize = 72;
    out.show(1920, 1080);
    out->setMessage(words(40));
    // Its lines are laid out when the event loop turns.
    QCoreApplication::processEvents();
    const QString sheet = out.message()->styleSheet();
    const QString text = out.message()->text();
    for (const int s : {299, 61, 9, 0, -1, -600}) {
        out->onTimerTick(s);
        QCOMPARE(out.message()->styleSheet(), sheet);
        QCOMPARE(out.message()->text(), text);
    }
}

void TestOutputMessage::pushesInOneTurnLayOutTheLast_data()
{
    QTest::addColumn<QStringList>("pushes"); // an empty one clears
    QTest::addColumn<QString>("shown");

    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(words(10 + i % 40) + QStringLiteral(" push%1").arg(i));
    QTest::newRow("100 messages") << hundred << hundred.last();
    QTest::newRow("100 messages, then cleared") << (hundred + QStringList{QString()}) << QString();
    QTest::newRow("cleared, then a message")
        << QStringList{QString(), QStringLiteral("Wrap up")} << QStringLiteral("Wrap up");
}

// Pushed faster than the stage draws, in one turn of the event loop: the
// window's message is the newest at once, and when the loop turns the last
// one is laid out, once, and is what the stage shows.
void TestOutputMessage::pushesInOneTurnLayOutTheLast()
{
    QFETCH(QStringList, pushes);
    QFETCH(QString, shown);

    Output out;
    out.settings.messageFontSize = 72;
    out.show(1920, 1080);
    out->setMessage(QStringLiteral("Doors close in five minutes"));
    QCoreApplication::processEvents();
    const QString before = out.message()->text();
    const int layouts = out->messageLayouts();
    for (const QString &text : std::as_const(pushes)) {
        if (text.isEmpty())
            out->clearMessage();
        else
            out->setMessage(text);
        QCOMPARE(out->message(), text);
    }
    QCOMPARE(out->messageLayouts(), layouts);
    QCOMPARE(out.message()->text(), before);

    QCoreApplication::processEvents();
    QCOMPARE(out->messageLayouts(), layouts + 1);
    QCOMPARE(lines(out.message()).join(QLatin1Char(' ')), shown);
    // Laid out for that text: what a window given only it shows.
    Output alone;
    alone.settings.messageFontSize = 72;
    alone.show(1920, 1080);
    alone->setMessage(shown);
    QCoreApplication::processEvents();
    QCOMPARE(out.message()->text(), alone.message()->text());
    QCOMPARE(out.message()->styleSheet(), alone.message()->styleSheet());
}

// Inverted at steps 1, 3 and 5 of six, plain from the sixth on.
void TestOutputMessage::flashInvertsThreeTimesThenStays()
{
    Output out;
    out.show(960, 540);
    out->setMessage(QStringLiteral("Wrap up"));
    const QString plain = out.message()->styleSheet();
    // The spy is made after setMessage(), so that change is not counted and the two signals
    // expected below belong to the flash alone.
    QSignalSpy changes(&*out, &OutputWindow::contentChanged);
    out->flashMessage();
    const int id = out->messageFlash();
    QVERIFY(id > 0);
    QStringList phases;
    for (int step = 0; step < 6; ++step) {
        // The phase is noted before the tick that ends it, so step 0 sees the state flashMessage()
        // itself set up, and the sixth tick finishes the flash.
        phases.append(out->messageInverted() ? QStringLiteral("on") : QStringLiteral("off"));
        QVERIFY(out.message()->styleSheet().contains(QStringLiteral("background-color:#")) ==
                out->messageInverted());
        QVERIFY(QMetaObject::invokeMethod(&*out, "tickFlash"));
    }
    QCOMPARE(phases.join(QLatin1Char(' ')), QStringLiteral("on off on off on off"));
    QCOMPARE(out->messageFlash(), 0);
    QCOMPARE(out.message()->styleSheet(), plain);
    QCOMPARE(out.message()->text(), QStringLiteral("Wrap up"));
    // Start and end of the flash are reported, the steps between are not.
    QCOMPARE(changes.count(), 2);
    out->flashMessage();
    // An id of 0 means that no flash is running. A later flash gets a higher id than the one
    // before, so a repeat can be told from the flash already seen.
    QVERIFY(out->messageFlash() > id);
}

void TestOutputMessage::flashNeedsAMessage()
{
    Output out;
    out->flashMessage();
    QCOMPARE(out->messageFlash(), 0);
    out->setMessage(QStringLiteral("Hello"));
    // Starts a flash while there is a message, so that clearing the message has something to end.
    out->flashMessage();
    out->clearMessage();
    QCOMPARE(out->messageFlash(), 0);
    QVERIFY(!out->messageInverted());
}

void TestOutputMessage::newMessageEndsFlash()
{
    Output out;
    out->setMessage(QStringLiteral("One"));
    out->flashMessage();
    out->setMessage(QStringLiteral("Two"));
    // Its lines are laid out when the event loop turns.
    QCoreApplication::processEvents();
    QCOMPARE(out->messageFlash(), 0);
    QCOMPARE(out.message()->styleSheet(),
             messageStyle.arg(out.settings.messageColor.name()).arg(pixelSize(out.message())));
}

void TestOutputMessage::mixedDirectionReadsAsInField_data()
{
    // The first letter with a direction of its own sets the direction of the whole line, and
    // digits have none. The rows cover both starting directions and a number standing between the
    // two scripts.
    QTest::addColumn<QString>("text");
    QTest::newRow("Hebrew first") << QStringLiteral("שלום Hello to all");
    QTest::newRow("Arabic first") << QStringLiteral("مرحبا Tessarin 2 friends");
    QTest::newRow("English first") << QStringLiteral("Hello שלום world עולם");
    QTest::newRow("Hebrew, a number, English") << QStringLiteral("אולם 3 Hall three");
}

// The message on stage and the text in a line edit, in the same font and
// size, are the same picture: the words stand in the same order.
void TestOutputMessage::mixedDirectionReadsAsInField()
{
    QFETCH(QString, text);
    Output out;
    out.settings.messageColor = Qt::white;
    out.settings.messageFontSize = 72; // 36 px at 540
    out.show(960, 540);
    out->setMessage(text);
    // Its lines are laid out when the event loop turns.
    QCoreApplication::processEvents();
    QCOMPARE(lines(out.message()).size(), 1);

    QLineEdit field;
    field.setStyleSheet(QStringLiteral("QLineEdit { color:#ffffff; background:%1; border:none;"
                                       " padding:0; font-size:%2px; }")
                            .arg(background.name())
                            .arg(pixelSize(out.message())));
    field.setFont(out.message()->font());
    field.setText(text);
    field.resize(900, 80);
    field.setCursorPosition(0);
    field.setReadOnly(true);

    const QImage stage =
        out->grab(out.message()->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage typed = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect stageInk = inkBox(stage, background);
    const QRect typedInk = inkBox(typed, background);
    QVERIFY(!stageInk.isEmpty() && !typedInk.isEmpty());
    const QList<int> stageWords = wordWidths(stage.copy(stageInk), background);
    const QList<int> typedWords = wordWidths(typed.copy(typedInk), background);
    // The comparison can tell: the field forced the other way reads otherwise.
    QImage forced(stage.size(), QImage::Format_RGB32);
    forced.fill(background);
    {
        QPainter painter(&forced);
        painter.setPen(Qt::white);
        painter.setFont(out.message()->font());
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(text.isRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
        painter.drawText(QRectF(forced.rect()), text, option);
    }
    QVERIFY(wordWidths(forced.copy(inkBox(forced, background)), background) != typedWords);
    QCOMPARE(stageWords.size(), typedWords.size());
    for (qsizetype i = 0; i < stageWords.size(); ++i)
        QVERIFY2(qAbs(stageWords.at(i) - typedWords.at(i)) <= 2,
                 qPrintable(QStringLiteral("word %1: %2 px on stage, %3 px in the field")
                                .arg(i)
                                .arg(stageWords.at(i))
                                .arg(typedWords.at(i))));
}

// The class with Q_OBJECT is declared in this source file, so the code moc generates for it is
// included here, below the class.
TESSARIN_TEST_MAIN(TestOutputMessage)
#include "tst_outputmessage.moc"
