/*
 * Checks that the Qt prompter builds message boxes and file dialogs from its arguments and a
 * shared `FileDialogRecord`, and that its blocking calls return what the user chose. Those calls
 * block, so a test drives the modal dialog they open through `whenShown`. `whenShown` must be
 * armed before the blocking call: its timer only fires once that call's own event loop is running.
 */
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "QtPrompter.h"
#include "TempConfig.h"
#include "WindowFixture.h"

namespace tarvu::testing {
namespace {

// Once a modal dialog of the given kind is up, hands it to the action.
template <typename Dialog> void whenShown(std::function<void(Dialog*)> action) {
    // The timer has no parent and outlives this function. It deletes itself once it has found the
    // dialog, so each call serves exactly one dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        // The timer checks the active modal widget every 10 ms. `qobject_cast` gives null for any
        // other kind of dialog, so an unrelated modal widget only keeps the timer waiting.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            // The timer stops before `action` runs, because the action closes the dialog and a
            // later tick must not act on a second one. `deleteLater` is used because the timer is
            // still inside its own timeout.
            poll->stop();
            poll->deleteLater();
            action(dialog);
        }
    });
    poll->start(10);
}

class QtPrompterTest : public WindowFixture {};

TEST_F(QtPrompterTest, MessageBoxesShowTheirTextTitleIconAndButtons) {
    start();
    QtPrompter prompter(window.get());
    std::unique_ptr<QMessageBox> box(
        prompter.makeMessageBox("You had mail messages waiting.\r\nHave you taken care of it?", std::string("Notice"),
                                Icon::Warning, Buttons::YesNo));
    // The box turns each CR LF in the given text into one LF.
    EXPECT_EQ(box->text(), "You had mail messages waiting.\nHave you taken care of it?");
    EXPECT_EQ(box->windowTitle(), "Notice");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);

    box.reset(prompter.makeMessageBox("NULL Abort window handle", std::nullopt, Icon::Error, Buttons::Ok));
    // A missing title falls back to the application's display name.
    EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);

    whenShown<QMessageBox>([](QMessageBox* shown) { shown->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(prompter.message("Log off?", std::string("Notice"), Icon::Warning, Buttons::YesNo), Answer::Yes);
    // Rejecting a Yes/No box counts as No.
    whenShown<QMessageBox>([](QMessageBox* shown) { shown->reject(); });
    EXPECT_EQ(prompter.message("Log off?", std::string("Notice"), Icon::Warning, Buttons::YesNo), Answer::No);
    whenShown<QMessageBox>([](QMessageBox* shown) { shown->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(prompter.message("Done", std::string("Download"), Icon::Warning, Buttons::Ok), Answer::Ok);
}

TEST_F(QtPrompterTest, FileDialogsFollowTheSharedRecord) {
    start();
    QtPrompter prompter(window.get());
    const QString folder = QString::fromStdString(makeTempDir());
    FileDialogRecord record;
    record.title = "Save Message";
    // The filter index counts from one: 2 picks the second filter, "Messages (*.msg)", as the
    // check below shows.
    record.filterIndex = 2;
    record.defaultExtension = "msg";
    record.currentFileName = QDir(folder).filePath("old.msg").toStdString();

    // Passing false gives an open dialog for any file name, with no overwrite question. Its folder
    // is the one holding `currentFileName`.
    std::unique_ptr<QFileDialog> dialog(prompter.makeFileDialog(record, false));
    EXPECT_EQ(dialog->windowTitle(), "Save Message");
    EXPECT_EQ(dialog->nameFilters(),
              (QStringList{"Capture (*.cap)", "Messages (*.msg)", "Text Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), "Messages (*.msg)");
    EXPECT_EQ(dialog->defaultSuffix(), "msg");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder).absolutePath());

    // Opening a file that does not exist is accepted; the default extension is added.
    whenShown<QFileDialog>([](QFileDialog* shown) {
        // The name field is found by its object name, and the name is given without an extension.
        shown->findChild<QLineEdit*>("fileNameEdit")->setText("newmail");
        static_cast<QDialog*>(shown)->accept(); // as the Open button does
    });
    ASSERT_TRUE(prompter.openFileDialog(record));
    EXPECT_EQ(record.currentFileName, QDir(folder).filePath("newmail.msg").toStdString());
    // An accepted dialog writes the chosen name back into the record and leaves the filter index
    // at 2.
    EXPECT_EQ(record.filterIndex, 2);

    whenShown<QFileDialog>([](QFileDialog* shown) { shown->reject(); });
    // A cancelled save returns false and leaves the record's file name as it was.
    EXPECT_FALSE(prompter.saveFileDialog(record));
    EXPECT_EQ(record.currentFileName, QDir(folder).filePath("newmail.msg").toStdString());
    QDir(folder).removeRecursively();
}

} // namespace
} // namespace tarvu::testing
