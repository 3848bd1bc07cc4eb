/*
 * Maps the core's view calls onto MainWindow's widgets, converting byte strings to and from
 * QString as each pane needs: widget text for the panes, local text for typed-in terminal text and
 * Latin-1 for the command line, captions and MenuList. Setting the terminal's text and inserting
 * at its selection go through TerminalPane, while reads and file-text writes use the view
 * directly. File text keeps each line's own ending in its paragraph's user state, so LF, CR and CR
 * LF lines come back out the way they went in. pause runs a nested event loop that endPauses can
 * stop, and once endPauses has run, every later pause returns at once.
 */
#include "QtViews.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <utility>

#include "MainWindow.h"
#include "MenuListFrame.h"
#include "TextConversion.h"
#include "serial/TerminalPane.h"

namespace tarvu {

namespace {

// The raw text keeps every character as typed (no-break spaces included); its paragraph
// separators become CR LF.
std::string paneText(const QPlainTextEdit* pane) {
    return fromWidgetText(pane->document()->toRawText());
}

// A file's line ends are kept in its paragraphs' user state; a paragraph without one ends in CR LF.
constexpr int lineEndLf = 1;
constexpr int lineEndCr = 2;

void setPaneFileText(QPlainTextEdit* pane, const std::string& text) {
    const std::vector<FileLine> lines = splitFileText(text);
    QStringList paragraphs;
    for (const FileLine& line : lines)
        paragraphs << line.text;
    // One paragraph per line; the user states are set after setPlainText, which makes new
    // paragraphs.
    pane->setPlainText(paragraphs.join(QLatin1Char('\n')));
    QTextBlock block = pane->document()->begin();
    for (const FileLine& line : lines) {
        // Stops if the document has fewer paragraphs than there are lines.
        if (!block.isValid())
            break;
        // -1, a new paragraph's own state, stands for CR LF and for a line with no ending.
        block.setUserState(line.end == "\n" ? lineEndLf : line.end == "\r" ? lineEndCr : -1);
        block = block.next();
    }
}

std::string paneFileText(const QPlainTextEdit* pane) {
    std::string text;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        text += fromWidgetText(block.text());
        // No ending follows the last paragraph. Example: paragraphs "a" (LF) and "b" (-1) give
        // "a\nb".
        if (block.next().isValid())
            text += block.userState() == lineEndLf ? "\n" : block.userState() == lineEndCr ? "\r" : "\r\n";
    }
    return text;
}

} // namespace

std::string QtViews::terminalText() {
    return paneText(window_.terminalView());
}

void QtViews::setTerminalText(const std::string& text) {
    window_.terminalPane()->setText(toWidgetText(text));
}

void QtViews::setTerminalVisible(bool visible) {
    window_.terminalView()->setVisible(visible);
}

bool QtViews::terminalVisible() {
    // isHidden reports the view's own flag, so the answer holds even before the window is shown.
    return !window_.terminalView()->isHidden();
}

void QtViews::insertTerminalAtSelection(const std::string& text) {
    window_.terminalPane()->insertAtSelection(toWidgetText(text));
}

void QtViews::insertTerminalLocalText(const std::string& text) {
    window_.terminalView()->insertPlainText(fromLocalText(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::string QtViews::terminalSelectedText() {
    return fromWidgetText(window_.terminalView()->textCursor().selectedText());
}

void QtViews::copyTerminalSelection() {
    window_.terminalView()->copy();
}

std::string QtViews::terminalFileText() {
    return paneFileText(window_.terminalView());
}

void QtViews::setTerminalFileText(const std::string& text) {
    setPaneFileText(window_.terminalView(), text);
}

std::string QtViews::editorFileText() {
    return paneFileText(window_.editorView());
}

void QtViews::setEditorFileText(const std::string& text) {
    setPaneFileText(window_.editorView(), text);
}

std::string QtViews::editorText() {
    return paneText(window_.editorView());
}

void QtViews::setEditorText(const std::string& text) {
    window_.editorView()->setPlainText(toWidgetText(text));
}

void QtViews::setEditorVisible(bool visible) {
    window_.editorView()->setVisible(visible);
}

void QtViews::editorSetCaret(int position) {
    // The core counts a line break as two characters, the document as one.
    const std::string text = editorText();
    // The position is clamped to 0 through the length of the core's text.
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max(position, 0)));
    int documentPosition = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // Example: text "ab\r\ncd", position 5 (before d): a, b, CR and c are counted, while the
        // LF after CR is not, so the caret goes to 4, before d in "ab\ncd".
        if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) {
            ++documentPosition;
        }
    }
    QTextCursor cursor = window_.editorView()->textCursor();
    cursor.setPosition(documentPosition);
    window_.editorView()->setTextCursor(cursor);
}

void QtViews::editorReplaceSelection(const std::string& text) {
    window_.editorView()->insertPlainText(toWidgetText(text));
}

void QtViews::editorPaste() {
    window_.editorView()->paste();
}

std::string QtViews::commandLineText() {
    // Unlike the panes, the command line is read and written as Latin-1.
    return toLatin1(window_.commandLine()->text());
}

void QtViews::setCommandLineText(const std::string& text) {
    window_.commandLine()->setText(fromLatin1(text));
}

void QtViews::menuListClear() {
    window_.menuList()->clear();
}

void QtViews::menuListInsert(int index, const std::string& text) {
    window_.menuList()->insertAt(index, fromLatin1(text));
}

void QtViews::menuListAdd(const std::string& text) {
    window_.menuList()->addSorted(fromLatin1(text));
}

std::string QtViews::menuListSelectedText() {
    return toLatin1(window_.menuList()->selectedText());
}

void QtViews::setMenuListVisible(bool visible) {
    window_.menuList()->setVisible(visible);
}

void QtViews::setCaption(const std::string& caption) {
    window_.setWindowTitle(fromLatin1(caption));
}

void QtViews::setEnterCaption(const std::string& caption) {
    window_.enterButton()->setText(fromLatin1(caption));
}

void QtViews::focusMain() {
    window_.focusMain();
}

void QtViews::runCommand(Command command) {
    window_.runCommand(command);
}

void QtViews::closeProgram() {
    window_.closeProgram();
}

void QtViews::pause(int ms) {
    // After endPauses no pause waits any more.
    if (pausesEnded_)
        return;
    QEventLoop loop;
    // Precise: Qt makes a timer of two seconds or more coarse, and a coarse one may fire 5% early.
    QTimer::singleShot(std::max(ms, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // pausing_ always names the innermost running loop, which is the one endPauses quits; the
    // outer one is put back when it returns.
    QEventLoop* outer = std::exchange(pausing_, &loop);
    // Keys and clicks wait until the pause is over, while timers and other events keep being
    // handled.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    pausing_ = outer;
}

void QtViews::endPauses() {
    // The flag is set first, so any pause reached after the quit returns at once.
    pausesEnded_ = true;
    if (pausing_)
        pausing_->quit();
}

} // namespace tarvu
