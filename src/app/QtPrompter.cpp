/*
 * Implements the Prompter calls with Qt modal dialogs. message builds a plain-text message box,
 * runs it and maps the button pressed back to an Answer. Both file dialogs go through
 * runFileDialog, which builds a Qt (non-native) file dialog from the record, runs it and copies
 * the chosen file and filter back only when it was accepted. The record's filter index is 1-based
 * into nameFilters(), and takeResult looks the chosen filter up in that same list.
 */
#include "QtPrompter.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "TextConversion.h"

namespace tarvu {

namespace {

// Icon::None and any value not listed map to no icon.
QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QString pathFromRecord(const std::string& path) {
    return fromLocalText(path);
}

} // namespace

QStringList QtPrompter::nameFilters() {
    QStringList filters;
    // The record numbers its filters from 1, so filter i lands at list index i - 1.
    for (int i = 1; i <= FileDialogRecord::filterCount; ++i) {
        filters << QString::fromLatin1(FileDialogRecord::filterName(i));
    }
    // Here a name without a dot is a file too: "*.*" would hide it.
    filters.last() = QStringLiteral("All Files (*)");
    return filters;
}

QMessageBox* QtPrompter::makeMessageBox(const std::string& text, const std::optional<std::string>& title, Icon icon,
                                        Buttons buttons) const {
    // A box says the program's own words and the user's file names, which are the system's text.
    const QString caption = title ? fromLocalText(*title) : QGuiApplication::applicationDisplayName();
    // CR LF becomes one line break; plain-text format shows characters such as < and & as written.
    const QString body = fromLocalText(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* box = new QMessageBox(boxIcon(icon), caption, body, boxButtons(buttons), owner_);
    box->setTextFormat(Qt::PlainText);
    return box;
}

Answer QtPrompter::message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                           Buttons buttons) {
    QMessageBox* box = makeMessageBox(text, title, icon, buttons);
    // exec blocks until the box closes; the box is deleted right away rather than left to its
    // owner.
    const int result = box->exec();
    delete box;
    switch (result) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        break;
    }
    // A box closed some other way answers like its escape button.
    switch (buttons) {
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    case Buttons::Ok:
        break;
    }
    return Answer::Ok;
}

QFileDialog* QtPrompter::makeFileDialog(const FileDialogRecord& record, bool save) const {
    auto* dialog = new QFileDialog(owner_);
    // The platform's own dialog may ignore the label text set below, so Qt's dialog is used.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // Neither dialog asks before overwriting, and both take names of files that do not exist yet.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save) {
        dialog->setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
    }
    if (!record.title.empty()) {
        dialog->setWindowTitle(fromLatin1(record.title));
    }
    const QStringList filters = nameFilters();
    dialog->setNameFilters(filters);
    // An index out of range is clamped: 0 picks the first filter, anything above filterCount the
    // last.
    const int index = std::clamp(record.filterIndex, 1, FileDialogRecord::filterCount);
    dialog->selectNameFilter(filters.at(index - 1));
    dialog->setDefaultSuffix(fromLatin1(record.defaultExtension));
    if (!record.currentFileName.empty()) {
        const QFileInfo start(pathFromRecord(record.currentFileName));
        // The folder is changed only when it exists, but the file name is preselected either way.
        if (start.dir().exists()) {
            dialog->setDirectory(start.absoluteDir());
        }
        dialog->selectFile(start.fileName());
    }
    return dialog;
}

void QtPrompter::takeResult(const QFileDialog& dialog, FileDialogRecord& record) {
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) {
        // Stored with the platform's separators and in the file system's name encoding.
        record.currentFileName = QFile::encodeName(QDir::toNativeSeparators(chosen.first())).toStdString();
    }
    const qsizetype filter = nameFilters().indexOf(dialog.selectedNameFilter());
    // A filter not found in the list leaves the record's index unchanged; a found one is stored
    // 1-based.
    if (filter >= 0) {
        record.filterIndex = static_cast<int>(filter) + 1;
    }
}

bool QtPrompter::runFileDialog(FileDialogRecord& record, bool save) {
    QFileDialog* dialog = makeFileDialog(record, save);
    // Accepted needs both the Accept button and at least one chosen file; otherwise the record is
    // left untouched.
    const bool accepted = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    if (accepted) {
        takeResult(*dialog, record);
    }
    delete dialog;
    return accepted;
}

bool QtPrompter::openFileDialog(FileDialogRecord& record) {
    return runFileDialog(record, false);
}

bool QtPrompter::saveFileDialog(FileDialogRecord& record) {
    return runFileDialog(record, true);
}

} // namespace tarvu
