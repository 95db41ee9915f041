/*
 * Makes the thin divider and the small upper-case caption used on settings pages, each new and
 * parentless until a layout adopts it.
 */
#include "settingsparts.h"

#include <QFrame>
#include <QLabel>

QFrame *makeDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#3a3a3a;"));
    return line;
}

QLabel *makeSectionLabel(const QString &text)
{
    auto *label = new QLabel(text.toUpper());
    label->setStyleSheet(
        QStringLiteral("color:#888;font-size:10px;font-weight:bold;letter-spacing:1px;"));
    return label;
}
