#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QWindow>

#include "AcceleratorFilter.h"
#include "ClientArea.h"
#include "Layout.h"
#include "MenuListFrame.h"
#include "TextConversion.h"
#include "commands/CommandTable.h"
#include "commands/ViewOps.h"
#include "serial/TerminalPane.h"
#include "settings/SettingLimits.h"
#include "settings/SettingsLocation.h"

// Resources in a static library are only linked in when something asks for them.
static void initTarvuResources() {
    Q_INIT_RESOURCE(tarvu);
}

namespace tarvu {

namespace {

const char* const captionNotBuffered = "Tarvu    Text is not being buffered";
const char* const captionBuffered = "Tarvu    Text is being buffered";
const char* const editModeNotice = "You are now in the EDIT window.";

// Control ids of the panes; the buttons use their command numbers.
constexpr int terminalViewId = 700;
constexpr int menuListId = 701;
constexpr int editorViewId = 702;
constexpr int commandLineId = 703;
constexpr int scratchEditId = 704;

// A pick reads back at most this much from ScratchEdit.
constexpr int linePickLength = 6;
constexpr int selectionPickLength = 79;

void tagControl(QWidget* widget, const QString& name, int id) {
    widget->setObjectName(name);
    widget->setProperty("controlId", id);
}

void setupPane(QPlainTextEdit* pane) {
    pane->setFrameShape(QFrame::NoFrame);
    pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The right button is a gesture on the panes; a context menu would take its release away.
    pane->setContextMenuPolicy(Qt::NoContextMenu);
}

QRect toQRect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

} // namespace

MainWindow::MainWindow(const SettingsRecord& settings, QWidget* parent) : QMainWindow(parent) {
    initTarvuResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromLatin1(captionNotBuffered));
    setWindowIcon(QIcon(QStringLiteral(":/tarvu/icon.png")));

    createMenus();
    client_ = new ClientArea(this);
    setCentralWidget(client_);
    // Held to the desktop: numbers from a hand-edited file could overflow Qt's arithmetic or ask for a
    // window of gigabytes.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    const Rect outer = heldWindowRect(settings.taWindowX, settings.taWindowY, settings.taWindowW, settings.taWindowH,
                                      {desktop.x(), desktop.y(), desktop.width(), desktop.height()});
    setOuterGeometry(outer.x, outer.y, outer.width, outer.height);

    createButtons();
    createPanes();
    applyFonts(settings);
    client_->setPicture(QPixmap(QStringLiteral(":/tarvu/picture.png")));
    client_->setPictureOrigin(pictureOrigin(view_));
    setPersonalLabels(settings);

    client_->setResizeHandler([this] { layoutPanes(); });
    connect(&clock_, &QTimer::timeout, this, [this] {
        if (tickHook_) {
            tickHook_();
        }
    });

    addViewCommands();
    accelerators_ = new AcceleratorFilter(this, [this](Command command) { runCommand(command); });
    qApp->installEventFilter(accelerators_);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(accelerators_);
}

void MainWindow::createMenus() {
    for (const MenuPopup& popup : menuPopups()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.title));
        for (const MenuItem& entry : popup.items) {
            if (entry.separator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(entry.text));
            const Command command = entry.command;
            action->setData(commandNumber(command));
            connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
            actions_[command] = action;
        }
    }
    actions_[Command::BufferText]->setCheckable(true);
    actions_[Command::ShowMenus]->setCheckable(true);
}

void MainWindow::createButtons() {
    for (const ButtonSpec& spec : buttons()) {
        auto* button = new QPushButton(QString::fromLatin1(spec.caption), client_);
        const int id = commandNumber(spec.command);
        tagControl(button, QStringLiteral("button%1").arg(id), id);
        button->setGeometry(spec.x, spec.y, spec.width, buttonHeight);
        const Command command = spec.command;
        connect(button, &QPushButton::clicked, this, [this, command] { runCommand(command); });
        buttons_[command] = button;
    }
}

void MainWindow::createPanes() {
    // The client size as it stands after the buttons; the first layout replaces these rectangles.
    const int w = client_->width();
    const int h = client_->height();

    commandLine_ = new QLineEdit(client_);
    tagControl(commandLine_, QStringLiteral("CommandLine"), commandLineId);
    commandLine_->setGeometry(0, 48, w, 30);

    scratch_ = new QLineEdit(client_);
    tagControl(scratch_, QStringLiteral("ScratchEdit"), scratchEditId);
    scratch_->setGeometry(0, 48, w, 30);
    scratch_->hide();

    editor_ = new QPlainTextEdit(client_);
    tagControl(editor_, QStringLiteral("EditorView"), editorViewId);
    setupPane(editor_);
    editor_->setGeometry(0, 78, w, std::max(0, h - 78));
    editor_->hide();
    editor_->viewport()->installEventFilter(this);
    commandLine_->installEventFilter(this); // Tab

    terminal_ = new QPlainTextEdit(client_);
    tagControl(terminal_, QStringLiteral("TerminalView"), terminalViewId);
    setupPane(terminal_);
    terminal_->setMaximumBlockCount(0); // no limit on what it keeps
    terminal_->setGeometry(0, 78, w, std::max(0, h - 78));
    terminal_->hide();
    terminal_->viewport()->installEventFilter(this);
    view_.mode = ViewMode::Terminal;

    terminalPane_ = new TerminalPane(terminal_, commandLine_, this);

    menuList_ = new MenuListFrame(client_);
    tagControl(menuList_, QStringLiteral("MenuList"), menuListId);
    menuList_->setCaption(QStringLiteral("Menu"));
    menuList_->setGeometry(20, 86, 300, 324);
    // The buttons and CommandLine stay in front of the list wherever the user drags it.
    commandLine_->raise();
    for (const auto& [command, button] : buttons_) {
        button->raise();
    }
    connect(menuList_, &MenuListFrame::notified, this, [this](int code) { runCommand(Command::MenuListNotify, code); });
}

void MainWindow::applyFonts(const SettingsRecord& settings) {
    // The terminal shows the host's columns: a missing face must not fall back to a proportional one.
    terminal_->setFont(makePaneFont(settings.mainFontName, heldFontSize(settings.mainFontSize), FontPitch::Fixed));
    const QFont editFont = makePaneFont(settings.editFontName, heldFontSize(settings.editFontSize));
    editor_->setFont(editFont);
    commandLine_->setFont(editFont);
    menuList_->list()->setFont(makePaneFont(settings.menuFontName, heldFontSize(settings.menuFontSize)));
}

void MainWindow::setPersonalLabels(const SettingsRecord& settings) {
    for (int n = 1; n <= 9; ++n) {
        const auto command = static_cast<Command>(commandNumber(Command::Custom1) + n - 1);
        actions_[command]->setText(fromLatin1(settings.personalMenuLabel(n)));
    }
}

void MainWindow::startUp(const SettingsRecord& settings) {
    if (settings.bufferText == 1) {
        runCommand(Command::BufferText);
    }
    if (settings.showMenus == 1) {
        runCommand(Command::ShowMenus);
    }
    focusMain();
    show();
    focusMain();
    repaint();
    showWelcomeLines(*views_);
}

void MainWindow::startClock(int periodMs) {
    clock_.start(periodMs);
}

QPushButton* MainWindow::button(Command command) const {
    const auto found = buttons_.find(command);
    return found != buttons_.end() ? found->second : nullptr;
}

QAction* MainWindow::menuAction(Command command) const {
    const auto found = actions_.find(command);
    return found != actions_.end() ? found->second : nullptr;
}

void MainWindow::setOuterGeometry(int x, int y, int width, int height) {
    wantedOuter_ = QRect(x, y, width, height);
    // Before the window manager has framed the window its margins are unknown (none at all on some
    // platforms); correctForFrame() makes up for them once they are known.
    const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    frameCorrected_ = !margins.isNull();
    move(x, y);
    resize(std::max(1, width - margins.left() - margins.right()),
           std::max(1, height - margins.top() - margins.bottom()));
}

void MainWindow::correctForFrame() {
    if (frameCorrected_ || !isVisible() || windowHandle() == nullptr) {
        return;
    }
    const QMargins margins = windowHandle()->frameMargins();
    if (margins.isNull()) {
        return;
    }
    frameCorrected_ = true;
    resize(std::max(1, width() - margins.left() - margins.right()),
           std::max(1, height() - margins.top() - margins.bottom()));
    move(wantedOuter_.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    correctForFrame();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // An activated window takes the focus itself and passes it on, rather than back to the control that had
    // it. Queued: the activation restores the old focus after this event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        QTimer::singleShot(0, this, [this] {
            if (isActiveWindow() && QApplication::activePopupWidget() == nullptr) {
                focusMain();
            }
        });
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    correctForFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    correctForFrame();
}

void MainWindow::layoutPanes() {
    const auto w = static_cast<std::uint16_t>(std::clamp(client_->width(), 0, 0xFFFF));
    const auto h = static_cast<std::uint16_t>(std::clamp(client_->height(), 0, 0xFFFF));
    const PaneLayout layout = tarvu::layoutPanes(w, h, view_);
    menuList_->setGeometry(toQRect(layout.menuList));
    terminal_->setGeometry(toQRect(layout.terminalView));
    editor_->setGeometry(toQRect(layout.editorView));
    commandLine_->setGeometry(toQRect(layout.commandLine));
    client_->setPictureOrigin(pictureOrigin(view_));
    client_->update();
}

void MainWindow::addViewCommands() {
    commands_.add(Command::Exit, [this] { closeProgram(); });
    commands_.add(Command::Cut, [this] { cut(); });
    commands_.add(Command::Copy, [this] { copy(); });
    commands_.add(Command::Paste, [this] { paste(); });
    commands_.add(Command::Clear, [this] { clear(); });
    commands_.add(Command::BufferText, [this] { toggleBufferText(); });
    commands_.add(Command::ShowMenus, [this] { toggleShowMenus(); });
    commands_.add(Command::Switch, [this] { switchView(); });
}

void MainWindow::runCommand(Command command, int code) {
    // Host text that came before the command is in the pane, and its tail kept, before the command runs.
    terminalPane_->flush();
    commands_.run(command, code);
}

void MainWindow::toggleBufferText() {
    // One pixel of height brings a size change, whose layout then uses the new offset.
    if (view_.bufferText) {
        actions_[Command::BufferText]->setChecked(false);
        setWindowTitle(QString::fromLatin1(captionNotBuffered));
        view_.bufferText = false;
        view_.layoutOffset = 0;
        resize(width(), height() + 1);
    } else {
        actions_[Command::BufferText]->setChecked(true);
        setWindowTitle(QString::fromLatin1(captionBuffered));
        view_.bufferText = true;
        view_.layoutOffset = bufferedLayoutOffset;
        resize(width(), std::max(0, height() - 1));
    }
    layoutPanes();
    client_->repaint();
}

void MainWindow::toggleShowMenus() {
    view_.showMenus = !view_.showMenus;
    actions_[Command::ShowMenus]->setChecked(view_.showMenus);
}

void MainWindow::switchView() {
    if (view_.mode == ViewMode::Terminal) {
        view_.mode = ViewMode::Editor;
        terminal_->hide();
        commandLine_->setText(QString::fromLatin1(editModeNotice));
        editor_->show();
        // The user types in the editor: it lies in front of the list, which Switch leaves as it is.
        editor_->stackUnder(commandLine_);
    } else {
        view_.mode = ViewMode::Terminal;
        editor_->hide();
        commandLine_->clear();
        terminal_->show();
        terminal_->stackUnder(menuList_);
        editor_->stackUnder(terminal_);
    }
    focusMain();
}

void MainWindow::cut() {
    if (view_.mode == ViewMode::Editor) {
        editor_->cut();
    }
    focusMain();
}

void MainWindow::copy() {
    if (view_.mode == ViewMode::Terminal) {
        quoteToEditor();
    } else {
        editor_->copy();
    }
    focusMain();
}

void MainWindow::paste() {
    if (view_.mode == ViewMode::Editor) {
        editor_->paste();
    }
    focusMain();
}

void MainWindow::clear() {
    if (view_.mode == ViewMode::Terminal) {
        terminalPane_->clear();
    } else {
        editor_->clear();
    }
    focusMain();
}

void MainWindow::showTerminal() {
    tarvu::showTerminal(*views_);
}

void MainWindow::quoteToEditor() {
    // With nothing selected the copy leaves the clipboard as it was, and that is what gets quoted.
    tarvu::quoteToEditor(*views_);
}

void MainWindow::focusMain() {
    (view_.mode == ViewMode::Terminal ? static_cast<QWidget*>(commandLine_) : editor_)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::closeProgram() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        if (closeHook_) {
            closeHook_();
        }
    }
    event->accept();
    QMainWindow::closeEvent(event);
    emit closed();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The main window has no dialog navigation: Tab in CommandLine neither moves the focus nor types.
    if (watched == commandLine_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return true;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == editor_->viewport() || watched == terminal_->viewport())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* pane = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::RightButton && pane->rect().contains(mouse->position().toPoint())) {
            if (watched == editor_->viewport()) {
                rightButtonOverEditor();
            } else if (mouse->modifiers().testFlag(Qt::ControlModifier)) {
                quoteToEditor();
            } else {
                pickLine();
            }
        }
    }
    // The pane's own handling of the release goes on unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::rightButtonOverEditor() {
    if (editor_->textCursor().hasSelection()) {
        editor_->cut(); // the caret stays where the selection started
    } else {
        editor_->paste();
    }
}

void MainWindow::pickLine() {
    terminalPane_->flush();
    int limit = selectionPickLength;
    QTextCursor cursor = terminal_->textCursor();
    if (!cursor.hasSelection()) {
        cursor.movePosition(QTextCursor::StartOfLine);
        // Six characters of the text, where a line break is the two characters CR LF.
        for (int taken = 0; taken < linePickLength && !cursor.atEnd();) {
            taken += cursor.atBlockEnd() ? 2 : 1;
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        }
        terminal_->setTextCursor(cursor);
        limit = linePickLength;
    }
    // The picked text travels through the clipboard and the one-line ScratchEdit, which keeps the
    // first line only, like any one-line edit given several lines.
    terminal_->copy();
    scratch_->clear();
    scratch_->paste();
    QString picked = scratch_->text();
    const qsizetype lineBreak = picked.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0) {
        picked.truncate(lineBreak);
    }
    picked.truncate(limit);
    scratch_->clear();
    if (pickHandler_) {
        pickHandler_(toLatin1(picked));
    }
}

} // namespace tarvu
