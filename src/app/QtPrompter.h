#pragma once

#include <QStringList>

#include "Prompter.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace tarvu {

// Message boxes and file dialogs owned by the main window.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* owner) : owner_(owner) {}

    Answer message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                   Buttons buttons) override;
    bool openFileDialog(FileDialogRecord& record) override;
    bool saveFileDialog(FileDialogRecord& record) override;

    // The name filters as the dialogs show them, in the record's order.
    static QStringList nameFilters();

    // Builders used by the two calls above, open to tests so that they can look at a dialog without
    // running it.
    QMessageBox* makeMessageBox(const std::string& text, const std::optional<std::string>& title, Icon icon,
                                Buttons buttons) const;
    QFileDialog* makeFileDialog(const FileDialogRecord& record, bool save) const;
    // Copies what the user chose back into the record.
    static void takeResult(const QFileDialog& dialog, FileDialogRecord& record);

private:
    bool runFileDialog(FileDialogRecord& record, bool save);

    QWidget* owner_;
};

} // namespace tarvu
