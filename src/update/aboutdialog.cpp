/*
 * Builds the About box in one pass: a transparent, frameless window around one styled card, whose
 * rows are added from top to bottom before the buttons are connected. The helpers make labels,
 * buttons and rules without a parent; the card's layout hands them to the card, which then deletes
 * them. Some styles find their widget by object name, so names and style texts have to agree. The
 * update button starts a check that lives apart from the dialog.
 */
#include "aboutdialog.h"

#include "buildconfig.h"
#include "updater.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The width of the whole window: the outer margins of 20 px on each side leave 300 px for the
// card.
constexpr int kWidth = 340;
constexpr int kLogoSize = 64;
constexpr int kCloseCrossSize = 28;
// Each click on the update button makes a new Updater; this lock keeps the checks started from one
// dialog at least five seconds apart.
constexpr int kUpdateLockMs = 5000;

// A path into the resources built into the program; the blanks belong to the name.
const char kLogoPath[] = ":/assets/TESSARIN LOGO DESKTOP NO BACKGROUND.png";

// The runs of blanks inside the style texts are part of them.
const char kCardStyle[] =
    "QWidget#aboutCard {  background: qlineargradient(x1:0,y1:0,x2:0,y2:1,    stop:0 #2e2e2e, "
    "stop:1 #1a1a1a);  border: 2px solid #444444;  border-radius: 16px;}";
const char kCloseCrossStyle[] =
    "QPushButton { background:none; border:none; color:#888; font-size:20px; border-radius:4px; "
    "}QPushButton:hover { color:#ff6b6b; background:rgba(255,107,107,0.1); }";
// The application's button padding (6 px 14 px) would leave the 28 px cross
// no room at all for its glyph.
const char kCompactCrossStyle[] = "QPushButton#aboutClose { padding:0; }";
const char kLogoStyle[] = "background:none;";
const char kTitleStyle[] =
    "color:#ffffff; font-size:20px; font-weight:bold; letter-spacing:3px; background:none;";
const char kVersionStyle[] = "color:#aaaaaa; font-size:12px; font-weight:bold; letter-spacing:1px; "
                             "margin-top:4px; background:none;";
const char kTaglineStyle[] =
    "color:#ffffff; font-size:11px; letter-spacing:0.5px; background:none;";
const char kNoticeStyle[] = "color:#888888; font-size:10px; background:none;";
const char kLinkStyle[] =
    "QPushButton { background:none; border:none; color:#22c55e;  font-size:12px; font-weight:bold; "
    "letter-spacing:0.5px; }QPushButton:hover { color:#4ade80; }";
const char kUpdateStyle[] =
    "QPushButton { background:rgba(34,197,94,0.1); border:1px solid rgba(34,197,94,0.3);  "
    "color:#22c55e; font-size:12px; font-weight:bold; padding:8px 24px;  border-radius:8px; "
    "letter-spacing:0.5px; }QPushButton:hover { background:rgba(34,197,94,0.2); "
    "border-color:rgba(34,197,94,0.5); }QPushButton:disabled { opacity:0.5; }";
const char kCloseStyle[] =
    "QPushButton { background:#2e2e2e; border:1px solid #555; color:#cccccc;  font-size:12px; "
    "padding:7px 32px; border-radius:8px; }QPushButton:hover { background:#3a3a3a; "
    "border-color:#777; color:#ffffff; }";
const char kSeparatorStyle[] =
    "QFrame { background: qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 transparent, stop:0.5 "
    "#555555, stop:1 transparent);border:none; max-height:1px; }";

QLabel *makeLabel(const QString &text, const char *style)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QLatin1String(style));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *makeButton(const QString &text, const char *style)
{
    auto *button = new QPushButton(text);
    button->setStyleSheet(QLatin1String(style));
    return button;
}

// Drawn at the screen's pixel density so the logo stays sharp; an unreadable
// resource leaves the label empty.
QLabel *makeLogo(qreal pixelRatio)
{
    QLabel *label = makeLabel(QString(), kLogoStyle);
    const QPixmap logo(QString::fromUtf8(kLogoPath));
    if (!logo.isNull()) {
        // At a pixel ratio of 2 the logo is scaled to fit 128 by 128 pixels.
        QPixmap scaled = logo.scaled(QSize(kLogoSize, kLogoSize) * pixelRatio, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        // Tells Qt that the pixmap is that dense, so it still takes up 64 by 64 on the card;
        // without this it would show at twice the size.
        scaled.setDevicePixelRatio(pixelRatio);
        label->setPixmap(scaled);
    }
    return label;
}

// A one-pixel rule that fades out towards both ends.
QFrame *makeSeparator()
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setStyleSheet(QLatin1String(kSeparatorStyle));
    return frame;
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tessarin"));
    // Without a frame there is no title bar to close the window by, so the card brings its own
    // cross and Close button.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Lets what lies behind the window show around the card's rounded corners and through its
    // shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
    // Set on the dialog, this reaches the cross through its object name and adds to the style the
    // button carries itself.
    setStyleSheet(QLatin1String(kCompactCrossStyle));

    auto *card = new QWidget(this);
    // Has to match the selector in kCardStyle. A style set on a widget reaches its children too,
    // and the name keeps the card's border and gradient off them.
    card->setObjectName(QStringLiteral("aboutCard"));
    card->setStyleSheet(QLatin1String(kCardStyle));
    auto *shadow = new QGraphicsDropShadowEffect; // the card takes ownership
    shadow->setBlurRadius(40.0);
    shadow->setColor(QColor(0, 0, 0, 160));
    shadow->setOffset(0, 8);
    card->setGraphicsEffect(shadow);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(36, 20, 36, 28);
    // No automatic spacing: the gaps between the rows come from the addSpacing calls alone.
    layout->setSpacing(0);

    auto *closeRow = new QHBoxLayout;
    // The stretch takes up the free width and pushes the cross to the right edge.
    closeRow->addStretch();
    QPushButton *cross = makeButton(QStringLiteral("\u00d7"), kCloseCrossStyle);
    // The name kCompactCrossStyle looks for; without it the padding would not be removed.
    cross->setObjectName(QStringLiteral("aboutClose"));
    cross->setFixedSize(kCloseCrossSize, kCloseCrossSize);
    closeRow->addWidget(cross);
    layout->addLayout(closeRow);

    layout->addWidget(makeLogo(devicePixelRatioF()));
    layout->addSpacing(8);
    layout->addWidget(makeLabel(QStringLiteral("TESSARIN"), kTitleStyle));
    layout->addWidget(
        makeLabel(QStringLiteral("v%1").arg(QStringLiteral(TESSARIN_VERSION)), kVersionStyle));
    layout->addSpacing(14);
    layout->addWidget(makeSeparator());
    layout->addSpacing(12);
    layout->addWidget(makeLabel(QStringLiteral("Professional Tessarin for Events"), kTaglineStyle));
    layout->addSpacing(6);
    layout->addWidget(
        makeLabel(QStringLiteral("Made by Quillmark\n\u00a9 2026 Quillmark. All rights reserved."),
                  kNoticeStyle));
    layout->addSpacing(12);
    layout->addWidget(makeSeparator());
    layout->addSpacing(10);

    const QUrl website(QStringLiteral(TESSARIN_WEBSITE_URL));
    // The button shows just the host name, while a click opens the full address.
    QPushButton *link = makeButton(website.host(), kLinkStyle);
    // The alignment keeps the button at its own width instead of stretching it across the card.
    layout->addWidget(link, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(makeSeparator());
    layout->addSpacing(12);
    QPushButton *update = makeButton(QStringLiteral("Check for Updates"), kUpdateStyle);
    layout->addWidget(update, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    QPushButton *close = makeButton(QStringLiteral("Close"), kCloseStyle);
    layout->addWidget(close, 0, Qt::AlignHCenter);

    // The cross and the Close button end the dialog with the same result, so a caller cannot tell
    // them apart.
    connect(cross, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The address is captured by value because the local variable is gone once the constructor
    // returns.
    connect(link, &QPushButton::clicked, this, [website] { QDesktopServices::openUrl(website); });
    connect(update, &QPushButton::clicked, this, [update] {
        // Disabled before the check starts, so a second click cannot start another while the lock
        // lasts.
        update->setEnabled(false);
        // Not owned by the dialog: the check outlives it and deletes itself.
        (new Updater)->checkForUpdates(false);
        // Precise, so the button never comes back early; tied to the button,
        // so a closed dialog cancels it.
        QTimer::singleShot(kUpdateLockMs, Qt::PreciseTimer, update,
                           [update] { update->setEnabled(true); });
    });

    auto *outer = new QVBoxLayout(this);
    // These margins leave room for the shadow, which falls outside the card but cannot be painted
    // beyond the window.
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(card);

    // Set while the dialog is still hidden, since a change of modality has no effect on a visible
    // window. It makes the dialog modal even when opened with show().
    setModal(true);
}
