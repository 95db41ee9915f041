#include "remotesettingspage.h"

#include "oscsettingsbox.h"
#include "settingsdialog.h"
#include "stepper.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

RemoteSettingsPage::RemoteSettingsPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    enabledBox = new QCheckBox(QStringLiteral("Enable remote control"), this);
    layout->addWidget(makeSectionLabel(QStringLiteral("HTTP and WebSocket")));
    layout->addWidget(enabledBox);

    portSpin = new QSpinBox(this);
    portSpin->setRange(RemoteSettings::kMinPort, RemoteSettings::kMaxPort);
    portSpin->setValue(RemoteSettings::kDefaultPort);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Port"), this));
    portRow->addWidget(makeStepper(portSpin));
    portRow->addStretch();
    layout->addLayout(portRow);

    localRadio = new QRadioButton(QStringLiteral("This computer only"), this);
    allRadio = new QRadioButton(QStringLiteral("All networks"), this);
    auto *reach = new QButtonGroup(this);
    reach->addButton(localRadio);
    reach->addButton(allRadio);
    localRadio->setChecked(true);
    auto *reachRow = new QHBoxLayout;
    reachRow->addWidget(new QLabel(QStringLiteral("Listen on"), this));
    reachRow->addWidget(localRadio);
    reachRow->addWidget(allRadio);
    reachRow->addStretch();
    layout->addLayout(reachRow);

    keyEdit = new QLineEdit(this);
    keyEdit->setObjectName(QStringLiteral("remoteKey"));
    keyEdit->setReadOnly(true);
    keyEdit->setPlaceholderText(QStringLiteral("Made when first enabled"));
    // The whole key readable at once: 32 hexadecimal digits.
    keyEdit->setMinimumWidth(
        keyEdit->fontMetrics().horizontalAdvance(QString(33, QLatin1Char('f'))));
    copyKeyBtn = new QPushButton(QStringLiteral("Copy"), this);
    newKeyBtn = new QPushButton(QStringLiteral("New Key"), this);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("Access key"), this));
    keyRow->addWidget(keyEdit, 1);
    keyRow->addWidget(copyKeyBtn);
    keyRow->addWidget(newKeyBtn);
    layout->addLayout(keyRow);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("remoteStatus"));
    statusLabel->setWordWrap(true);
    statusLabel->setTextFormat(Qt::PlainText); // addresses and hosts, never markup
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copyLinkBtn = new QPushButton(QStringLiteral("Copy Web View Link"), this);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(statusLabel, 1);
    statusRow->addWidget(copyLinkBtn, 0, Qt::AlignTop);
    layout->addLayout(statusRow);

    // Further transports add their own group here (addWidget on `sections`).
    sections = new QVBoxLayout;
    layout->addLayout(sections);
    osc = new OscSettingsBox(this);
    sections->addWidget(osc);
    layout->addStretch();

    connect(enabledBox, &QCheckBox::toggled, this, &RemoteSettingsPage::onEnabledToggled);
    connect(newKeyBtn, &QPushButton::clicked, this, &RemoteSettingsPage::makeNewKey);
    connect(copyKeyBtn, &QPushButton::clicked, this, &RemoteSettingsPage::copyKey);
    connect(copyLinkBtn, &QPushButton::clicked, this, &RemoteSettingsPage::copyWebViewLink);
    setStatus({}, QUrl());
    showKey();
}

void RemoteSettingsPage::load(const RemoteSettings &settings)
{
    others = settings;
    key = settings.key;
    enabledBox->setChecked(settings.enabled);
    portSpin->setValue(settings.port);
    allRadio->setChecked(settings.listenAll);
    localRadio->setChecked(!settings.listenAll);
    showKey();
    osc->load(settings);
}

bool RemoteSettingsPage::store(RemoteSettings &settings) const
{
    RemoteSettings edited = others;
    edited.enabled = enabledBox->isChecked();
    edited.port = portSpin->value();
    edited.listenAll = allRadio->isChecked();
    edited.key = key;
    if (!osc->store(edited))
        return false;
    settings = edited;
    return true;
}

void RemoteSettingsPage::setStatus(const QStringList &lines, const QUrl &webViewUrl)
{
    webView = webViewUrl;
    statusLabel->setText(lines.isEmpty() ? QStringLiteral("Remote control is off.")
                                         : lines.join(QLatin1Char('\n')));
    copyLinkBtn->setEnabled(!webView.isEmpty());
}

// The key is made the first time remote control is switched on, so a store
// that never had remote control on never holds one.
void RemoteSettingsPage::onEnabledToggled(bool on)
{
    if (on && !RemoteSettings::isValidKey(key)) {
        key = RemoteSettings::newKey();
        showKey();
    }
}

void RemoteSettingsPage::makeNewKey()
{
    key = RemoteSettings::newKey();
    showKey();
}

void RemoteSettingsPage::copyKey() const
{
    if (!key.isEmpty())
        QApplication::clipboard()->setText(key);
}

void RemoteSettingsPage::copyWebViewLink() const
{
    if (!webView.isEmpty())
        QApplication::clipboard()->setText(webView.toString(QUrl::FullyEncoded));
}

void RemoteSettingsPage::showKey()
{
    keyEdit->setText(key);
    copyKeyBtn->setEnabled(!key.isEmpty());
}
