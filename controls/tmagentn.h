#pragma once
// TNewTimeAgent fires an action once at a given moment, daily at a time of
// day, or repeatedly at an interval. The action is the OnFireEvent signal or
// the start of a program. The agent polls its clock from a timer every
// TimerResolution milliseconds, so that is its precision.
//
// The clock and the program launcher can be replaced (tests step the clock
// and call Tick() directly).
#include "base/DateTime.h"
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace bsv {

enum class TActionType { atFIREEVENT, atRUNPROGRAM };
enum class TActionSchedule { asFIREONCE, asFIREDAILY, asFIREINTERVAL };

class TNewTimeAgent : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int TimerResolution READ TimerResolution WRITE SetTimerResolution)
    Q_PROPERTY(QString CommandLine READ CommandLine WRITE SetCommandLine)
    Q_PROPERTY(double TimeNextFire READ TimeNextFire WRITE SetTimeNextFire)
    Q_PROPERTY(double FireInterval READ FireInterval WRITE SetFireInterval)

public:
    using Clock = std::function<TDateTime()>;
    // Starts program with args, without a shell; false when it cannot start.
    using Launcher = std::function<bool(const QString &program, const QStringList &args)>;

    // clock: local time as a TDateTime (NowLocal when empty).
    explicit TNewTimeAgent(QObject *parent = nullptr, Clock clock = {});

    bool Active() const { return m_active; }
    void SetActive(bool on);
    int TimerResolution() const { return m_timer.interval(); }
    // A resolution of 0 or less stops the polling; a positive one starts it again.
    void SetTimerResolution(int ms);
    TActionType ActionType() const { return m_actionType; }
    void SetActionType(TActionType t) { m_actionType = t; }
    QString CommandLine() const { return m_commandLine; }
    void SetCommandLine(const QString &s) { m_commandLine = s; }
    // Not above 1.0: a time of day; above: a date and time.
    TDateTime TimeNextFire() const { return m_timeNextFire; }
    void SetTimeNextFire(TDateTime t);
    TDateTime FireInterval() const { return m_fireInterval; } // days; 0 = not armed
    void SetFireInterval(TDateTime days);
    TActionSchedule ActionSchedule() const { return m_schedule; }
    void SetActionSchedule(TActionSchedule s);

    void SetClock(Clock clock);
    void SetLauncher(Launcher launcher);

    bool Armed() const { return m_armed; }
    TDateTime ArmedMoment() const { return m_moment; }
    bool TimerRunning() const { return m_timer.isActive(); }

    // One poll: fires when armed and the moment has come, then (unless the
    // schedule is once) arms for the next moment. A failed program start
    // throws Error("Unable to run <command line>") after the agent is armed
    // again, so one failure does not stop a daily or interval agent.
    void Tick();
    // The timer's tick: Tick() with its error shown to the user.
    void TimerTick();

signals:
    void OnFireEvent();
    // After every rescheduling while active.
    void OnScheduleEvent();

private:
    void Schedule();
    void Fire();
    void UpdateTimer();

    Clock m_clock;
    Launcher m_launcher;
    QTimer m_timer;
    bool m_active = true;
    bool m_armed = false;
    bool m_inTick = false;
    TDateTime m_moment = 0;
    TActionType m_actionType = TActionType::atFIREEVENT;
    QString m_commandLine;
    TDateTime m_timeNextFire = 0;
    TDateTime m_fireInterval = 0;
    TActionSchedule m_schedule = TActionSchedule::asFIREONCE;
};

} // namespace bsv
