/*
 * Builds the group of OSC controls and moves values between them and a RemoteSettings. load()
 * fills the controls, and store() checks the allow list through parseAllowList() before it writes
 * a single field, so a refused list leaves the caller's settings as they were. The enable box
 * governs whether the other inputs can be used, but not whether their values are kept. The error
 * line belongs to load() and store(), while the status line is set from outside through
 * setStatus().
 */
#include "oscsettingsbox.h"

#include "oscendpoint.h"
#include "remotesettings.h"
#include "settingsdialog.h"
#include "settingsparts.h"
#include "stepper.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {

QLabel *makeNote(const QString &text, const char *style)
{
    auto *label = new QLabel(text);
    // They name addresses and hosts as typed or stored: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

} // namespace

// The labels, buttons and edits start without a parent; the layout gives them one as they are
// added, directly or in a nested row.
OscSettingsBox::OscSettingsBox(QWidget *parent)
    : QWidget(parent)
    , enableBox(new QCheckBox(QStringLiteral("Enable OSC")))
    , portSpin(new QSpinBox)
    , localOnlyButton(new QRadioButton(QStringLiteral("This computer only")))
    , listButton(new QRadioButton(QStringLiteral("These addresses, one per line:")))
    , allowEdit(new QPlainTextEdit)
    , feedbackHostEdit(new QLineEdit)
    , feedbackPortSpin(new QSpinBox)
    , errorLabel(makeNote(QString(), "color:#ff5555;"))
    , statusLabel(makeNote(QString(), "color:#aaa;"))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    layout->addWidget(makeDivider());
    layout->addWidget(makeSectionLabel(QStringLiteral("OSC")));
    layout->addWidget(enableBox);

    portSpin->setRange(RemoteSettings::kMinPort, RemoteSettings::kMaxPort);
    portSpin->setValue(RemoteSettings::kDefaultOscPort);
    QWidget *portStepper = makeStepper(portSpin);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("UDP port")));
    portRow->addWidget(portStepper);
    portRow->addStretch();
    layout->addLayout(portRow);

    auto *senders = new QButtonGroup(this);
    senders->addButton(localOnlyButton);
    senders->addButton(listButton);
    localOnlyButton->setChecked(true);
    allowEdit->setPlaceholderText(QStringLiteral("e.g. 192.168.1.20"));
    // Tab moves on to the next control here instead of putting a tab character into the list.
    allowEdit->setTabChangesFocus(true);
    allowEdit->setFixedHeight(64);
    layout->addWidget(new QLabel(QStringLiteral("Accept from")));
    layout->addWidget(localOnlyButton);
    layout->addWidget(listButton);
    layout->addWidget(allowEdit);
    layout->addWidget(errorLabel);
    errorLabel->hide();
    layout->addWidget(
        makeNote(QStringLiteral("OSC has no passwords: every allowed sender can run the timer."),
                 "color:#d9a300;"));

    feedbackHostEdit->setPlaceholderText(QStringLiteral("IP or host name"));
    // A spin box shows its special text at its minimum, so the range starts at 0 for "off" to
    // appear, and 0 is the value stored for it.
    feedbackPortSpin->setRange(0, RemoteSettings::kMaxPort);
    feedbackPortSpin->setSpecialValueText(QStringLiteral("off"));
    QWidget *feedbackPortStepper = makeStepper(feedbackPortSpin);
    auto *feedbackRow = new QHBoxLayout;
    feedbackRow->addWidget(new QLabel(QStringLiteral("Send feedback to")));
    feedbackRow->addWidget(feedbackHostEdit, 1);
    feedbackRow->addWidget(feedbackPortStepper);
    layout->addLayout(feedbackRow);
    layout->addWidget(statusLabel);
    statusLabel->hide();

    // The enable box itself stays out of this list: disabled along with the rest, it could not be
    // switched on again.
    dependents = {portStepper, localOnlyButton,  listButton,
                  allowEdit,   feedbackHostEdit, feedbackPortStepper};
    connect(enableBox, &QCheckBox::toggled, this, &OscSettingsBox::updateEnabled);
    // toggled() reports changes only, so the state the box starts in has to be applied by hand.
    updateEnabled();
}

void OscSettingsBox::load(const RemoteSettings &settings)
{
    enableBox->setChecked(settings.oscEnabled);
    // QSpinBox brings a value outside its range to the nearest bound, so a stored port beyond the
    // limits shows as the limit.
    portSpin->setValue(settings.oscPort);
    (settings.oscLocalOnly ? localOnlyButton : listButton)->setChecked(true);
    allowEdit->setPlainText(settings.oscAllowed.join(QLatin1Char('\n')));
    feedbackHostEdit->setText(settings.oscFeedbackHost);
    feedbackPortSpin->setValue(settings.oscFeedbackPort);
    // A message left by an earlier store() says nothing about the values just loaded.
    errorLabel->hide();
    updateEnabled();
}

bool OscSettingsBox::store(RemoteSettings &settings) const
{
    QString error;
    // The list is parsed even when OSC is off or only this computer is accepted, because its text
    // is stored in those cases too.
    const std::optional<QStringList> allowed = parseAllowList(allowEdit->toPlainText(), &error);
    if (allowed && listButton->isChecked() && allowed->isEmpty())
        error = QStringLiteral("Add at least one address, or accept from this computer only.");
    // An empty error means the list was parsed: parseAllowList() sets a text whenever it returns
    // nothing, which is what makes reading *allowed below valid.
    if (!error.isEmpty()) {
        errorLabel->setText(error);
        errorLabel->show();
        return false;
    }
    errorLabel->hide();
    settings.oscEnabled = enableBox->isChecked();
    settings.oscPort = portSpin->value();
    settings.oscLocalOnly = localOnlyButton->isChecked();
    settings.oscAllowed = *allowed;
    settings.oscFeedbackHost = feedbackHostEdit->text().trimmed();
    settings.oscFeedbackPort = feedbackPortSpin->value();
    return true;
}

void OscSettingsBox::setStatus(const QString &text)
{
    statusLabel->setText(text);
    statusLabel->setVisible(!text.isEmpty());
}

std::optional<QStringList> OscSettingsBox::parseAllowList(const QString &text, QString *error)
{
    QStringList list;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const std::optional<QHostAddress> address = OscEndpoint::parseSender(line);
        if (!address) {
            *error = QStringLiteral("Line %1 is not an IPv4 or IPv6 address: %2")
                         .arg(i + 1)
                         .arg(line.left(60));
            return std::nullopt;
        }
        // What is kept is the address as Qt writes it, not as it was typed. Duplicates stay in the
        // list.
        list.append(address->toString());
    }
    return list;
}

void OscSettingsBox::updateEnabled()
{
    for (QWidget *widget : std::as_const(dependents))
        widget->setEnabled(enableBox->isChecked());
}
