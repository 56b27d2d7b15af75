/*
 * Keeps one armed moment and fires when a poll of the clock finds that it has passed. Changing
 * Active, TimeNextFire, FireInterval or the schedule calls Schedule, which recomputes the moment
 * from the clock. The timer calls TimerTick, which runs Tick through runCommand so that a thrown
 * error is reported. Tick fires and then rearms daily and interval agents. Firing either emits
 * OnFireEvent or starts the program named by the command line through the replaceable launcher.
 */
#include "controls/tmagentn.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "widgets/Command.h"
#include <QProcess>
#include <cmath>

namespace bsv {

namespace {

constexpr double kHour = 1.0 / 24.0;

bool StartDetached(const QString &program, const QStringList &args)
{
    return QProcess::startDetached(program, args);
}

} // namespace

TNewTimeAgent::TNewTimeAgent(QObject *parent, Clock clock)
    : QObject(parent), m_clock(clock ? std::move(clock) : Clock(&NowLocal)), m_launcher(&StartDetached)
{
    // The default is the time of day an hour from now, so noon (0.5) gives about 0.5417. Nothing
    // is armed yet, because Schedule runs only when a setter changes a value.
    m_timeNextFire = Frac(m_clock() + kHour);
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &TNewTimeAgent::TimerTick);
    UpdateTimer();
}

void TNewTimeAgent::SetClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(&NowLocal); }

void TNewTimeAgent::SetLauncher(Launcher launcher) { m_launcher = launcher ? std::move(launcher) : Launcher(&StartDetached); }

void TNewTimeAgent::UpdateTimer()
{
    // Polls only while the agent is active and the interval is positive.
    if (m_active && m_timer.interval() > 0)
        m_timer.start();
    else
        m_timer.stop();
}

void TNewTimeAgent::SetActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    Schedule();
    UpdateTimer();
}

void TNewTimeAgent::SetTimerResolution(int ms)
{
    m_timer.setInterval(std::max(ms, 0));
    UpdateTimer();
}

void TNewTimeAgent::SetTimeNextFire(TDateTime t)
{
    if (t == m_timeNextFire)
        return;
    m_timeNextFire = t;
    Schedule();
}

void TNewTimeAgent::SetFireInterval(TDateTime days)
{
    if (days == m_fireInterval)
        return;
    m_fireInterval = days;
    Schedule();
}

void TNewTimeAgent::SetActionSchedule(TActionSchedule s)
{
    if (s == m_schedule)
        return;
    m_schedule = s;
    Schedule();
}

void TNewTimeAgent::Schedule()
{
    const TDateTime now = m_clock();
    // Disarms first, so an inactive agent, or an interval agent with no positive interval, ends up
    // with nothing armed.
    m_armed = false;
    if (!m_active)
        return;
    if (m_schedule == TActionSchedule::asFIREINTERVAL) {
        if (m_fireInterval > 0) {
            // The interval counts from now rather than from the previous moment, so a late poll
            // shifts every later firing.
            m_moment = AddDays(now, m_fireInterval);
            m_armed = true;
            m_timeNextFire = Frac(m_moment); // shown, not rescheduled
        }
    } else {
        TDateTime moment = m_timeNextFire;
        if (moment <= 1.0)
            moment = ComposeDateTime(DateOf(now), moment); // today at that time of day
        // The first occurrence strictly later than now, in whole days (a
        // moment equal to now is a day on).
        if (moment <= now)
            moment = AddDays(moment, std::floor(now - moment) + 1.0);
        while (moment <= now)
            moment = AddDays(moment, 1.0);
        m_moment = moment;
        m_armed = true;
    }
    emit OnScheduleEvent();
}

void TNewTimeAgent::Fire()
{
    // Disarmed before the action, so a handler that changes the schedule and rearms keeps its new
    // moment.
    m_armed = false;
    if (m_actionType == TActionType::atFIREEVENT) {
        emit OnFireEvent();
        return;
    }
    if (m_commandLine.isEmpty())
        return;
    // The command line is split like a shell would split words, but no shell
    // runs it and nothing is cut.
    QStringList args = QProcess::splitCommand(m_commandLine);
    // The first word is the program and the rest are its arguments; a line that splits into
    // nothing leaves no program and counts as a failure.
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    if (program.isEmpty() || !m_launcher(program, args))
        throw Error("Unable to run " + m_commandLine.toStdString());
}

void TNewTimeAgent::Tick()
{
    // Polling while disarmed, or before the moment, does nothing.
    if (!m_armed || m_clock() < m_moment)
        return;
    const bool again = m_schedule != TActionSchedule::asFIREONCE;
    try {
        Fire();
    } catch (...) {
        if (again)
            Schedule();
        throw;
    }
    if (again)
        Schedule();
}

void TNewTimeAgent::TimerTick()
{
    // A message box runs a nested event loop that keeps this timer ticking.
    if (m_inTick)
        return;
    // The flag is cleared only after runCommand returns, which includes the closing of any error
    // message it shows.
    m_inTick = true;
    runCommand(nullptr, [this] { Tick(); });
    m_inTick = false;
}

} // namespace bsv
