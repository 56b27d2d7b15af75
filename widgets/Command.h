#pragma once
// Keeps exceptions out of Qt's event loop. Every slot, event handler, timer
// tick and notification runs its body through runCommand: an exception is
// shown through the Prompter and the window keeps its state.
#include <QApplication>
#include <functional>

class QWidget;

namespace bsv {

// Runs body; on an exception shows its message (Prompter::ErrorBox) and returns false.
bool runCommand(QWidget *parent, const std::function<void()> &body);
// For destructors and shut-down code: never throws, writes the message to
// stderr; while the run is ending it also goes to reportFailure.
void runQuietly(const char *where, const std::function<void()> &body) noexcept;

// A failure no command waits for: a save run by a destructor or at the end
// of the run, a settings store that cannot be read or written. The text
// (what was lost, and why) goes to standard error every time, and to the
// user once per run: in an error box as soon as the event loop is free, or,
// once the run is ending, in the one box endEndOfRun shows.
void reportFailure(const QString &text) noexcept;
// A new run: every text may be shown once again.
void beginRunReports() noexcept;
// From here on failures are gathered (calling it again changes nothing)...
void beginEndOfRun() noexcept;
// ...and here they are shown, all in one error box, before the program ends.
void endEndOfRun() noexcept;

// The application object: its notify() is the last guard for any exception
// that escaped a handler.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace bsv
