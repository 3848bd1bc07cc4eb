#pragma once

#include <QDialog>
#include <QIcon>

#include "settings/DialogUnits.h"

namespace tarvu {

// The About box: the program's name, its icon, a credit line and the "Big Deal" button, which
// (like Enter and Escape) closes it.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The 12-point dialog font and the dialog units it gives.
    static QFont dialogFont();
    const DialogUnits& units() const { return units_; }

    // The program icon from the resources, or a drawn stand-in when the resources lack it.
    static QIcon programIcon();

private:
    DialogUnits units_;
};

// Runs the box modally over parent.
void runAboutBox(QWidget* parent);

} // namespace tarvu
