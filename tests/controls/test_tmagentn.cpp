/*
 * Tests a time agent whose clock is a lambda the fixture controls, so each firing depends only on
 * the moment a test sets before polling. Each test picks a schedule (once, daily or interval),
 * sets a time of day or an interval, then moves the clock and calls Tick, counting fire and
 * schedule signals through spies. Program actions go through a replaceable launcher or the real
 * one. A failed start throws Error from Tick, but TimerTick shows it to the user instead.
 */
#include "controls/tmagentn.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "widgets/Prompter.h"
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// TDateTime counts days, so one second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400.0;

// Adds the date's whole days to the time's day fraction; for example At(2026, 3, 1, 13) is that
// date plus 13/24.
TDateTime At(int y, int mo, int d, int h, int mi = 0, int s = 0) { return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0); }

// An agent on a clock the test moves.
struct AgentTest : ::testing::Test {
    TDateTime now = At(2026, 3, 1, 13);
    // The agent reads time only through this lambda, so assigning now moves its clock. It is
    // declared after now, so now is set first.
    TNewTimeAgent agent{nullptr, [this] { return now; }};
    // The spies need the agent to exist, which the member order guarantees.
    QSignalSpy fired{&agent, &TNewTimeAgent::OnFireEvent};
    QSignalSpy scheduled{&agent, &TNewTimeAgent::OnScheduleEvent};

    // Polls at t; true when it fired.
    bool TickAt(TDateTime t)
    {
        now = t;
        // Counting before the tick makes the result say whether this tick alone fired.
        const auto before = fired.count();
        agent.Tick();
        return fired.count() > before;
    }
};

} // namespace

TEST_F(AgentTest, StartsActiveAndUnarmed)
{
    EXPECT_TRUE(agent.Active());
    EXPECT_EQ(agent.TimerResolution(), 5000);
    EXPECT_TRUE(agent.TimerRunning());
    EXPECT_FALSE(agent.Armed());
    // TimeNextFire is a time of day: creation at 13:00 plus an hour gives 14/24. The agent is not
    // armed, so 14:00 the next day does not fire.
    EXPECT_NEAR(agent.TimeNextFire(), 14.0 / 24, 1e-9); // an hour after creation
    EXPECT_FALSE(TickAt(At(2026, 3, 2, 14)));
}

TEST_F(AgentTest, OnceFiresTomorrowAtThatTimeThenNever)
{
    // Noon has already passed at 13:00, so the agent arms for noon the next day.
    agent.SetTimeNextFire(0.5); // set at 13:00
    EXPECT_TRUE(agent.Armed());
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 2, 12));
    EXPECT_EQ(scheduled.count(), 1);
    EXPECT_FALSE(TickAt(At(2026, 3, 1, 23)));
    // One second before the moment does nothing, and the exact moment fires, so firing happens at
    // or after the armed moment.
    EXPECT_FALSE(TickAt(At(2026, 3, 2, 11, 59, 59)));
    EXPECT_TRUE(TickAt(At(2026, 3, 2, 12)));
    EXPECT_FALSE(agent.Armed());
    EXPECT_FALSE(TickAt(At(2026, 3, 3, 12)));
    EXPECT_FALSE(TickAt(At(2026, 3, 9, 12)));
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(AgentTest, DailyFiresAtTheTimeOfDayEveryDay)
{
    agent.SetActionSchedule(TActionSchedule::asFIREDAILY);
    agent.SetTimeNextFire(0.25);
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 2, 6));
    // The tick is a second late, yet the next moment is exactly 06:00 the next day, not a day
    // after the tick.
    EXPECT_TRUE(TickAt(At(2026, 3, 2, 6, 0, 1)));
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 3, 6));
    EXPECT_FALSE(TickAt(At(2026, 3, 2, 23)));
    EXPECT_TRUE(TickAt(At(2026, 3, 3, 6, 0, 4)));
    EXPECT_TRUE(agent.Armed());
}

TEST_F(AgentTest, MomentsAtOrBeforeNowMoveOnInWholeDays)
{
    now = At(2026, 3, 1, 12);
    // A moment equal to now counts as past.
    agent.SetTimeNextFire(0.5); // exactly now: tomorrow
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 2, 12));

    now = At(2026, 3, 1, 19);
    // 18:00 on 2020-01-01 moves on in whole days to the first moment after now. That is 2026-03-01
    // 18:00, which is before 19:00, so it becomes the next day at 18:00.
    agent.SetTimeNextFire(At(2020, 1, 1, 18)); // a full date in the past
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 2, 18));
    agent.SetTimeNextFire(At(2026, 3, 1, 20)); // in the future: kept
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 1, 20));
}

TEST_F(AgentTest, IntervalMeasuredFromTheFiringTick)
{
    agent.SetActionSchedule(TActionSchedule::asFIREINTERVAL); // interval 0: not armed
    EXPECT_FALSE(agent.Armed());
    EXPECT_EQ(scheduled.count(), 1);

    agent.SetFireInterval(10 * kSecond);
    EXPECT_TRUE(agent.Armed());
    EXPECT_NEAR(agent.ArmedMoment(), now + 10 * kSecond, 1e-12);
    // TimeNextFire keeps only the time-of-day part of the armed moment.
    EXPECT_NEAR(agent.TimeNextFire(), Frac(now + 10 * kSecond), 1e-12);

    const TDateTime start = now;
    now += 5 * kSecond;
    // Setting the same interval emits the schedule signal again but does not restart the period.
    agent.SetFireInterval(10 * kSecond); // the same value: the period goes on
    EXPECT_NEAR(agent.ArmedMoment(), start + 10 * kSecond, 1e-12);
    EXPECT_EQ(scheduled.count(), 2);

    EXPECT_FALSE(TickAt(start + 9.9 * kSecond));
    const TDateTime late = start + 10.4 * kSecond; // the poll came 0.4 s late
    EXPECT_TRUE(TickAt(late));
    // The next moment counts from the firing tick: 10.4 + 10 = 20.4 s after start, so late polls
    // add up.
    EXPECT_NEAR(agent.ArmedMoment(), late + 10 * kSecond, 1e-12);

    agent.SetFireInterval(0);
    EXPECT_FALSE(agent.Armed());
    EXPECT_FALSE(TickAt(late + 1.0));
}

TEST_F(AgentTest, InactiveDisarmsAndStopsTheTimer)
{
    agent.SetActionSchedule(TActionSchedule::asFIREINTERVAL);
    agent.SetFireInterval(60 * kSecond);
    const auto schedules = scheduled.count();
    agent.SetActive(false);
    EXPECT_FALSE(agent.Armed());
    EXPECT_FALSE(agent.TimerRunning());
    EXPECT_EQ(scheduled.count(), schedules); // not called while inactive
    EXPECT_FALSE(TickAt(now + 1.0));

    agent.SetActive(true);
    EXPECT_TRUE(agent.Armed());
    EXPECT_TRUE(agent.TimerRunning());
    // Reactivating re-arms relative to the current now.
    EXPECT_NEAR(agent.ArmedMoment(), now + 60 * kSecond, 1e-12);

    agent.SetTimerResolution(0); // 0 stops the polling
    EXPECT_FALSE(agent.TimerRunning());
    agent.SetTimerResolution(250);
    EXPECT_TRUE(agent.TimerRunning());
}

TEST_F(AgentTest, RunsTheCommandLineWithoutAShellAndWhole)
{
    QString program;
    QStringList args;
    // Replacing the launcher means no process starts; it records what would run.
    agent.SetLauncher([&](const QString &p, const QStringList &a) {
        program = p;
        args = a;
        return true;
    });
    const QString longArg(150, QLatin1Char('x'));
    agent.SetActionType(TActionType::atRUNPROGRAM);
    // Quotes group words, shell characters stay literal, and the 150-character argument must
    // arrive whole.
    agent.SetCommandLine("notify \"a b;c\" \"$HOME\" " + longArg);
    agent.SetTimeNextFire(0.75);
    EXPECT_FALSE(TickAt(At(2026, 3, 1, 17)));
    EXPECT_TRUE(program.isEmpty());
    now = At(2026, 3, 1, 18);
    agent.Tick();
    EXPECT_EQ(program, "notify");
    EXPECT_EQ(args, (QStringList{"a b;c", "$HOME", longArg}));
    EXPECT_EQ(fired.count(), 0); // a program, not the event
}

TEST_F(AgentTest, StartsARealProgram)
{
    QTemporaryDir dir;
    // A file name with a space and a semicolon shows the argument reaches the program unsplit.
    const QString target = QDir(dir.path()).filePath("a b;c");
    agent.SetActionType(TActionType::atRUNPROGRAM);
    agent.SetCommandLine("touch \"" + target + "\"");
    agent.SetActionSchedule(TActionSchedule::asFIREINTERVAL);
    agent.SetFireInterval(kSecond);
    now += 2 * kSecond;
    agent.Tick();
    // The start is asynchronous, so the test waits up to 5 s for the file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); }, 5000));
}

TEST_F(AgentTest, AFailedStartIsReportedAndTheAgentStaysArmed)
{
    agent.SetActionType(TActionType::atRUNPROGRAM);
    agent.SetCommandLine("/nonexistent/program --flag");
    agent.SetActionSchedule(TActionSchedule::asFIREDAILY);
    agent.SetTimeNextFire(0.75);
    now = At(2026, 3, 1, 18);
    try {
        agent.Tick();
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Unable to run /nonexistent/program --flag");
    }
    EXPECT_TRUE(agent.Armed());
    // A failed start still moves the daily schedule on.
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 2, 18));

    // From the timer the message goes to the user and the tick ends normally.
    ScriptedPrompter prompts;
    PrompterGuard guard(prompts);
    now = At(2026, 3, 2, 18);
    // Unlike Tick, TimerTick catches the Error and shows it as an error prompt.
    agent.TimerTick();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(prompts.lastText(), "Unable to run /nonexistent/program --flag");
    EXPECT_DOUBLE_EQ(agent.ArmedMoment(), At(2026, 3, 3, 18));

    agent.SetCommandLine("   "); // no program at all
    now = At(2026, 3, 3, 18);
    EXPECT_THROW(agent.Tick(), Error);
}
