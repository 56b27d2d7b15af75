#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QString>
#include <cstdio>
#include <exception>
#include <new>

namespace bsv {

bool runCommand(QWidget *parent, const std::function<void()> &body)
{
    QString message;
    try {
        body();
        return true;
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Insufficient memory");
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // Shown outside the catch block: the box runs a nested event loop.
    try {
        prompter().ErrorBox(parent, message);
    } catch (...) {
        std::fprintf(stderr, "brisavant: %s\n", message.toLocal8Bit().constData());
    }
    return false;
}

void runQuietly(const char *where, const std::function<void()> &body) noexcept
{
    try {
        body();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "brisavant: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "brisavant: %s: unknown error\n", where);
    }
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runCommand(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace bsv
