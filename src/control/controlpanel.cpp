#include "controlpanel.h"

#include <QLabel>
#include <QString>

// A label for a section of the control panel, shown in upper case; styled
// through its object name "sectionHeader".
QLabel *makeSectionHeader(const QString &title)
{
    auto *label = new QLabel(title.toUpper());
    label->setObjectName(QStringLiteral("sectionHeader"));
    return label;
}

// A preset's text in the strip: "1:30" with seconds, "5 min" without.
QString presetItemText(int seconds)
{
    const int m = seconds / 60;
    const int s = seconds - 60 * m;
    if (s > 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 min").arg(m);
}
