#pragma once

#include "remotesettings.h"

#include <QUrl>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class OscSettingsBox;

// The settings dialog's "Remote" tab: switching the HTTP and WebSocket remote
// on, its port and reach, the two keys (the access key that controls, the
// view key that only reads), and what the running service reports. It edits
// a copy of the record; the dialog stores it on OK.
class RemoteSettingsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit RemoteSettingsPage(QWidget *parent = nullptr);

    void load(const RemoteSettings &settings);
    // Writes the page into `settings`; false (with the reason shown on the
    // page) when something on it cannot be stored, and then nothing is written.
    bool store(RemoteSettings &settings) const;

    // What the running service says, and the links its "Copy Web View Link"
    // and "Copy Operator Link" buttons copy (empty: nothing listens).
    void setStatus(const QStringList &lines, const QUrl &webViewUrl,
                   const QUrl &operatorUrl = QUrl());
    OscSettingsBox *oscBox() const { return osc; }

private:
    void onEnabledToggled(bool on);
    void makeNewKey();
    void makeNewViewKey();
    void copyKey() const;
    void copyViewKey() const;
    void copyWebViewLink() const;
    void copyOperatorLink() const;
    void showKey();
    QLineEdit *makeKeyEdit(const QString &objectName, const QString &toolTip);

    QString key;
    QString viewKey;
    QUrl webView;
    QUrl operatorPage;

    QCheckBox *enabledBox = nullptr;
    QSpinBox *portSpin = nullptr;
    QRadioButton *localRadio = nullptr;
    QRadioButton *allRadio = nullptr;
    QLineEdit *keyEdit = nullptr;
    QPushButton *copyKeyBtn = nullptr;
    QPushButton *newKeyBtn = nullptr;
    QLineEdit *viewKeyEdit = nullptr;
    QPushButton *copyViewKeyBtn = nullptr;
    QPushButton *newViewKeyBtn = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *copyLinkBtn = nullptr;
    QPushButton *copyOperatorLinkBtn = nullptr;
    // Where further remote transports put their own settings group.
    QVBoxLayout *sections = nullptr;
    OscSettingsBox *osc = nullptr;
    RemoteSettings others; // the record's fields this page does not edit
};
