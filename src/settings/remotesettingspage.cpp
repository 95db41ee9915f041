/*
 * Lets the operator edit the remote control settings, with the OSC group embedded as a box of its
 * own. load() copies the settings into the controls and into members, and store() builds a
 * complete copy and hands it over only when the OSC box accepts its part. The two keys live in
 * members; their read-only fields just display them, so code that changes a key calls showKey()
 * afterwards. The status text and the two links come from outside through setStatus() and are not
 * part of what is stored.
 */
#include "remotesettingspage.h"

#include "oscsettingsbox.h"
#include "settingsdialog.h"
#include "settingsparts.h"
#include "stepper.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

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
    // The group ties these two buttons together, so that choosing one clears the other.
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

    // Both keys get the same kind of field; the tooltips tell the operator which one gives control
    // and which one only shows.
    keyEdit = makeKeyEdit(QStringLiteral("remoteKey"),
                          QStringLiteral("Starts, stops and changes the show: for controllers "
                                         "and the operator page"));
    copyKeyBtn = new QPushButton(QStringLiteral("Copy"), this);
    newKeyBtn = new QPushButton(QStringLiteral("New Key"), this);
    auto *keyLabel = new QLabel(QStringLiteral("Access key"), this);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(keyEdit, 1);
    keyRow->addWidget(copyKeyBtn);
    keyRow->addWidget(newKeyBtn);
    layout->addLayout(keyRow);

    viewKeyEdit = makeKeyEdit(QStringLiteral("remoteViewKey"),
                              QStringLiteral("Only shows the time and the show: for the web view "
                                             "on monitors, tablets and phones"));
    copyViewKeyBtn = new QPushButton(QStringLiteral("Copy"), this);
    copyViewKeyBtn->setObjectName(QStringLiteral("copyViewKeyBtn"));
    // Both copy buttons read "Copy" on screen, so the accessible name tells a screen reader which
    // key this one copies.
    copyViewKeyBtn->setAccessibleName(QStringLiteral("Copy view key"));
    newViewKeyBtn = new QPushButton(QStringLiteral("New Key"), this);
    newViewKeyBtn->setObjectName(QStringLiteral("newViewKeyBtn"));
    newViewKeyBtn->setAccessibleName(QStringLiteral("New view key"));
    auto *viewKeyLabel = new QLabel(QStringLiteral("View key"), this);
    // The two keys' fields one above the other.
    const int labelWidth = std::max(keyLabel->sizeHint().width(), viewKeyLabel->sizeHint().width());
    keyLabel->setMinimumWidth(labelWidth);
    viewKeyLabel->setMinimumWidth(labelWidth);
    auto *viewKeyRow = new QHBoxLayout;
    viewKeyRow->addWidget(viewKeyLabel);
    viewKeyRow->addWidget(viewKeyEdit, 1);
    viewKeyRow->addWidget(copyViewKeyBtn);
    viewKeyRow->addWidget(newViewKeyBtn);
    layout->addLayout(viewKeyRow);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("remoteStatus"));
    statusLabel->setWordWrap(true);
    statusLabel->setTextFormat(Qt::PlainText); // addresses and hosts, never markup
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copyLinkBtn = new QPushButton(QStringLiteral("Copy Web View Link"), this);
    copyOperatorLinkBtn = new QPushButton(QStringLiteral("Copy Operator Link"), this);
    // The status beside the first link, as one line reads beside a button.
    auto *statusRows = new QGridLayout;
    statusRows->addWidget(statusLabel, 0, 0);
    statusRows->addWidget(copyLinkBtn, 0, 1, Qt::AlignTop);
    statusRows->addWidget(copyOperatorLinkBtn, 1, 1, Qt::AlignTop);
    statusRows->setColumnStretch(0, 1);
    layout->addLayout(statusRows);

    // Further transports add their own group here (addWidget on `sections`).
    sections = new QVBoxLayout;
    layout->addLayout(sections);
    osc = new OscSettingsBox(this);
    sections->addWidget(osc);
    layout->addStretch();

    connect(enabledBox, &QCheckBox::toggled, this, &RemoteSettingsPage::onEnabledToggled);
    connect(newKeyBtn, &QPushButton::clicked, this, &RemoteSettingsPage::makeNewKey);
    connect(copyKeyBtn, &QPushButton::clicked, this, &RemoteSettingsPage::copyKey);
    connect(newViewKeyBtn, &QPushButton::clicked, this, &RemoteSettingsPage::makeNewViewKey);
    connect(copyViewKeyBtn, &QPushButton::clicked, this, &RemoteSettingsPage::copyViewKey);
    connect(copyLinkBtn, &QPushButton::clicked, this, &RemoteSettingsPage::copyWebViewLink);
    connect(copyOperatorLinkBtn, &QPushButton::clicked, this,
            &RemoteSettingsPage::copyOperatorLink);
    // Until a first status arrives, the page says that remote control is off and both link buttons
    // are disabled.
    setStatus({}, QUrl());
    // Both keys are still empty here, so this disables the two key copy buttons as well.
    showKey();
}

void RemoteSettingsPage::load(const RemoteSettings &settings)
{
    // The whole record is kept so that store() can return the settings this page has no control
    // for unchanged.
    others = settings;
    // The keys must be in place before the enable box is set: its toggled() signal runs
    // onEnabledToggled() at once, which would otherwise judge the previous keys, and a key it made
    // would then be overwritten.
    key = settings.key;
    viewKey = settings.viewKey;
    // No signal comes when the box already has this state, so onEnabledToggled() cannot be relied
    // on to check the keys during a load.
    enabledBox->setChecked(settings.enabled);
    // Switched on before there were view keys: it gets one now (kept on OK).
    if (settings.enabled && (!RemoteSettings::isValidKey(viewKey) || viewKey == key))
        viewKey = RemoteSettings::newKey();
    portSpin->setValue(settings.port);
    // In an exclusive group, unchecking the checked button has no effect; checking the other one
    // is what switches. Setting both therefore works either way: for listenAll false, the first
    // call may do nothing and the second moves the choice to this computer only.
    allRadio->setChecked(settings.listenAll);
    localRadio->setChecked(!settings.listenAll);
    // The view key may have been replaced above after the toggled() handler last updated the
    // fields.
    showKey();
    osc->load(settings);
}

bool RemoteSettingsPage::store(RemoteSettings &settings) const
{
    // Work goes on in a copy. If the OSC box refuses its allow list, the caller's settings have
    // not been touched, not even by the HTTP fields set here.
    RemoteSettings edited = others;
    edited.enabled = enabledBox->isChecked();
    edited.port = portSpin->value();
    edited.listenAll = allRadio->isChecked();
    // Keys are taken from the members rather than from the text fields.
    edited.key = key;
    edited.viewKey = viewKey;
    // The OSC box shows its own reason for a refusal, so passing on false is enough.
    if (!osc->store(edited))
        return false;
    settings = edited;
    return true;
}

void RemoteSettingsPage::setStatus(const QStringList &lines, const QUrl &webViewUrl,
                                   const QUrl &operatorUrl)
{
    // The links are kept because the copy buttons read them later, when clicked.
    webView = webViewUrl;
    operatorPage = operatorUrl;
    statusLabel->setText(lines.isEmpty() ? QStringLiteral("Remote control is off.")
                                         : lines.join(QLatin1Char('\n')));
    // A default-made QUrl is empty, so passing one turns off the button of a link that is not
    // available.
    copyLinkBtn->setEnabled(!webView.isEmpty());
    copyOperatorLinkBtn->setEnabled(!operatorPage.isEmpty());
}

// The keys are made the first time remote control is switched on, so a
// store that never had remote control on never holds one.
void RemoteSettingsPage::onEnabledToggled(bool on)
{
    // Switching off leaves both keys as they are, so switching on again brings back the same ones.
    if (!on)
        return;
    // A valid key is kept, so controllers that already use it go on working. The access key is
    // settled first because the view key is compared with it next.
    if (!RemoteSettings::isValidKey(key))
        key = RemoteSettings::newKey();
    // A view key equal to the access key would not be a separate, view-only key, so it is replaced
    // just like an invalid one.
    if (!RemoteSettings::isValidKey(viewKey) || viewKey == key)
        viewKey = RemoteSettings::newKey();
    showKey();
}

void RemoteSettingsPage::makeNewKey()
{
    // The new key exists only in this page until store() hands it over; a page dropped without
    // storing leaves the old key in the settings.
    key = RemoteSettings::newKey();
    showKey();
}

void RemoteSettingsPage::makeNewViewKey()
{
    viewKey = RemoteSettings::newKey();
    showKey();
}

void RemoteSettingsPage::copyKey() const
{
    // With no key made yet, whatever the clipboard holds is left alone.
    if (!key.isEmpty())
        QApplication::clipboard()->setText(key);
}

void RemoteSettingsPage::copyViewKey() const
{
    if (!viewKey.isEmpty())
        QApplication::clipboard()->setText(viewKey);
}

void RemoteSettingsPage::copyWebViewLink() const
{
    // The fully encoded form writes special characters as percent codes, a space as %20 for
    // instance, so the link stays in one piece when pasted.
    if (!webView.isEmpty())
        QApplication::clipboard()->setText(webView.toString(QUrl::FullyEncoded));
}

void RemoteSettingsPage::copyOperatorLink() const
{
    if (!operatorPage.isEmpty())
        QApplication::clipboard()->setText(operatorPage.toString(QUrl::FullyEncoded));
}

// Brings the fields and their copy buttons in line with the key members. A key that is still empty
// shows the field's placeholder and cannot be copied.
void RemoteSettingsPage::showKey()
{
    keyEdit->setText(key);
    copyKeyBtn->setEnabled(!key.isEmpty());
    viewKeyEdit->setText(viewKey);
    copyViewKeyBtn->setEnabled(!viewKey.isEmpty());
}

QLineEdit *RemoteSettingsPage::makeKeyEdit(const QString &objectName, const QString &toolTip)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    // Read-only still lets the text be selected, but a key can change only through the New Key
    // buttons, loading or enabling.
    edit->setReadOnly(true);
    edit->setPlaceholderText(QStringLiteral("Made when first enabled"));
    edit->setToolTip(toolTip);
    // The whole key readable at once: 32 hexadecimal digits.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(33, QLatin1Char('f'))));
    return edit;
}
