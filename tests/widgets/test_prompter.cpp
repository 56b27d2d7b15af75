// The program's own boxes as the user sees them: never out of reach. (How a
// window manager stacks them and draws their title is judged under real
// managers, in app_test_wm_prompts.)
#include "PromptReach.h"
#include "base/Errors.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace bsv;

// A command of a small window fails with a one-letter message: the error box,
// narrow by its text and titled "Brisavant Light", offers no minimise button,
// and minimised all the same it comes straight back.
TEST(Prompter, ANarrowBoxStaysInReach)
{
    QWidget window;
    auto *button = new QPushButton("Go", &window);
    QObject::connect(button, &QPushButton::clicked, [&] { runCommand(button, [] { throw Error("x"); }); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Seen {
        QString title;
        bool minimiseButton = true, cameBack = false;
    };
    std::optional<Seen> seen;
    test::MinimiseWatch watch;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!b || !b->isVisible())
            return;
        if (watch.IsNew(b)) // first sight: as shown, then minimised
            seen = Seen{b->windowTitle(), test::MayBeMinimised(b->windowFlags())};
        const test::MinimiseWatch::Verdict v = watch.Tick(b);
        if (v == test::MinimiseWatch::Minimised || v == test::MinimiseWatch::Waiting)
            return;
        seen->cameBack = v == test::MinimiseWatch::CameBack;
        b->done(QMessageBox::Ok);
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    poll.stop();

    ASSERT_TRUE(seen.has_value()) << "no box was shown";
    EXPECT_EQ(seen->title, "Brisavant Light");
    EXPECT_FALSE(seen->minimiseButton);
    EXPECT_TRUE(seen->cameBack);
}
