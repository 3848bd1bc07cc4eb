/*
 * Checks the About box and the help window with real widgets. For AboutBox: its title, labels,
 * default button placed in its own dialog units, its 32-pixel icon, and that Return, Escape and
 * the button each hide it. For showHelp: the window holds the listed topics, is non-modal and
 * separate, comes back as the same object after closing, and can be driven from the keyboard.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "settings/AboutBox.h"
#include "settings/HelpWindow.h"

using namespace tarvu;

namespace {

TEST(AboutBox, ShowsTheTemplateAndClosesOnEnterEscapeAndButton) {
    AboutBox box;
    box.show();
    EXPECT_EQ(box.windowTitle(), "Tarvu");
    EXPECT_EQ(box.findChild<QLabel*>("static101")->text(), "This Is Tarvu");
    EXPECT_FALSE(box.findChild<QLabel*>("static102")->text().isEmpty());
    auto* button = box.findChild<QPushButton*>("button1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Big Deal");
    EXPECT_TRUE(button->isDefault());
    // Compared against the box's own dialog-unit conversion rather than fixed pixels.
    EXPECT_EQ(button->geometry(), box.units().rect(69, 23, 36, 16));
    // Box size is 124 by 59 dialog units converted the same way.
    EXPECT_EQ(box.size(), QSize(box.units().x(124), box.units().y(59)));
    auto* icon = box.findChild<QLabel*>("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));

    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    box.show();
    button->click();
    EXPECT_FALSE(box.isVisible());
}

TEST(HelpWindow, OpensBesideTheWindowAndIsRaisedAgain) {
    QWidget main;
    main.show();
    HelpWindow* help = showHelp(&main);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_TRUE(help->isWindow());
    const QString text = help->toPlainText();
    for (const char* topic : {"Set Configuration", "LogOn", "Dload", "Uload", "Print", "Buffer Text", "Show Menus",
                              "Ctrl+C", "F10", "PassWord", "Custom9", "temp.msg", "Send All Messages"})
        EXPECT_TRUE(text.contains(QLatin1String(topic))) << topic;
    help->close();
    // After close, showHelp hands back the existing window and shows it again.
    EXPECT_EQ(showHelp(&main), help) << "the same window comes back";
    EXPECT_TRUE(help->isVisible());

    // From the keyboard: Tab to the first link, Return follows it, Escape closes the window.
    help->activateWindow();
    // Keys go to the active window, so the test waits until it really is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help, Qt::Key_Tab);
    QTest::keyClick(help, Qt::Key_Return);
    // Tab then Return followed the first link, whose target fragment is window.
    EXPECT_EQ(help->source().fragment(), "window");
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

} // namespace
