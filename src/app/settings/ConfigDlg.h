#pragma once

#include <QDialog>
#include <QMap>

#include <functional>
#include <string>

#include "Prompter.h"
#include "settings/DialogUnits.h"
#include "settings/ProfileFile.h"
#include "settings/SettingsRecord.h"

class QCheckBox;
class QLineEdit;

namespace tarvu {

// The configuration dialog: shows the settings read at start and the live Buffer Text and Show
// Menus options, and on OK saves every field to the user's section of the settings file. It never
// changes the running program; what it saves is read at the next start.
//
// Every control carries its template id as the dynamic property "controlId" and in its object
// name ("edit1000", "check1004", "button1").
class ConfigDlg : public QDialog {
    Q_OBJECT

public:
    ConfigDlg(QWidget* parent, const SettingsRecord& record, bool bufferTextOn, bool showMenusOn,
              std::function<bool()> noPhoneWarned, Prompter& prompter, ProfileFile& file, std::string section);

    // The control with that template id, or null.
    QWidget* control(int id) const { return controls_.value(id, nullptr); }
    QLineEdit* field(int id) const;

    // The 8-point dialog font and the dialog units it gives.
    static QFont dialogFont();
    const DialogUnits& units() const { return units_; }

private:
    void save();

    DialogUnits units_;
    QMap<int, QWidget*> controls_;
    std::function<bool()> noPhoneWarned_;
    Prompter& prompter_;
    ProfileFile& file_;
    std::string section_;
};

// Runs the dialog modally over parent; the result is of no interest.
void runConfigDlg(QWidget* parent, const SettingsRecord& record, bool bufferTextOn, bool showMenusOn,
                  std::function<bool()> noPhoneWarned, Prompter& prompter, ProfileFile& file,
                  const std::string& section);

} // namespace tarvu
