/*
 * Checks the cleaning of text from outside against tables of raw input and expected result. Each
 * row of the first table runs one input through both oneLine() and withBreaks(), which differ in
 * what they make of a line break; the second table covers asRichText(), which cleans and then
 * escapes. The tests need no window and share no state.
 */
#include "displaytext.h"
#include "testsupportcore.h"

#include <QTextDocument>

// Text from outside as the program shows it: one line (or notes with their
// breaks), no control characters, no direction overrides; and as rich text
// that shows it as written.
class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void cleansText_data();
    void cleansText();
    void cleanTextIsKept();
    void richTextShowsEveryCharacter_data();
    void richTextShowsEveryCharacter();
};

void TestDisplayText::cleansText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");  // oneLine
    QTest::addColumn<QString>("notes"); // withBreaks

    // Takes the texts as QString so that plain literals and QStringLiteral can be mixed in one
    // table; the `<<` order has to follow the columns above.
    const auto row = [](const char *name, const QString &text, const QString &line,
                        const QString &notes) { QTest::newRow(name) << text << line << notes; };
    row("plain", "KEYNOTE 10:00", "KEYNOTE 10:00", "KEYNOTE 10:00");
    row("markup stays text", "<img src=\"/dev/zero\"> <b>x</b> &lt;",
        "<img src=\"/dev/zero\"> <b>x</b> &lt;", "<img src=\"/dev/zero\"> <b>x</b> &lt;");
    row("newline", "Doors\nopen", "Doors open", "Doors\nopen");
    // A carriage return with its newline counts as one break, so the notes hold one "\n", not two.
    row("carriage return and newline", "Doors\r\nopen", "Doors open", "Doors\nopen");
    row("lone carriage return", "Doors\ropen", "Doors open", "Doors\nopen");
    // One line turns the whole run into a single space, while notes keep all three breaks.
    row("run of breaks", "A\n\n\nB", "A B", "A\n\n\nB");
    row("line separator", QStringLiteral("Key\u2028note\u2028now"), "Key note now",
        "Key\nnote\nnow");
    row("paragraph separator", QStringLiteral("Key\u2029note"), "Key note", "Key\nnote");
    // U+0085 lies in the C1 range that is otherwise dropped, but it is a line break and has to be
    // treated as one.
    row("next line, vertical tab, form feed", QStringLiteral("a\u0085b\vc\fd"), "a b c d",
        "a\nb\nc\nd");
    row("tab is a space", "Q&A\tpart 2", "Q&A part 2", "Q&A part 2");
    row("bell dropped", QStringLiteral("Break\u0007"), "Break", "Break");
    // The length is given because a conversion that looks for the end would stop at the embedded
    // NUL. The 10 units are the nine written and the literal's own terminator, which has to go
    // too. Of the escape sequence only the ESC character is dropped; "[31m" stays as text.
    row("nul and escape dropped", QString::fromUtf16(u"a\u0000b\u001b[31mc", 10), "ab[31mc",
        "ab[31mc");
    row("delete and C1 dropped", QStringLiteral("a\u007fb\u0080c\u009fd"), "abcd", "abcd");
    row("right-to-left override", QStringLiteral("\u202eKEYNOTE 10:00"), "KEYNOTE 10:00",
        "KEYNOTE 10:00");
    row("embeddings and pop", QStringLiteral("\u202aA\u202c \u202bB\u202c \u202dC"), "A B C",
        "A B C");
    row("isolates", QStringLiteral("\u2066A\u2069\u2067B\u2068C\u2069"), "ABC", "ABC");
    // U+200E and U+200F only mark a direction and override nothing, so they are kept, unlike the
    // characters in the rows above.
    row("direction marks stay", QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 10:00\u200E"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 10:00\u200E"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 10:00\u200E"));
    row("Arabic and English stay", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 Welcome"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627 Welcome"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627 Welcome"));
    // The emoji is two UTF-16 units, a surrogate pair, and both have to survive.
    row("emoji stays", QStringLiteral("Break \U0001F375"), QStringLiteral("Break \U0001F375"),
        QStringLiteral("Break \U0001F375"));
    row("only controls", QStringLiteral("\u0007\u202e\u0000"), "", "");
    row("empty", "", "", "");
}

void TestDisplayText::cleansText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, notes);

    QCOMPARE(DisplayText::oneLine(text), line);
    QCOMPARE(DisplayText::withBreaks(text), notes);
    // Cleaning twice changes nothing more, and never lengthens a text.
    QCOMPARE(DisplayText::oneLine(line), line);
    QCOMPARE(DisplayText::withBreaks(notes), notes);
    // Holds because a break gives at most one character: "\r\n" shrinks from two to one.
    QVERIFY(line.size() <= text.size());
    QVERIFY(notes.size() <= text.size());
}

// Text with nothing to clean is handed back, not copied.
void TestDisplayText::cleanTextIsKept()
{
    // isSharedWith() compares the data behind the strings, so a copy with the same characters
    // would fail.
    const QString text = QString::fromLatin1("Wrap up, please");
    QVERIFY(DisplayText::oneLine(text).isSharedWith(text));
    QVERIFY(DisplayText::withBreaks(text).isSharedWith(text));
}

void TestDisplayText::richTextShowsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rich");

    // "mic 2" has no tag of its own; the <qt> around it is what lets Qt recognise it as rich text.
    QTest::newRow("plain") << "mic 2"
                           << "<qt>mic 2</qt>";
    QTest::newRow("ampersand") << "Tom & Jerry"
                               << "<qt>Tom &amp; Jerry</qt>";
    QTest::newRow("image") << "<img src=\"/dev/zero\">"
                           << "<qt>&lt;img src=&quot;/dev/zero&quot;&gt;</qt>";
    // Text that already looks escaped is escaped once more, so the reader sees "&lt;b&gt;" and not
    // a tag or "<b>".
    QTest::newRow("entity") << "&lt;b&gt;"
                            << "<qt>&amp;lt;b&amp;gt;</qt>";
    // The <br> stands unescaped, so it has to be added after the text's own angle brackets are
    // escaped.
    QTest::newRow("breaks") << "mic 2\r\nstage left"
                            << "<qt>mic 2<br>stage left</qt>";
    QTest::newRow("override") << QStringLiteral("\u202eabc") << "<qt>abc</qt>";
}

// What matters is that Qt takes it as rich text whatever it holds; that it
// then shows the characters is the GUI tests' part.
void TestDisplayText::richTextShowsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, rich);

    const QString made = DisplayText::asRichText(text);
    QCOMPARE(made, rich);
    QVERIFY(Qt::mightBeRichText(made));
}

TESSARIN_CORE_TEST_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
