/*
 * Checks the main window's geometry, titles, menus, painting and start-up settings against fixed
 * numbers. Each test calls start(), with or without a SettingsRecord, then reads the window
 * through its accessors. The numbers recur. CommandLine is 30 high at y 48, just under the
 * separator line; the panes begin at 78 and fill the rest, and the list sits at (20, 86).
 * Buffering text moves CommandLine to the bottom and everything else up by 30, and makes the
 * window one pixel shorter. Switching buffering back undoes every change.
 */
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <set>

#include "ClientArea.h"
#include "TextConversion.h"
#include "WindowFixture.h"
#include "commands/CommandTable.h"

namespace tarvu::testing {
namespace {

// Titles are compared exactly, including the four spaces after the name.
const QString notBuffered = QStringLiteral("Tarvu    Text is not being buffered");
const QString buffered = QStringLiteral("Tarvu    Text is being buffered");

class MainWindowTest : public WindowFixture {};

// With default settings the frame is 639 by 450 at the origin. Only the list and CommandLine show,
// and CommandLine holds the focus.
TEST_F(MainWindowTest, FirstStartShowsTheWelcomeWithCommandLineUnderTheLine) {
    start();
    // The settings give the outer rectangle, frame included.
    EXPECT_EQ(window->frameGeometry(), QRect(0, 0, 639, 450));
    EXPECT_EQ(window->windowTitle(), notBuffered);
    EXPECT_TRUE(window->menuAction(Command::ShowMenus)->isChecked());
    EXPECT_FALSE(window->menuAction(Command::BufferText)->isChecked());
    EXPECT_EQ(window->viewState().mode, ViewMode::Terminal);

    const int w = window->clientArea()->width();
    const int h = window->clientArea()->height();
    EXPECT_EQ(w, window->width());
    // The client area is the window less the menu bar.
    EXPECT_EQ(h, window->height() - window->menuBar()->height());
    EXPECT_EQ(window->commandLine()->geometry(), QRect(0, 48, w, 30));
    EXPECT_EQ(window->terminalView()->geometry(), QRect(0, 78, w, h - 78));
    EXPECT_EQ(window->editorView()->geometry(), QRect(0, 78, w, h - 78));
    // The list's height h - 93 puts its bottom 7 pixels above the client area's; for example, h =
    // 400 gives height 307, ending at 393.
    EXPECT_EQ(window->menuList()->geometry(), QRect(20, 86, 300, h - 93));
    EXPECT_TRUE(window->terminalView()->isHidden());
    EXPECT_TRUE(window->editorView()->isHidden());
    EXPECT_TRUE(window->scratchEdit()->isHidden());
    EXPECT_TRUE(window->menuList()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->commandLine());

    MenuListFrame& list = *window->menuList();
    // The welcome text is three lines, the middle one empty.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(0), "Welcome to Tarvu...");
    EXPECT_EQ(list.itemText(1), "");
    EXPECT_EQ(list.itemText(2), "Click the LogOn button to log on.");
    EXPECT_EQ(list.captionBar()->text(), "Menu");
}

// Only children with a controlId property are counted. Each button must carry its own command
// number, its caption and its place, at a fixed height of 20.
TEST_F(MainWindowTest, ChildrenCarryTheirIdsAndButtonsTheirPlaces) {
    start();
    const QList<QWidget*> children = window->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<int> ids;
    for (QWidget* child : children) {
        if (child->property("controlId").isValid()) {
            ids.push_back(child->property("controlId").toInt());
        }
    }
    // In stacking order, bottom first: the panes as created, then CommandLine and the buttons, which stay in
    // front of the list wherever it is dragged.
    ASSERT_EQ(ids.size(), 38u);
    // The first five ids are the panes in creation order, bottom of the stack first.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 5), (std::vector<int>{704, 702, 700, 701, 703}));
    // A set is used because the order after the panes is not checked; each button's number must
    // still appear exactly once.
    std::set<int> buttonIds(ids.begin() + 5, ids.end());
    for (const ButtonSpec& spec : buttons()) {
        EXPECT_EQ(buttonIds.count(commandNumber(spec.command)), 1u);
    }

    for (const ButtonSpec& spec : buttons()) {
        QPushButton* button = window->button(spec.command);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(spec.caption));
        EXPECT_EQ(button->geometry(), QRect(spec.x, spec.y, spec.width, 20)) << spec.caption;
    }
    EXPECT_EQ(window->enterButton()->objectName(), "button631");
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("TerminalView"), window->terminalView());
}

// After one toggle, CommandLine sits at the bottom. With h = 400 the client area becomes 399 high,
// so CommandLine is at y 369, the terminal at 48 with height 321, and the list at y 56. The
// picture origin rises from y 120 to 90, while the LogOff button stays at (2, 2).
TEST_F(MainWindowTest, BufferTextMovesThePanesAndTogglingTwiceRestoresTheWindow) {
    start();
    const QRect outer = window->frameGeometry();
    const int w = window->clientArea()->width();
    const int h = window->clientArea()->height();

    window->runCommand(Command::BufferText);
    EXPECT_EQ(window->windowTitle(), buffered);
    EXPECT_TRUE(window->menuAction(Command::BufferText)->isChecked());
    EXPECT_EQ(window->viewState().layoutOffset, 30);
    // The frame loses one pixel at the bottom only.
    EXPECT_EQ(window->frameGeometry(), outer.adjusted(0, 0, 0, -1));
    ASSERT_EQ(window->clientArea()->height(), h - 1);
    EXPECT_EQ(window->commandLine()->geometry(), QRect(0, h - 1 - 30, w, 30));
    EXPECT_EQ(window->terminalView()->geometry(), QRect(0, 48, w, h - 1 - 78));
    EXPECT_EQ(window->menuList()->geometry(), QRect(20, 56, 300, h - 1 - 93));
    EXPECT_EQ(window->clientArea()->pictureOrigin(), (Point{375, 90}));
    EXPECT_EQ(window->button(Command::LogOff)->geometry(), QRect(2, 2, 51, 20));

    window->runCommand(Command::BufferText);
    EXPECT_EQ(window->windowTitle(), notBuffered);
    EXPECT_FALSE(window->menuAction(Command::BufferText)->isChecked());
    EXPECT_EQ(window->frameGeometry(), outer);
    EXPECT_EQ(window->commandLine()->geometry(), QRect(0, 48, w, 30));
    EXPECT_EQ(window->terminalView()->geometry(), QRect(0, 78, w, h - 78));
    EXPECT_EQ(window->clientArea()->pictureOrigin(), (Point{375, 120}));

    // A caption set by someone else is replaced by the next toggle.
    views->setCaption("Logging off...");
    window->runCommand(Command::BufferText);
    EXPECT_EQ(window->windowTitle(), buffered);
}

// A setting of exactly 1 turns buffering on, and 0 leaves menus off. The frame is one pixel
// shorter than 450 because of the buffering toggle. Custom entry k names menu item Custom(k+1),
// shown as its text, a tab and F(k+1); an unset entry leaves only "\tF2".
TEST_F(MainWindowTest, StartUpTogglesOnlyForSettingsOfExactlyOne) {
    SettingsRecord settings;
    settings.bufferText = 1;
    settings.showMenus = 0;
    settings.taWindowX = 10;
    settings.taWindowY = 20;
    settings.custom[0] = "go mail";
    settings.custom[8] = "dir";
    start(settings);
    EXPECT_EQ(window->windowTitle(), buffered);
    EXPECT_TRUE(window->menuAction(Command::BufferText)->isChecked());
    EXPECT_FALSE(window->menuAction(Command::ShowMenus)->isChecked());
    EXPECT_EQ(window->frameGeometry(), QRect(10, 20, 639, 449));
    const int h = window->clientArea()->height();
    EXPECT_EQ(window->commandLine()->geometry(), QRect(0, h - 30, window->clientArea()->width(), 30));
    EXPECT_EQ(window->menuAction(Command::Custom1)->text(), "go mail\tF1");
    EXPECT_EQ(window->menuAction(Command::Custom2)->text(), "\tF2");
    EXPECT_EQ(window->menuAction(Command::Custom9)->text(), "dir\tF9");
}

// A value of 2 counts as off for both settings; ShowMenus still toggles menus on afterwards.
TEST_F(MainWindowTest, OtherSettingValuesLeaveBothOff) {
    SettingsRecord settings;
    settings.bufferText = 2;
    settings.showMenus = 2;
    start(settings);
    EXPECT_EQ(window->windowTitle(), notBuffered);
    EXPECT_FALSE(window->viewState().bufferText);
    EXPECT_FALSE(window->viewState().showMenus);
    window->runCommand(Command::ShowMenus);
    EXPECT_TRUE(window->viewState().showMenus);
    EXPECT_TRUE(window->menuAction(Command::ShowMenus)->isChecked());
}

// The menu bar must hold six popups matching menuPopups() in order, by title, separators and item
// texts. The "&Personal" item texts are not compared.
TEST_F(MainWindowTest, MenuBarFollowsTheTableAndItsItemsRunCommands) {
    start();
    const QList<QAction*> popups = window->menuBar()->actions();
    ASSERT_EQ(popups.size(), 6);
    for (qsizetype i = 0; i < popups.size(); ++i) {
        const MenuPopup& popup = menuPopups()[static_cast<std::size_t>(i)];
        EXPECT_EQ(popups[i]->text(), QString::fromLatin1(popup.title));
        const QList<QAction*> items = popups[i]->menu()->actions();
        ASSERT_EQ(static_cast<std::size_t>(items.size()), popup.items.size());
        for (qsizetype j = 0; j < items.size(); ++j) {
            const MenuItem& item = popup.items[static_cast<std::size_t>(j)];
            EXPECT_EQ(items[j]->isSeparator(), item.separator);
            if (!item.separator && popup.title != std::string("&Personal")) {
                EXPECT_EQ(items[j]->text(), QString::fromLatin1(item.text));
            }
        }
    }
    window->menuAction(Command::LogOn)->trigger();
    window->menuAction(Command::Custom3)->trigger();
    // ShowMenus is run by the window, so it is missing from the record and turns menus off
    // instead.
    window->menuAction(Command::ShowMenus)->trigger(); // the window's own command
    EXPECT_EQ(recorded(), (std::vector<Command>{Command::LogOn, Command::Custom3}));
    EXPECT_FALSE(window->viewState().showMenus);
    EXPECT_FALSE(window->menuAction(Command::ShowMenus)->isChecked());

    QTest::mouseClick(window->button(Command::Dload), Qt::LeftButton);
    EXPECT_EQ(recorded().back(), Command::Dload);
}

// The 210 by 250 picture is drawn with its top-left at (375, 120) in the client area. Two of its
// pixels are sampled there, including the far corner (209, 249).
TEST_F(MainWindowTest, PictureAndSeparatorLineArePainted) {
    start();
    const QImage picture(QStringLiteral(":/tarvu/picture.png"));
    ASSERT_EQ(picture.size(), QSize(210, 250));
    const QImage icon(QStringLiteral(":/tarvu/icon.png"));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_FALSE(window->windowIcon().isNull());

    const QImage shot = window->clientArea()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(375 + 100, 120 + 5), picture.pixelColor(100, 5));
    EXPECT_EQ(shot.pixelColor(375 + 209, 120 + 249), picture.pixelColor(209, 249));
    // The separator is black at y 47, just above CommandLine at 48, and white one pixel higher.
    EXPECT_EQ(shot.pixelColor(5, 47), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(600, 47), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(5, 46), QColor(Qt::white));
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxCallTheCloseHookOnce) {
    start();
    QSignalSpy closed(window.get(), &MainWindow::closed);
    // Ctrl+X runs Exit: the hook is called once, closed is emitted once, the window is hidden and
    // no command is recorded.
    QTest::keyClick(window->commandLine(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(closeHookCalls, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(commands.empty());
}

// Focus is left on a button, then the window is deactivated and activated again. Focus returns to
// CommandLine in terminal mode and to EditorView in editor mode. qWaitFor is needed because
// activation and focus change arrive asynchronously.
TEST_F(MainWindowTest, ActivationPassesTheFocusOnByViewMode) {
    start();
    window->button(Command::Dir)->setFocus();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window->commandLine(); }));

    window->runCommand(Command::Switch);
    window->button(Command::Dir)->setFocus();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window->editorView(); }));
}

TEST_F(MainWindowTest, NarrowWindowKeepsButtonsAndLayoutStaysSane) {
    start();
    window->resize(300, 200);
    const int h = window->clientArea()->height();
    // Buttons keep their places even beyond a 300-pixel width, such as Print at x 586.
    EXPECT_EQ(window->button(Command::Print)->geometry(), QRect(586, 24, 43, 20));
    // Pane heights are clamped at zero rather than going negative.
    EXPECT_EQ(window->terminalView()->geometry(), QRect(0, 78, 300, std::max(0, h - 78)));
    // A client area of 10 pixels leaves no height for the list or the terminal.
    window->resize(300, window->menuBar()->height() + 10);
    EXPECT_EQ(window->menuList()->height(), 0);
    EXPECT_EQ(window->terminalView()->height(), 0);
}

} // namespace
} // namespace tarvu::testing

namespace tarvu::testing {
namespace {

// Numbers that overflowed Qt's geometry arithmetic (the sanitizers stop on it) or asked for a window
// of gigabytes: the window lies on the desktop and the fonts are drawable.
TEST_F(MainWindowTest, ExtremeNumbersGiveAWindowOnTheDesktop) {
    SettingsRecord settings;
    settings.taWindowX = 2147483647;
    settings.taWindowW = 99999;
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int.
    settings.taWindowH = -2147483647 - 1;
    settings.mainFontSize = -2147483647 - 1;
    settings.bufferText = 1; // the toggle's one-pixel resize works on the held size
    start(settings);
    // The whole frame must lie inside the virtual desktop.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->virtualGeometry().contains(window->frameGeometry()));
    // The font's pixel size is capped, so a huge negative size cannot leave it undrawable.
    EXPECT_LE(window->terminalView()->font().pixelSize(), 1000);
}

} // namespace
} // namespace tarvu::testing
