#include "aboutdialog.h"

// Placeholder until the About dialog lands.
AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
}
