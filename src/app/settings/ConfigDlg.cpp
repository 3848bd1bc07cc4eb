/*
 * Builds the configuration dialog from constant tables of dialog-unit geometry: labels, OK and
 * Cancel, two check boxes and the line edits, each registered by template id in controls_. Edits
 * start from the record's field texts, then get accessible names and a fixed tab order. On OK,
 * save gathers every field as Latin-1 text, checks that the settings file may be written, replaces
 * all keys in one write, reports the result and closes only when the write succeeded. Cancel
 * rejects without writing.
 */
#include "settings/ConfigDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

namespace tarvu {

namespace {

// One line edit: its template id and its rectangle in dialog units.
struct EditSpec {
    int id;
    int x, y, w, h;
};
// One static label and its rectangle in dialog units; labels carry no controlId.
struct LabelSpec {
    const char* text;
    int x, y, w, h;
    int besideId; // the field it names, for the label's object name
};

// The template's controls in template order, which is also the tab order.
constexpr EditSpec edits[] = {
    {1000, 64, 8, 56, 12},    {1001, 64, 24, 56, 12},   {1002, 64, 40, 56, 12},   {1003, 64, 56, 56, 12},
    {1007, 64, 72, 56, 12},   {1008, 64, 88, 56, 12},   {1009, 64, 104, 56, 12},  {1010, 64, 120, 56, 12},
    {1011, 64, 136, 56, 12},  {1012, 64, 152, 56, 12},  {1013, 188, 24, 56, 12},  {1014, 188, 40, 56, 12},
    {1015, 188, 56, 56, 12},  {1016, 188, 72, 56, 12},  {1017, 188, 88, 56, 12},  {1018, 188, 104, 56, 12},
    {1019, 188, 120, 56, 12}, {1020, 188, 136, 56, 12}, {1021, 188, 152, 56, 12}, {1022, 64, 168, 56, 12},
    {1023, 64, 184, 56, 12},  {1024, 64, 200, 56, 12},  {1029, 188, 168, 56, 12}, {1030, 188, 184, 56, 12},
    {1031, 188, 200, 56, 12}, {1026, 124, 168, 24, 12}, {1027, 124, 184, 24, 12}, {1028, 124, 200, 24, 12},
};

// Object names come from besideId, so the "ComPort" label is "label1000"; the taller 12-unit
// rectangles leave room for a wrapped second line.
constexpr LabelSpec labels[] = {
    {"ComPort", 12, 12, 44, 7, 1000},
    {"InitString", 12, 28, 44, 12, 1001},
    {"BaudRate", 12, 44, 42, 7, 1002},
    {"ConnectString", 12, 60, 48, 12, 1003},
    {"PhoneNumber", 12, 76, 48, 7, 1007},
    {"TerminalType", 12, 92, 48, 12, 1008},
    {"DelphiName", 12, 108, 40, 12, 1009},
    {"PassWord", 12, 124, 48, 7, 1010},
    {"ReadTimeOut", 12, 140, 44, 7, 1011},
    {"WriteTimeOut", 12, 156, 48, 7, 1012},
    {"MainFont + Size", 4, 172, 56, 7, 1022},
    {"EditFont + Size", 4, 188, 56, 7, 1023},
    {"MenuFont + Size", 4, 204, 56, 7, 1024},
    {"WindowX", 136, 28, 30, 7, 1013},
    {"WindowY", 137, 44, 30, 7, 1014},
    {"WindowW", 136, 60, 36, 8, 1015},
    {"WindowH", 136, 76, 30, 7, 1016},
    {"Personal.  1", 136, 92, 44, 7, 1017},
    {"2", 172, 108, 8, 7, 1018},
    {"3", 172, 124, 8, 7, 1019},
    {"4", 172, 140, 8, 7, 1020},
    {"5", 172, 156, 8, 7, 1021},
    {"6", 172, 172, 8, 7, 1029},
    {"7", 172, 188, 8, 7, 1030},
    {"8", 172, 204, 8, 7, 1031},
};

// What a screen reader calls each field: its label, made whole where the label is a bare digit or is
// shared by a face and its size.
constexpr struct {
    // Each id here must be one made from edits, since the constructor calls setAccessibleName on
    // controls_.value(id) without a null check.
    int id;
    const char* name;
} fieldNames[] = {
    {1000, "ComPort"},     {1001, "InitString"},    {1002, "BaudRate"},   {1003, "ConnectString"},
    {1007, "PhoneNumber"}, {1008, "TerminalType"},  {1009, "DelphiName"}, {1010, "PassWord"},
    {1011, "ReadTimeOut"}, {1012, "WriteTimeOut"},  {1013, "WindowX"},    {1014, "WindowY"},
    {1015, "WindowW"},     {1016, "WindowH"},       {1017, "Personal 1"}, {1018, "Personal 2"},
    {1019, "Personal 3"},  {1020, "Personal 4"},    {1021, "Personal 5"}, {1029, "Personal 6"},
    {1030, "Personal 7"},  {1031, "Personal 8"},    {1022, "MainFont"},   {1026, "MainFont size"},
    {1023, "EditFont"},    {1027, "EditFont size"}, {1024, "MenuFont"},   {1028, "MenuFont size"},
};

// Gives a widget both ways of finding it by template id: the controlId property and an object name
// such as "edit1000".
void tag(QWidget* widget, const QString& prefix, int id) {
    widget->setProperty("controlId", id);
    widget->setObjectName(prefix + QString::number(id));
}

} // namespace

// The dialog units, and so every control's geometry, are derived from this font; changing its face
// or size resizes the whole layout.
QFont ConfigDlg::dialogFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

ConfigDlg::ConfigDlg(QWidget* parent, const SettingsRecord& record, bool bufferTextOn, bool showMenusOn,
                     std::function<bool()> noPhoneWarned, Prompter& prompter, ProfileFile& file, std::string section)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      units_(dialogFont()), noPhoneWarned_(std::move(noPhoneWarned)), prompter_(prompter), file_(file),
      section_(std::move(section)) {
    setWindowTitle(QStringLiteral("Tarvu Configuration"));
    setFont(dialogFont());
    // Fixed at 255 by 224 dialog units, so the user cannot resize the template's layout.
    setFixedSize(units_.x(255), units_.y(224));
    // The template places the dialog at the top left of its owner's client area.
    if (parent)
        move(dialogOrigin(parent, QPoint(0, 0)));

    // Labels first, so that they lie beneath the fields they stand beside.
    for (const LabelSpec& spec : labels) {
        // Label texts are Latin-1 literals, matching the Latin-1 conversion used for field texts.
        auto* label = new QLabel(QString::fromLatin1(spec.text), this);
        label->setObjectName(QStringLiteral("label%1").arg(spec.besideId));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setGeometry(units_.rect(spec.x, spec.y, spec.w, spec.h));
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    tag(ok, QStringLiteral("button"), 1);
    ok->setGeometry(units_.rect(188, 4, 20, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    tag(cancel, QStringLiteral("button"), 2);
    cancel->setGeometry(units_.rect(212, 4, 32, 14));
    // Buttons are registered under ids 1 and 2, so control(1) and control(2) find them.
    controls_.insert(1, ok);
    controls_.insert(2, cancel);

    auto* bufferBox = new QCheckBox(QStringLiteral("Buffer Text"), this);
    tag(bufferBox, QStringLiteral("check"), bufferTextBoxId);
    bufferBox->setGeometry(units_.rect(128, 4, 52, 10));
    bufferBox->setChecked(bufferTextOn);
    auto* menusBox = new QCheckBox(QStringLiteral("Show Menus"), this);
    tag(menusBox, QStringLiteral("check"), showMenusBoxId);
    menusBox->setGeometry(units_.rect(128, 16, 53, 10));
    menusBox->setChecked(showMenusOn);
    controls_.insert(bufferTextBoxId, bufferBox);
    controls_.insert(showMenusBoxId, menusBox);

    // Maps each configuration field's control id to its starting text; an edit whose id is not
    // among configFields gets an empty string from value.
    QMap<int, QString> startTexts;
    for (const ConfigField& f : configFields())
        startTexts.insert(f.controlId, QString::fromLatin1(configFieldText(record, f.key)));
    for (const EditSpec& spec : edits) {
        auto* edit = new QLineEdit(this);
        tag(edit, QStringLiteral("edit"), spec.id);
        edit->setGeometry(units_.rect(spec.x, spec.y, spec.w, spec.h));
        edit->setEchoMode(QLineEdit::Normal); // the password too is shown in clear
        edit->setText(startTexts.value(spec.id));
        // Puts the caret at the start so a text longer than the field shows its beginning.
        edit->setCursorPosition(0);
        controls_.insert(spec.id, edit);
    }
    for (const auto& field : fieldNames)
        controls_.value(field.id)->setAccessibleName(QString::fromLatin1(field.name));

    // Tab order as the template lists the controls: 1, 2, 1000-1003, 1004, 1005, 1007-1021,
    // 1022-1024, 1029-1031, 1026-1028.
    QList<QWidget*> order = {ok, cancel};
    for (int id : {1000, 1001, 1002, 1003})
        order.append(controls_.value(id));
    order.append(bufferBox);
    order.append(menusBox);
    for (int id = 1007; id <= 1021; ++id)
        order.append(controls_.value(id));
    for (int id : {1022, 1023, 1024, 1029, 1030, 1031, 1026, 1027, 1028})
        order.append(controls_.value(id));
    // Chains consecutive pairs, for example ok then cancel, then cancel then the edit 1000, so Tab
    // walks the list in order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    ok->setFocus();

    // OK runs save rather than accept, so the dialog closes only after a successful write.
    connect(ok, &QPushButton::clicked, this, &ConfigDlg::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* ConfigDlg::field(int id) const {
    return qobject_cast<QLineEdit*>(control(id));
}

void ConfigDlg::save() {
    // configurationWrites cuts each text to what its field keeps.
    auto fieldText = [this](int id) -> std::string {
        // A missing edit gives an empty string; the text goes to Latin-1 to match the fromLatin1
        // used when filling the fields.
        const QLineEdit* edit = field(id);
        return edit ? edit->text().toLatin1().toStdString() : std::string();
    };
    // Both boxes are always made in the constructor, so these casts do not return null here.
    auto* bufferBox = qobject_cast<QCheckBox*>(control(bufferTextBoxId));
    auto* menusBox = qobject_cast<QCheckBox*>(control(showMenusBoxId));
    const auto writes = configurationWrites(fieldText, bufferBox->isChecked(), menusBox->isChecked());

    // A non-empty refusal means the file must not be written: the user is told, nothing is
    // written, and the dialog stays open.
    if (const std::string refusal = settingsWriteRefusal(file_.path()); !refusal.empty()) {
        prompter_.message(refusal, std::string(configBoxTitle), Icon::Error, Buttons::Ok);
        return;
    }
    // All keys go in one replacement of the file, so a failed save leaves the old settings whole.
    if (!file_.writeStrings(section_, writes)) {
        // Saying the changes are saved when they are not would mislead; the dialog stays open so
        // that the user can try again or cancel.
        prompter_.message("The settings could not be saved to\r\n" + file_.path().string(), std::string(configBoxTitle),
                          Icon::Error, Buttons::Ok);
        return;
    }
    // An empty noPhoneWarned counts as not warned.
    const bool warned = noPhoneWarned_ && noPhoneWarned_();
    prompter_.message(configSavedText(warned), std::string(configBoxTitle), Icon::Error, Buttons::Ok);
    // Reached only after a successful write and the saved message.
    accept();
}

void runConfigDlg(QWidget* parent, const SettingsRecord& record, bool bufferTextOn, bool showMenusOn,
                  std::function<bool()> noPhoneWarned, Prompter& prompter, ProfileFile& file,
                  const std::string& section) {
    // The section is copied into the dialog, and the dialog lives on the stack for the length of
    // exec.
    ConfigDlg dialog(parent, record, bufferTextOn, showMenusOn, std::move(noPhoneWarned), prompter, file, section);
    dialog.exec();
}

} // namespace tarvu
