/*
 * Checks the About dialog's look, its ways of closing, its website link and its update button,
 * with network traffic kept on a local HTTPS server. The server starts once for the run, while
 * init() and cleanup() put the proxy route and the URL recorder in place around each test function
 * and data row. Layout checks flatten the card into a list of strings, and the timing check pairs
 * an event filter with a clock. The dialogs are shown rather than executed, so each test stays in
 * control of the event loop.
 */
#include "aboutdialog.h"
#include "appstylesheet.h"
#include "buildconfig.h"
#include "messageboxwatcher.h"
#include "testhttpsserver.h"
#include "testsupport.h"
#include "updater.h"
#include "urlrecorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>

#include <optional>

namespace {

// Searches nested children too and returns the first button whose text matches exactly, or null,
// which callers check before relying on it.
QPushButton *button(const QWidget *dialog, const QString &text)
{
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The card's items top to bottom: widget texts, "rule" for a separator and
// "gap N" for a fixed spacing; nested rows are flattened.
void describe(const QLayout *layout, QStringList *items)
{
    // QLabel derives from QFrame, so labels have to be tested before frames or they would be
    // listed as "rule". Widgets of other kinds add nothing to the list.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (const QLayout *nested = item->layout()) {
            describe(nested, items);
        } else if (const QSpacerItem *spacer = item->spacerItem()) {
            // A spacer that expands in no direction is a fixed gap; stretches are left out because
            // their height depends on the window.
            if (spacer->expandingDirections() == Qt::Orientations())
                *items << QStringLiteral("gap %1").arg(spacer->sizeHint().height());
        } else if (const auto *label = qobject_cast<const QLabel *>(item->widget())) {
            *items << label->text();
        } else if (const auto *push = qobject_cast<const QPushButton *>(item->widget())) {
            *items << push->text();
        } else if (qobject_cast<const QFrame *>(item->widget())) {
            *items << QStringLiteral("rule");
        }
    }
}

// Notes when a widget becomes enabled, on the given clock.
class EnabledWatch final : public QObject
{
public:
    EnabledWatch(QWidget *widget, const QElapsedTimer &c)
        : clock(c)
    {
        widget->installEventFilter(this);
    }
    // Stays -1 until the widget is first enabled; a later enabling overwrites the time.
    qint64 enabledAt = -1;

protected:
    // Returning false lets the event go on to the widget, so watching does not alter its
    // behaviour.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The same event comes when a widget is disabled, hence the check of the new state. The
        // cast holds because the filter is installed on a widget only.
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(object)->isEnabled())
            enabledAt = clock.elapsed();
        return false;
    }

private:
    // A reference, so the clock can be started after the watch is made; it must outlive the watch.
    const QElapsedTimer &clock;
};

// For version "1.2" this gives {"tessarin": {"version": "1.2"}}.
QByteArray releaseBody(const QString &version)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("tessarin"),
                                      QJsonObject{{QStringLiteral("version"), version}}}})
        .toJson();
}

} // namespace

// Qt Test calls the private slots by name: initTestCase() once, init() and cleanup() around each
// test, and closing_data() to supply the rows for closing().
class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardReadsTopToBottom();
    void isAFramelessModalCard();
    void logoFitsOrStaysEmpty();
    void websiteLinkOpensTheWebsite();
    void closing_data();
    void closing();
    void updateButtonLockedForFiveSeconds();
    void crossIsVisibleUnderAppStyle();

private:
    TestHttpsServer server;
    // Optional, so that both helpers can be built and destroyed around every test while the server
    // lives on.
    std::optional<UpdateRoute> route;
    std::optional<UrlRecorder> browser;
};

// A failure here makes Qt Test skip the test functions, so none of them runs without the server.
void TestAboutDialog::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
}

void TestAboutDialog::init()
{
    // clientConfiguration() builds on the current default, which cleanup() has restored after the
    // previous test.
    route.emplace(server.proxy(), server.clientConfiguration());
    browser.emplace(QStringList{QStringLiteral("https"), QStringLiteral("http")});
}

// Runs after a failed test as well, so the process-wide proxy and trust settings do not leak into
// the next one. The helpers go in the reverse order of their making.
void TestAboutDialog::cleanup()
{
    browser.reset();
    route.reset();
}

void TestAboutDialog::cardReadsTopToBottom()
{
    const AboutDialog dialog;
    const auto *card = dialog.findChild<QWidget *>(QStringLiteral("aboutCard"));
    QVERIFY(card);
    QStringList items;
    describe(card->layout(), &items);

    // The whole sequence is compared, so an added, missing or moved item fails, as does a changed
    // gap. The version is spelled out and needs an edit here when the card's text changes.
    const QStringList expected{QStringLiteral("\u00d7"),
                               QString(), // the logo
                               QStringLiteral("gap 8"),
                               QStringLiteral("TESSARIN"),
                               QStringLiteral("v1.1.4"),
                               QStringLiteral("gap 14"),
                               QStringLiteral("rule"),
                               QStringLiteral("gap 12"),
                               QStringLiteral("Professional Tessarin for Events"),
                               QStringLiteral("gap 6"),
                               QStringLiteral("Made by Quillmark\n\u00a9 2026 Quillmark. All "
                                              "rights reserved."),
                               QStringLiteral("gap 12"),
                               QStringLiteral("rule"),
                               QStringLiteral("gap 10"),
                               QUrl(QStringLiteral(TESSARIN_WEBSITE_URL)).host(),
                               QStringLiteral("gap 10"),
                               QStringLiteral("rule"),
                               QStringLiteral("gap 12"),
                               QStringLiteral("Check for Updates"),
                               QStringLiteral("gap 16"),
                               QStringLiteral("Close")};
    QCOMPARE(items, expected);
}

void TestAboutDialog::isAFramelessModalCard()
{
    // show() does not make a dialog modal, so the isModal() check below proves that the dialog
    // sets this itself.
    AboutDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tessarin"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.width(), 340);
    // The margin around the card stays clear for its shadow.
    const QImage picture = dialog.grab().toImage();
    // With a translucent background an unpainted pixel has alpha 0; a card or shadow reaching this
    // corner would raise it.
    QCOMPARE(qAlpha(picture.pixel(2, 2)), 0);
    // Saves a picture for viewing when the variable names a folder; no check depends on it.
    const QString dir = qEnvironmentVariable("TESSARIN_TEST_GRAB_DIR");
    if (!dir.isEmpty())
        picture.save(dir + QStringLiteral("/about.png"));
}

// The logo resource is part of the program's resources; without it the label
// stays empty and the card stands as before.
void TestAboutDialog::logoFitsOrStaysEmpty()
{
    const AboutDialog dialog;
    const auto *card = dialog.findChild<QWidget *>(QStringLiteral("aboutCard"));
    // Relies on the logo being the second item of the card's top layout. Any other kind of item
    // there gives null and fails the next check.
    const auto *logo = qobject_cast<QLabel *>(card->layout()->itemAt(1)->widget());
    QVERIFY(logo);
    QVERIFY(logo->text().isEmpty());
    const QPixmap shown = logo->pixmap();
    // The ":/" prefix looks in the resources built into the test, not on disk.
    if (!QFile::exists(QStringLiteral(":/assets/TESSARIN LOGO DESKTOP NO BACKGROUND.png"))) {
        QVERIFY(shown.isNull());
        return;
    }
    // Measured in device-independent pixels: a 128 pixel image at a ratio of 2 counts as 64.
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(64, 64)); // the logo is square
}

// The button is found by the host alone, but the opened address must be the full URL. Comparing
// whole lists also catches a second opening.
void TestAboutDialog::websiteLinkOpensTheWebsite()
{
    AboutDialog dialog;
    QPushButton *link = button(&dialog, QUrl(QStringLiteral(TESSARIN_WEBSITE_URL)).host());
    QVERIFY(link);
    link->click();
    QCOMPARE(browser->opened, QList<QUrl>{QUrl(QStringLiteral(TESSARIN_WEBSITE_URL))});
}

// An empty `how` stands for the Escape key; other values are the text of the button to click. Both
// buttons accept, while Escape rejects.
void TestAboutDialog::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    QTest::newRow("cross") << "\u00d7" << int(QDialog::Accepted);
    QTest::newRow("Close") << "Close" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "" << int(QDialog::Rejected);
}

void TestAboutDialog::closing()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    AboutDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how.isEmpty()) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        QPushButton *b = button(&dialog, how);
        QVERIFY(b);
        // A real mouse event at the button's centre, unlike click(), also needs the button to be
        // reachable in the shown window.
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

// Two dialogs start a check together; the second is closed at once. The
// first button comes back after exactly five seconds although its answer
// came long before; the second dialog's box still shows, and its re-enable
// time, which comes first, passes without touching the destroyed button.
void TestAboutDialog::updateButtonLockedForFiveSeconds()
{
    server.respond(200, releaseBody(QStringLiteral(TESSARIN_VERSION)));
    const MessageBoxWatcher boxes;
    QElapsedTimer clock;
    AboutDialog kept;
    // Held by pointer so it can be destroyed in the middle of the test, while its check is still
    // under way.
    auto closed = std::make_unique<AboutDialog>();
    QPushButton *keptButton = button(&kept, QStringLiteral("Check for Updates"));
    QPushButton *closedButton = button(closed.get(), QStringLiteral("Check for Updates"));
    QVERIFY(keptButton && closedButton);
    const EnabledWatch watch(keptButton, clock);
    kept.show();
    closed->show();

    closedButton->click();
    // Started between the clicks, so the kept button's five seconds are measured from just before
    // its own click. The other dialog's lock began earlier and would also end earlier.
    clock.start();
    keptButton->click();
    QVERIFY(!keptButton->isEnabled());
    QVERIFY(!closedButton->isEnabled());
    button(closed.get(), QStringLiteral("Close"))->click();
    closed.reset();

    // The wait runs the event loop, which lets both answers arrive. Two boxes are expected
    // although one dialog no longer exists.
    QTRY_COMPARE(boxes.shown().size(), 2);
    for (const MessageBoxWatcher::Shown &box : boxes.shown())
        QCOMPARE(box.title, QStringLiteral("Tessarin"));
    // The answer is in by now, so the button being still disabled shows that the lock does not end
    // with the check.
    QVERIFY(!keptButton->isEnabled());

    // The limit lies well above five seconds so that a late button reaches the range check, which
    // reports the measured time. 4990 ms fails as too early and 5500 ms as too late.
    QTRY_VERIFY_WITH_TIMEOUT(keptButton->isEnabled(), 8000);
    QVERIFY2(watch.enabledAt >= 5000 && watch.enabledAt < 5500,
             qPrintable(QString::number(watch.enabledAt)));
}

// The application's button padding must not swallow the 28 px cross.
void TestAboutDialog::crossIsVisibleUnderAppStyle()
{
    // The style applies to the whole application, so it has to be removed again for other tests.
    qApp->setStyleSheet(appStyleSheet());
    AboutDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *cross = nullptr;
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == QStringLiteral("\u00d7"))
            cross = b;
    }
    QVERIFY(cross);
    QCOMPARE(cross->size(), QSize(28, 28));
    const QImage glyph = cross->grab().toImage();
    // Counts pixels brighter than gray level 96: white at 255 adds one, a gray of 80 adds none. A
    // cross squeezed out by padding leaves too few bright pixels, even though the button keeps its
    // size.
    int lit = 0;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x)
            lit += qGray(glyph.pixel(x, y)) > 0x60;
    }
    // Reset before the last check, because a failing QVERIFY2 returns at once and would leave the
    // style set.
    qApp->setStyleSheet(QString());
    QVERIFY2(lit > 10, qPrintable(QStringLiteral("%1 lit pixels").arg(lit)));
}

// The test class is declared in a .cpp file, so its moc code has to be included after it; without
// that the class has no meta-object for Qt Test to find the slots.
TESSARIN_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
