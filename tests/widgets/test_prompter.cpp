// The program's own boxes as the user sees them: wide enough for their whole
// title, and never out of reach.
#include "base/Errors.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace bsv;

// A command of a small window fails with a one-letter message: the error box
// is narrow by its text, yet its title bar shows "Brisavant Light" whole (a
// bold title, with the window's icon and a button beside it, each a square
// of the bar's height). It offers no minimise button, and minimised all the
// same it comes straight back.
TEST(Prompter, ANarrowBoxShowsItsWholeTitleAndStaysInReach)
{
    QWidget window;
    auto *button = new QPushButton("Go", &window);
    QObject::connect(button, &QPushButton::clicked, [&] { runCommand(button, [] { throw Error("x"); }); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Seen {
        QString title;
        int width = 0;
        bool minimiseButton = true, cameBack = false;
    };
    std::optional<Seen> seen;
    QPointer<QMessageBox> box;
    int ticks = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!b || !b->isVisible())
            return;
        if (b != box) {
            box = b;
            // Without CustomizeWindowHint the window manager adds its own buttons.
            const Qt::WindowFlags f = b->windowFlags();
            seen = Seen{b->windowTitle(), b->width(),
                        !f.testFlag(Qt::CustomizeWindowHint) || f.testFlag(Qt::WindowMinimizeButtonHint)};
            b->setWindowState(Qt::WindowMinimized);
            return;
        }
        if (b->isMinimized() && ++ticks < 50)
            return;
        seen->cameBack = !b->isMinimized();
        b->done(QMessageBox::Ok);
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    poll.stop();

    ASSERT_TRUE(seen.has_value()) << "no box was shown";
    EXPECT_EQ(seen->title, "Brisavant Light");
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    const int bar = fm.height() + 8;
    EXPECT_GE(seen->width, fm.horizontalAdvance("Brisavant Light") + 3 * bar);
    EXPECT_FALSE(seen->minimiseButton);
    EXPECT_TRUE(seen->cameBack);
}
