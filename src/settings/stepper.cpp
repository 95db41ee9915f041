#include "stepper.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kHeight = 32;
constexpr int kButtonWidth = 28;

// The runs of blanks inside the two style texts are part of them.
const char kSpinStyle[] = "QSpinBox { background:#2b2b2b; color:#e8e8e8;           "
                          "border-top:1px solid #444; border-bottom:1px solid #444;           "
                          "border-left:none; border-right:none;           "
                          "border-radius:0; padding:6px 6px; }";

const char kButtonStyle[] =
    "QPushButton { background:#3a3a3a; color:#ffffff; font-size:11px; font-weight:bold;"
    "              border:1px solid #444; padding:0 8px 4px 8px; }"
    "QPushButton:hover   { background:#505050; color:#ffffff; }"
    "QPushButton:pressed { background:#1a6633; color:#ffffff; }";

// The application sheet's button minimum of 28 px would make the buttons
// 34 px high (with their 4 px bottom padding and the borders) and cut their
// bottom border off inside the 32 px compound: the minimum is the compound's
// height less that padding and the two borders.
const char kHoldHeight[] = "QPushButton { min-height:26px; }";

const char kLeftEdge[] = "QPushButton { border-radius:3px 0 0 3px; border-right:none; }";
const char kRightEdge[] = "QPushButton { border-radius:0 3px 3px 0; border-left:none; }";

QPushButton *makeStepButton(const QString &text, const char *edgeStyle, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(QLatin1String(kButtonStyle) + QLatin1String(kHoldHeight) +
                          QLatin1String(edgeStyle));
    button->setFixedSize(kButtonWidth, kHeight);
    return button;
}

} // namespace

QWidget *makeStepper(QSpinBox *spin, QWidget *parent)
{
    auto *container = new QWidget(parent);
    // The focus moves through the children in the order they join.
    QPushButton *down = makeStepButton(QStringLiteral("\u25C0"), kLeftEdge, container);
    spin->setParent(container);
    QPushButton *up = makeStepButton(QStringLiteral("\u25B6"), kRightEdge, container);

    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setAlignment(Qt::AlignCenter);
    spin->setMinimumWidth(80);
    spin->setStyleSheet(QLatin1String(kSpinStyle));
    spin->setFixedHeight(kHeight);

    QObject::connect(down, &QPushButton::clicked, spin, &QSpinBox::stepDown);
    QObject::connect(up, &QPushButton::clicked, spin, &QSpinBox::stepUp);

    container->setFixedHeight(kHeight);
    container->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(down, 0, Qt::AlignVCenter);
    layout->addWidget(spin, 0, Qt::AlignVCenter);
    layout->addWidget(up, 0, Qt::AlignVCenter);
    return container;
}
