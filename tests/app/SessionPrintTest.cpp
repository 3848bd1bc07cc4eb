#include <QPrinter>
#include <QProcess>

#include <fstream>

#include "PdfPrinterChooser.h"
#include "SessionFixture.h"

namespace tarvu::testing {
namespace {

class SessionPrintTest : public SessionFixture {};

// Print takes the visible pane in that pane's face, with the last file dialog's name in the header.
TEST_F(SessionPrintTest, PrintsTheVisiblePaneInItsFaceWithTheCurrentFileName) {
    const std::string terminalPdf = (std::filesystem::current_path() / "terminal.pdf").string();
    const std::string editorPdf = (std::filesystem::current_path() / "editor.pdf").string();
    PdfPrinterChooser toTerminalPdf(QString::fromStdString(terminalPdf));
    printer = &toTerminalPdf;
    start({}, [](SettingsRecord& s) {
        s.mainFontName = "DejaVu Sans Mono";
        s.editFontName = "DejaVu Serif";
    });

    // A capture saved first names the file the header shows.
    const std::string capture = (std::filesystem::current_path() / "session.cap").string();
    window().terminalView()->setPlainText("first line of the capture");
    prompter.files.push_back(capture);
    click(Command::Save);
    ASSERT_TRUE(std::filesystem::exists(capture));

    click(Command::Print);
    const std::string terminalText =
        runTool("pdftotext", {"-layout", QString::fromStdString(terminalPdf), "-"}).toStdString();
    const auto header = terminalText.find("File Name");
    ASSERT_NE(header, std::string::npos) << terminalText;
    EXPECT_NE(terminalText.find(capture, header), std::string::npos) << terminalText;
    EXPECT_NE(terminalText.find("first line of the capture"), std::string::npos);
    EXPECT_NE(runTool("pdffonts", {QString::fromStdString(terminalPdf)}).toStdString().find("DejaVuSansMono"),
              std::string::npos);

    // In Editor mode the editor's text is printed, in the editor's face. The seam is taken at start,
    // so a new session answers with the editor's file.
    PdfPrinterChooser toEditorPdf(QString::fromStdString(editorPdf));
    printer = &toEditorPdf;
    session.reset();
    farEnd->stop();
    farEnd.reset();
    start({}, [](SettingsRecord& s) {
        s.mainFontName = "DejaVu Sans Mono";
        s.editFontName = "DejaVu Serif";
    });
    click(Command::Switch);
    window().editorView()->setPlainText("Dear all,\nthe meeting moves to Friday.");
    click(Command::Print);
    const std::string editorText =
        runTool("pdftotext", {"-layout", QString::fromStdString(editorPdf), "-"}).toStdString();
    EXPECT_NE(editorText.find("the meeting moves to Friday."), std::string::npos) << editorText;
    const std::string fonts = runTool("pdffonts", {QString::fromStdString(editorPdf)}).toStdString();
    EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
}

} // namespace
} // namespace tarvu::testing
