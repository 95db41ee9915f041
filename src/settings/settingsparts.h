#pragma once

class QFrame;
class QLabel;
class QString;

// Recurring pieces of the settings dialog's pages.
QFrame *makeDivider();
QLabel *makeSectionLabel(const QString &text);
