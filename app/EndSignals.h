#pragma once
// The system asks the program to end: SIGTERM (a shutdown, a logout),
// SIGHUP (the terminal or the session gone) and SIGINT (Ctrl+C). The program
// then ends as its own Exit does, its windows destroyed in order, so the
// settings, the INI keys, "LOPS.LST" and the show-once list are written.
//
// The handler does nothing but write the signal's number to a pipe (the
// only work that is safe inside a handler); the pipe wakes the event loop,
// and the ending runs there. Each signal is handled once: its second coming
// has its default action, so a program whose shut-down is stuck can still
// be ended with it. The other two stay handled, as a logout sends SIGTERM
// and SIGHUP at once.
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace bsv {

class Prompter;

// Installs the handlers. Called first of all, before the application object
// exists: a signal that comes while the program starts waits in the pipe.
void InstallEndSignals();

// Watches the pipe on the main thread (created once the application object
// exists). On the first signal nobody is left to answer a question: every
// box goes to standard error, every question gets No and every dialog is
// cancelled from then on, every event loop ends (a box or dialog that is
// open among them) and the application's exec() returns 128 + the signal's
// number.
class TEndSignalWatch : public QObject {
public:
    TEndSignalWatch();
    ~TEndSignalWatch() override;
    // The signal that ends the program, 0 while none came.
    int Signal() const { return m_signal; }

private:
    void Arrived();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<Prompter> m_nobody;
    int m_signal = 0;
};

} // namespace bsv
