// Exceptions in handlers are shown, never fatal; questions are scripted.
#include "base/Errors.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;

TEST(Command, ExceptionInASlotIsShownAndTheWindowKeepsItsState)
{
    ScriptedPrompter sp;
    PrompterGuard guard(sp);
    QPushButton b("Go");
    int state = 1;
    QObject::connect(&b, &QPushButton::clicked, [&] {
        runCommand(&b, [&] {
            throw Error("No routes defined");
            state = 2;
        });
    });
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    ASSERT_EQ(sp.asked.size(), 1u);
    EXPECT_EQ(sp.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(sp.asked[0].text, "No routes defined");
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(runCommand(nullptr, [] {}));
}

TEST(Command, ScriptedAnswersInOrder)
{
    ScriptedPrompter sp;
    sp.expect(PromptKind::Question, Answer::No).expect(PromptKind::Question, Answer::Yes)
        .expectText(PromptKind::SaveFile, "/tmp/x.bsv");
    PrompterGuard guard(sp);
    EXPECT_FALSE(prompter().Question(nullptr, "Save changes?"));
    EXPECT_TRUE(prompter().Question(nullptr, "Overwrite?"));
    EXPECT_EQ(prompter().SaveFileName(nullptr, "Save desktop", "", "", false).value(), "/tmp/x.bsv");
    EXPECT_TRUE(sp.allAnswered());
    EXPECT_TRUE(sp.unexpected.empty());
    // An unexpected question is recorded and answered No.
    EXPECT_FALSE(prompter().Question(nullptr, "Really?"));
    ASSERT_EQ(sp.unexpected.size(), 1u);
    EXPECT_EQ(sp.unexpected[0], "Really?");
}

TEST(Command, QuietRunnerSwallowsForShutdown)
{
    // Nothing escapes; the failure is written to stderr with where it happened.
    testing::internal::CaptureStderr();
    runQuietly("saving the LOP list", [] { throw InOutError("Cannot write LOPS.LST"); });
    runQuietly("closing the port", [] { throw 7; });
    int ran = 0;
    runQuietly("nothing wrong", [&] { ++ran; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brisavant: saving the LOP list: Cannot write LOPS.LST\n"
              "brisavant: closing the port: unknown error\n");
    EXPECT_EQ(ran, 1);
}

// A box asked for by a control belongs to the control's window; one asked for
// by nobody (the application's last guard) to the active window. Boxes go on
// top only while a stay-on-top window is shown.
TEST(Prompter, BoxesBelongToTheAskingWindowAndStayOnTopOnlyWhenNeeded)
{
    QWidget window;
    auto *button = new QPushButton("Go", &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(PromptOwner(button), &window);
    EXPECT_EQ(PromptOwner(nullptr), &window);
    EXPECT_FALSE(StayOnTopWindowShown());
    QWidget tool(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    tool.show();
    EXPECT_TRUE(StayOnTopWindowShown());
    tool.hide();
    EXPECT_FALSE(StayOnTopWindowShown());
}
