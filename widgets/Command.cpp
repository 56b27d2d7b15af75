#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <set>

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

namespace {

// The failures of this run: the texts the user was told of, those still to
// be shown, and whether the run is ending. Reports may come from any thread;
// boxes are shown on the main thread only.
struct FailureReports {
    std::mutex lock;
    std::set<QString> told;
    QStringList pending;
    bool ending = false;
    bool flushQueued = false;
};

FailureReports &Reports()
{
    static FailureReports r;
    return r;
}

// Several failures of one moment share one box.
void ShowFailures(const QStringList &texts) noexcept
{
    if (texts.isEmpty())
        return;
    const QString text = texts.size() == 1
                             ? texts.front()
                             : QStringLiteral("Not everything could be kept:\n\n") + texts.join(QStringLiteral("\n\n"));
    try {
        prompter().ErrorBox(nullptr, text);
    } catch (...) {
    }
}

// Shows what is pending, unless the run began to end meanwhile.
void FlushFailures() noexcept
{
    QStringList texts;
    {
        FailureReports &r = Reports();
        std::lock_guard<std::mutex> hold(r.lock);
        r.flushQueued = false;
        if (r.ending)
            return;
        texts.swap(r.pending);
    }
    ShowFailures(texts);
}

} // namespace

void reportFailure(const QString &text) noexcept
{
    try {
        std::fprintf(stderr, "brisavant: %s\n", text.toLocal8Bit().constData());
        FailureReports &r = Reports();
        std::lock_guard<std::mutex> hold(r.lock);
        if (!r.told.insert(text).second)
            return;
        r.pending << text;
        // Shown from the event loop, never from inside the destructor or
        // event handler that failed.
        if (!r.ending && !r.flushQueued && QCoreApplication::instance()) {
            r.flushQueued = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { FlushFailures(); }, Qt::QueuedConnection);
        }
    } catch (...) {
    }
}

void beginRunReports() noexcept
{
    FailureReports &r = Reports();
    std::lock_guard<std::mutex> hold(r.lock);
    r.told.clear();
    r.pending.clear();
    r.ending = false;
}

void beginEndOfRun() noexcept
{
    FailureReports &r = Reports();
    std::lock_guard<std::mutex> hold(r.lock);
    r.ending = true;
}

void endEndOfRun() noexcept
{
    QStringList texts;
    {
        FailureReports &r = Reports();
        std::lock_guard<std::mutex> hold(r.lock);
        texts.swap(r.pending);
        r.ending = false;
    }
    ShowFailures(texts);
}

void runQuietly(const char *where, const std::function<void()> &body) noexcept
{
    QString failure;
    try {
        body();
        return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    bool ending = false;
    {
        FailureReports &r = Reports();
        std::lock_guard<std::mutex> hold(r.lock);
        ending = r.ending;
    }
    const QString text = QString::fromUtf8(where) + QStringLiteral(": ") + failure;
    if (ending)
        reportFailure(text);
    else
        std::fprintf(stderr, "brisavant: %s\n", text.toLocal8Bit().constData());
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runCommand(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace bsv
