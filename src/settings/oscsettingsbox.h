#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class RemoteSettings;

// The OSC part of the Remote tab: on or off, the UDP port, who may send,
// and where feedback goes. The allow list is checked line by line when the
// dialog stores it; one bad line keeps the whole group from being saved.
class OscSettingsBox final : public QWidget
{
    Q_OBJECT

public:
    explicit OscSettingsBox(QWidget *parent = nullptr);

    void load(const RemoteSettings &settings);
    // False, with the reason shown in the box, when the allow list holds a
    // line that is not an IPv4 or IPv6 address; then `settings` is untouched.
    bool store(RemoteSettings &settings) const;
    // The endpoint's state as the service reports it ("Receiving OSC on UDP
    // port 4871", "Port 4871 is in use"), or empty when off.
    void setStatus(const QString &text);

    // The addresses of the allow list, one per line, blank lines skipped;
    // nothing, and the reason in `error`, when a line is not an address.
    static std::optional<QStringList> parseAllowList(const QString &text, QString *error);

private:
    void updateEnabled();

    QCheckBox *enableBox;
    QSpinBox *portSpin;
    QRadioButton *localOnlyButton;
    QRadioButton *listButton;
    QPlainTextEdit *allowEdit;
    QLineEdit *feedbackHostEdit;
    QSpinBox *feedbackPortSpin;
    QLabel *errorLabel;
    QLabel *statusLabel;
    QList<QWidget *> dependents; // usable only while OSC is on
};
