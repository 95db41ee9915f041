#pragma once

#include <QDialog>

// The frameless About card: logo, version, the maker's notice and link, and
// a manual update check.
class AboutDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
