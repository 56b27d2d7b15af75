/*
 * Runs an Xvfb server and a window manager as child processes, runs this test program again on
 * that display, and reads what the manager reports by running xprop and xwininfo and parsing their
 * text. The constructor has to start the server before the manager, because the manager's
 * environment needs the display number the server writes out; the first failure goes into m_error
 * and stops the later steps. RunTests marks the child copy through an environment variable, which
 * InsideXSession checks and which AddXSessionTest needs before it registers anything. The X*
 * queries, XMoveAsTheUser and WaitUntil are meant for that child, working on its $DISPLAY.
 */
#include "XSession.h"
#include "StopProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <xcb/xcb.h>
#include <sys/prctl.h>

namespace bsv::test {

namespace {

// Only whether this variable is set matters; its value is never read.
const char *const InsideVariable = "BSV_INSIDE_X_SESSION";

// A helper process that dies with the test program, even one that crashed.
std::unique_ptr<QProcess> Helper(const QProcessEnvironment &env)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    // This runs in the child before exec, so the kernel sends SIGKILL to the child once its parent
    // dies, and a crashed test run leaves no Xvfb or manager behind.
    p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return p;
}

void Stop(const std::unique_ptr<QProcess> &p)
{
    // A null process is skipped; otherwise SIGTERM, and SIGKILL after 5 s.
    if (p)
        StopProcess(*p, 5000);
}

// The output of an X tool run on $DISPLAY; empty if it failed.
QString Tool(const QString &program, const QStringList &args)
{
    QProcess p;
    // Started without Helper, so the tool inherits this process's environment and its $DISPLAY.
    p.start(program, args);
    // A timeout, a crash or a nonzero exit all give an empty string, which Numbers turns into no
    // values.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The numbers of an xprop line "NAME(TYPE) = 1, 2" or "NAME(WINDOW): window id # 0x1, 0x2".
std::vector<unsigned long> Numbers(const QString &line)
{
    std::vector<unsigned long> out;
    // Values start after the first '=' or '#': "NAME(TYPE) = 0, 0, 1280, 1024" gives four numbers,
    // and a line with neither sign gives none.
    const qsizetype from = line.indexOf(QRegularExpression("[=#]"));
    if (from < 0)
        return out;
    for (const QString &item : line.mid(from + 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // Base 0 reads both "0x1a00007" and "22"; items that do not parse are dropped, not stored
        // as 0.
        const unsigned long v = item.trimmed().toULong(&ok, 0);
        if (ok)
            out.push_back(v);
    }
    return out;
}

std::vector<unsigned long> Property(const QStringList &where, const QString &name)
{
    // `where` picks the window (-root or -id N, optionally after -display), and the property name
    // is always the last argument.
    return Numbers(Tool("xprop", where + QStringList{name}));
}

} // namespace

XSession::XSession(const QString &windowManager, const std::vector<std::pair<QString, QString>> &settings,
                   const QStringList &arguments)
{
    // StartManager runs only after StartServer succeeds; on success m_error stays empty.
    if (!m_home.isValid())
        m_error = "no temporary folder";
    else if (StartServer())
        StartManager(windowManager, settings, arguments);
}

XSession::~XSession()
{
    // The manager is stopped first, while its display still exists.
    Stop(m_manager);
    Stop(m_server);
}

bool XSession::StartServer()
{
    // -displayfd: the server takes the first free display number and writes
    // it once it accepts connections.
    m_server = Helper(QProcessEnvironment::systemEnvironment());
    m_server->setStandardErrorFile(QDir(m_home.path()).filePath("xvfb.log"));
    m_server->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    QByteArray number;
    const QDeadlineTimer deadline(30000);
    // Polls in 100 ms steps until a full line arrives, 30 s pass, or Xvfb exits.
    while (!number.contains('\n') && !deadline.hasExpired() && m_server->state() != QProcess::NotRunning)
        if (m_server->waitForReadyRead(100))
            number += m_server->readAllStandardOutput();
    if (!number.contains('\n')) {
        m_error = "Xvfb did not start";
        return false;
    }
    // For example, output "99\n" gives the display ":99".
    m_display = ":" + QString::fromLatin1(number.trimmed());
    return true;
}

bool XSession::StartManager(const QString &windowManager, const std::vector<std::pair<QString, QString>> &settings,
                            const QStringList &arguments)
{
    // The manager's settings folder: $XDG_CONFIG_HOME/openbox, or the folder
    // ICEWM_PRIVCFG names.
    const QString folder = QDir(m_home.path()).filePath(windowManager);
    QDir().mkpath(folder);
    // The files are written before the manager starts, so it finds them when it reads its
    // settings; a failed open or write ends the start with an error.
    for (const auto &[name, text] : settings) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) {
            m_error = "cannot write " + f.fileName();
            return false;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("HOME", m_home.path());
    env.insert("XDG_CONFIG_HOME", m_home.path());
    env.insert("ICEWM_PRIVCFG", folder);
    m_manager = Helper(env);
    // Together with the output file, this sends both of the manager's streams to wm.log.
    m_manager->setProcessChannelMode(QProcess::MergedChannels);
    m_manager->setStandardOutputFile(QDir(m_home.path()).filePath("wm.log"));
    if (windowManager == "metacity") {
        // metacity keeps its settings behind a session bus: it gets one of
        // its own, and no accessibility bus, which nothing here answers.
        env.insert("NO_AT_BRIDGE", "1");
        env.insert("GSETTINGS_BACKEND", "memory");
        // Helper copied the environment before the metacity variables were added, so it has to be
        // set again here.
        m_manager->setProcessEnvironment(env);
        m_manager->start("dbus-run-session", QStringList{"--", "metacity", "--sm-disable"} + arguments);
    } else {
        // openbox gets --sm-disable; any other manager gets only `arguments`.
        m_manager->start(windowManager, (windowManager == "openbox" ? QStringList{"--sm-disable"} : QStringList{}) +
                                             arguments);
    }
    // This only confirms that the program launched; the loop below waits until the manager
    // actually runs the screen.
    if (!m_manager->waitForStarted(10000)) {
        m_error = windowManager + " did not start";
        return false;
    }
    // A manager announces itself on the root window once it runs the screen.
    const QStringList where{"-display", m_display, "-root"};
    const QDeadlineTimer deadline(30000);
    // The query names -display explicitly because this process's own $DISPLAY is not the
    // session's. Polls every 20 ms and fails early if the manager exits.
    while (Property(where, "_NET_SUPPORTING_WM_CHECK").empty()) {
        if (deadline.hasExpired() || m_manager->state() == QProcess::NotRunning) {
            m_error = windowManager + " did not take the screen";
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

XSession::Result XSession::RunTests(const QString &filter, int timeoutMs) const
{
    Result r;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(InsideVariable, "1");
    // This variable is not passed on to the copy.
    env.remove("BSV_TEST_SCREEN");
    auto p = Helper(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    // The same executable runs again, limited by the GoogleTest filter.
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    r.finished = p->waitForFinished(timeoutMs);
    if (!r.finished)
        Stop(p);
    // A crash, or a stop after a timeout, reports -1 instead of an exit code.
    r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.output = QString::fromLocal8Bit(p->readAll());
    return r;
}

bool InsideXSession() { return qEnvironmentVariableIsSet(InsideVariable); }

bool AddXSessionTest(const char *suite, const char *name, std::function<void()> body)
{
    // Outside the session the test is never registered, so the outer program's filter cannot match
    // it.
    if (!InsideXSession())
        return false;
    // Adapts the std::function to a GoogleTest test; the factory below gives each run its own Body
    // with a copy of `body`.
    struct Body : ::testing::Test {
        explicit Body(std::function<void()> f) : run(std::move(f)) {}
        void TestBody() override { run(); }
        std::function<void()> run;
    };
    ::testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                            [body]() -> ::testing::Test * { return new Body(body); });
    return true;
}

// No -display argument, so this reads the $DISPLAY this process runs on.
std::vector<unsigned long> XStacking() { return Property({"-root"}, "_NET_CLIENT_LIST_STACKING"); }

unsigned long XActiveWindow()
{
    const std::vector<unsigned long> v = Property({"-root"}, "_NET_ACTIVE_WINDOW");
    // 0 when the property is missing or does not parse.
    return v.empty() ? 0 : v.front();
}

QMargins XFrameExtents(unsigned long window)
{
    const std::vector<unsigned long> v = Property({"-id", QString::number(window)}, "_NET_FRAME_EXTENTS");
    if (v.size() != 4)
        return {};
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom: "1, 1, 22, 4" becomes QMargins(1, 22, 1, 4).
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
}

QRect XWorkArea()
{
    const std::vector<unsigned long> v = Property({"-root"}, "_NET_WORKAREA");
    if (v.size() < 4)
        return {};
    // Only the first four numbers (the first desktop's x, y, width, height) are used.
    return QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

QRect XScreenRect(unsigned long window)
{
    const QString info = Tool("xwininfo", {"-id", QString::number(window)});
    auto value = [&](const char *label) {
        const QRegularExpressionMatch m = QRegularExpression(QString(label) + ":\\s*(-?\\d+)").match(info);
        // A missing label reads as 0, so a failed xwininfo run gives the empty rectangle (0, 0, 0,
        // 0).
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
}

QRect XPlacedFrame(unsigned long window)
{
    // "Parent window id: 0x... (the root window)" once the window is the top.
    static const QRegularExpression parentLine("Parent window id: (0x[0-9a-fA-F]+)( \\(the root window\\))?");
    unsigned long top = window;
    // Climbs from the window towards the root, at most 32 levels; once the parent is the root, the
    // current window is the top-level one.
    for (int depth = 0; depth < 32; ++depth) {
        const QRegularExpressionMatch m =
            parentLine.match(Tool("xwininfo", {"-children", "-id", QString::number(top)}));
        if (!m.hasMatch())
            return {};
        if (m.capturedLength(2) > 0)
            return XScreenRect(top);
        // The parent id is printed in hex.
        top = m.captured(1).toULong(nullptr, 16);
    }
    return {};
}

bool XMoveAsTheUser(unsigned long window, const QPoint &frame)
{
    // Uses Qt's own xcb connection; there is none without a QGuiApplication or on a platform other
    // than xcb.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const char *name = "_NET_MOVERESIZE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = uint32_t(window);
    e.type = atom->atom;
    // xcb allocates the reply, so it is freed here after the atom is copied out.
    std::free(atom);
    // North-west gravity (the frame's corner), x and y given, from a pager.
    e.data.data32[0] = XCB_GRAVITY_NORTH_WEST | 1u << 8 | 1u << 9 | 2u << 12;
    e.data.data32[1] = uint32_t(frame.x());
    e.data.data32[2] = uint32_t(frame.y());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Sent to the first screen's root with the substructure masks, which is how a window manager
    // receives such requests.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    xcb_flush(c);
    // True only means the request was sent, not that the manager moved the window.
    return true;
}

QImage XTitleBar(unsigned long window)
{
    const QRect r = XScreenRect(window);
    const QMargins frame = XFrameExtents(window);
    if (r.isEmpty() || frame.top() <= 0)
        return {};
    // For example, a window at (100, 130), 400 wide, with extents 1, 1, 22, 4 gives the band (99,
    // 108) with size 402 x 22 from the root window.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.left() - frame.left(), r.top() - frame.top(), r.width() + frame.left() + frame.right(),
                     frame.top())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool WaitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // pred is checked before any wait, so one that already holds returns true at once; each round
    // runs this process's events so its own windows keep updating.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

} // namespace bsv::test
