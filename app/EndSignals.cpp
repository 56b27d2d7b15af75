#include "app/EndSignals.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bsv {

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; -1 until InstallEndSignals made it.
int wakeRead = -1, wakeWrite = -1;

extern "C" void OnEndSignal(int sig)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(sig);
    // Full (signals by the hundred): the first one is there already.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &number, 1);
    errno = saved;
}

void Print(const char *what, const QString &text)
{
    std::fprintf(stderr, "brisavant: %s%s\n", what, text.toLocal8Bit().constData());
}

// Once the system ended the program, nobody answers: a box or a question
// would hold the end up until the system kills the program. Texts go to
// standard error; questions get No, dialogs are cancelled.
class NobodyAnswers : public Prompter {
public:
    void Information(QWidget *, const QString &text) override { Print("", text); }
    void Warning(QWidget *, const QString &text) override { Print("", text); }
    void ErrorBox(QWidget *, const QString &text) override { Print("", text); }
    bool Question(QWidget *, const QString &text) override
    {
        Print("not asked, as the program ends: ", text);
        return false;
    }
    Answer YesNoCancel(QWidget *, const QString &text) override
    {
        Print("not asked, as the program ends: ", text);
        return Answer::No;
    }
    std::optional<QString> InputBox(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> OpenFileName(QWidget *, const QString &, const QString &, const QString &,
                                        const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> SaveFileName(QWidget *, const QString &, const QString &, const QString &, bool,
                                        const QString &) override
    {
        return std::nullopt;
    }
    bool PrintDialog(QWidget *, QPrinter &) override { return false; }
    std::optional<QFont> FontDialog(QWidget *, const QFont &, bool) override { return std::nullopt; }
    std::optional<QColor> ColorDialog(QWidget *, const QColor &) override { return std::nullopt; }
};

} // namespace

void InstallEndSignals()
{
    if (wakeRead >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("brisavant: no pipe for the end signals");
        return;
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : EndSignals)
        sigaddset(&action.sa_mask, sig);
    // Once only: the second SIGTERM (SIGINT, SIGHUP) ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : EndSignals)
        ::sigaction(sig, &action, nullptr);
}

TEndSignalWatch::TEndSignalWatch()
{
    if (wakeRead < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Arrived(); });
}

TEndSignalWatch::~TEndSignalWatch()
{
    if (m_nobody)
        setPrompter(nullptr);
}

void TEndSignalWatch::Arrived()
{
    unsigned char number = 0;
    if (::read(wakeRead, &number, 1) != 1 || m_signal)
        return;
    m_signal = number;
    // Later signals are the system's business: the program is ending.
    m_notifier->setEnabled(false);
    std::fprintf(stderr, "brisavant: %s: the program ends\n", strsignal(m_signal));
    m_nobody = std::make_unique<NobodyAnswers>();
    setPrompter(m_nobody.get());
    // Every loop of the main thread ends, a box's or a dialog's among them.
    QCoreApplication::exit(128 + m_signal);
}

} // namespace bsv
