/*
 * Keeps a line edit in step with the message on stage and offers ready-made texts around it. A
 * content change on the output leads to followStage, which remembers the stage's text and may copy
 * it into the field; edits of the field lead to updateMarker, which compares the two afresh. The
 * completer and both menus draw on one list of texts. A pick from a menu is only emitted as a
 * signal, so the stage changes through whoever listens.
 */
#include "messagefield.h"

#include "displaytext.h"
#include "outputwindow.h"

#include <QCompleter>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QToolButton>

#include <memory>

namespace {

const char kLitStyle[] = "QLabel { background:#1a6633; color:#ffffff; border:1px solid #2a9c4a;"
                         " border-radius:3px; font-size:9px; font-weight:bold; padding:0 4px; }";
const char kDimStyle[] = "QLabel { background:transparent; color:#888; border:1px solid #555;"
                         " border-radius:3px; font-size:9px; font-weight:bold; padding:0 4px; }";
constexpr int kMenuTextWidth = 360;

} // namespace

MessageField::MessageField(QLineEdit *edit, QToolButton *listButton, OutputWindow *output,
                           QObject *parent)
    : QObject(parent)
    , edit(edit)
    , listButton(listButton)
    , output(output)
{
    onStage = new QLabel(QStringLiteral("ON STAGE"), edit);
    onStage->setObjectName(QStringLiteral("onStageMarker"));
    onStage->hide();
    edit->installEventFilter(this);

    model = new QStringListModel(this);
    completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    edit->setCompleter(completer);

    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QLineEdit::customContextMenuRequested, this, &MessageField::showContextMenu);

    listMenu = new QMenu(listButton);
    // Refilled at each opening, so setMessages need not touch the menu.
    connect(listMenu, &QMenu::aboutToShow, this, [this] {
        listMenu->clear();
        fillMenu(listMenu);
    });
    listButton->setMenu(listMenu);
    listButton->setPopupMode(QToolButton::InstantPopup);
    listButton->setToolTip(QStringLiteral("Ready-made messages"));
    listButton->hide();

    connect(output, &OutputWindow::contentChanged, this, &MessageField::followStage);
    connect(edit, &QLineEdit::textChanged, this, &MessageField::updateMarker);
    // Takes up a message that was on stage before this object existed.
    followStage();
}

void MessageField::setMessages(const QStringList &list)
{
    texts = list;
    model->setStringList(texts);
    // With no list the row looks as it always has.
    listButton->setVisible(!texts.isEmpty());
}

bool MessageField::showsStage() const
{
    // Spaces round the typed text do not count, and an empty field never matches an empty stage.
    return !stage.isEmpty() && edit->text().trimmed() == stage;
}

// A new message on stage shows in the field, unless the field holds a
// draft: text that is neither empty nor what the stage showed before.
void MessageField::followStage()
{
    const QString now = output->message();
    if (now == stage)
        return;
    const QString typed = edit->text().trimmed();
    // Compared with the old stage text, so this must come before `stage` is replaced. With "A" on
    // stage and "B" arriving, a field holding "A" turns to "B", while one holding "C" keeps it.
    const bool draft = !typed.isEmpty() && typed != stage;
    // Set before the field's text, because setText runs updateMarker at once through textChanged.
    stage = now;
    if (!draft)
        edit->setText(now);
    // Needed for a kept draft too: no textChanged comes then, yet the marker must dim.
    updateMarker();
}

void MessageField::updateMarker()
{
    if (stage.isEmpty()) {
        onStage->hide();
        edit->setTextMargins(0, 0, 0, 0);
        return;
    }
    const bool lit = showsStage();
    onStage->setStyleSheet(QLatin1String(lit ? kLitStyle : kDimStyle));
    // Tool tips guess rich text; the message is plain text.
    onStage->setToolTip(lit ? QStringLiteral("The stage shows this message")
                            : DisplayText::asRichText(QStringLiteral("On stage: ") + stage));
    onStage->adjustSize();
    onStage->show();
    placeMarker();
}

void MessageField::placeMarker()
{
    const int gap = 4;
    const QSize size = onStage->sizeHint();
    onStage->resize(size);
    onStage->move(edit->width() - size.width() - gap, (edit->height() - size.height()) / 2);
    // Keeps the typed text from running under the marker. For a marker 60 wide in a field of 300,
    // it sits at x 236 and the margin is 64.
    edit->setTextMargins(0, 0, size.width() + gap, 0);
}

bool MessageField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit && event->type() == QEvent::Resize && onStage->isVisible())
        placeMarker();
    return QObject::eventFilter(watched, event);
}

void MessageField::showContextMenu(const QPoint &pos)
{
    // The caller owns this menu; it lives until exec has returned and `used` has been read.
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    // Whichever entry is chosen, the editing ones included.
    bool used = false;
    const auto noteUse = [&used] { used = true; };
    connect(menu.get(), &QMenu::triggered, menu.get(), noteUse);
    menu->addSeparator();
    QAction *flash = menu->addAction(QStringLiteral("Flash the Message on Stage"));
    flash->setEnabled(!stage.isEmpty());
    connect(flash, &QAction::triggered, this, &MessageField::flashRequested);
    if (!texts.isEmpty()) {
        menu->addSeparator();
        QMenu *ready = menu->addMenu(QStringLiteral("Ready-made Messages"));
        connect(ready, &QMenu::triggered, menu.get(), noteUse);
        fillMenu(ready);
    }
    menu->exec(edit->mapToGlobal(pos));
    if (used)
        emit menuUsed();
}

// One entry per message, long ones shortened in the menu only.
void MessageField::fillMenu(QMenu *menu)
{
    const QFontMetrics metrics(menu->font());
    for (const QString &text : texts) {
        // Shortened before the ampersands are doubled, so the cut cannot split a pair.
        QString label = metrics.elidedText(text, Qt::ElideRight, kMenuTextWidth);
        // An ampersand would mark a shortcut letter.
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = menu->addAction(label);
        // Captures the full text, not the shortened label.
        connect(action, &QAction::triggered, this, [this, text] { emit chosen(text); });
    }
}
