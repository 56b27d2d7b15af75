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
// For destructors and shut-down code: never throws, writes the message to stderr.
void runQuietly(const char *where, const std::function<void()> &body) noexcept;

// The application object: its notify() is the last guard for any exception
// that escaped a handler.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace bsv
