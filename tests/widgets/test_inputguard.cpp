// The test main's guard: a click a test sends where no user could click (a
// window not shown, a page behind another, a control its parent cuts away, a
// control with an empty geometry), or a key sent to a hidden control, fails
// the test.
#include "InputGuard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using bsv::test::ShownAt;

TEST(InputGuard, ClicksAndKeysReachOnlyWhatIsShown)
{
    QWidget window;
    window.resize(200, 100);
    auto *shown = new QPushButton("Shown", &window);
    shown->setGeometry(10, 10, 80, 24);
    auto *cut = new QPushButton("Cut", &window);
    cut->setGeometry(150, 10, 80, 24); // its right part lies beyond the window
    auto *empty = new QPushButton("Empty", &window);
    empty->setGeometry(10, 50, 0, 0);
    auto *tabs = new QTabWidget(&window);
    tabs->setGeometry(100, 40, 100, 60);
    auto *front = new QPushButton("Front");
    auto *behind = new QLineEdit;
    tabs->addTab(front, "1");
    tabs->addTab(behind, "2");

    // Before the window is shown nothing is on screen.
    EXPECT_FALSE(ShownAt(shown, QPoint(5, 5)));
    EXPECT_NONFATAL_FAILURE(QTest::mouseClick(shown, Qt::LeftButton), "not on screen");
    EXPECT_NONFATAL_FAILURE(QTest::keyClick(shown, Qt::Key_Space), "not on screen");

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(ShownAt(shown, QPoint(5, 5)));
    QTest::mouseClick(shown, Qt::LeftButton);
    QTest::keyClick(shown, Qt::Key_Space);
    EXPECT_TRUE(ShownAt(cut, QPoint(10, 10)));
    EXPECT_FALSE(ShownAt(cut, QPoint(70, 10)));
    EXPECT_NONFATAL_FAILURE(QTest::mouseClick(cut, Qt::LeftButton, {}, QPoint(70, 10)), "(80x24)");
    EXPECT_NONFATAL_FAILURE(QTest::mouseClick(empty, Qt::LeftButton), "not on screen");
    EXPECT_TRUE(ShownAt(front, front->rect().center()));
    EXPECT_NONFATAL_FAILURE(QTest::mouseClick(behind, Qt::LeftButton), "hidden");
    EXPECT_NONFATAL_FAILURE(QTest::keyClicks(behind, "x"), "hidden");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QTest::mouseClick(behind, Qt::LeftButton);
    behind->clear();
    QTest::keyClicks(behind, "y");
    EXPECT_EQ(behind->text(), "y");
}
