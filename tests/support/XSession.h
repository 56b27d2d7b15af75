#pragma once
// A display of the test's own: an X server (Xvfb, on a display number it
// finds free) with a real window manager, for tests that look at windows as
// the manager stacks and decorates them.
//
// The test program itself runs on the offscreen platform, so the part that
// shows the windows runs in a second copy of it, started inside the session
// with QT_QPA_PLATFORM=xcb: tests registered with AddXSessionTest exist only
// in that copy, and XSession::RunTests runs them and hands back how they
// went. Inside, the X* functions read what the window manager says about the
// windows (with xprop and xwininfo on $DISPLAY).
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QProcess;
class QWidget;

namespace bsv::test {

class XSession {
public:
    // Starts Xvfb (1280 x 1024) and the window manager ("openbox", "icewm"
    // or "metacity", the last on a session bus of its own), with the
    // manager's settings files from `settings`: file name (relative to the
    // manager's settings folder) and text; none for its stock settings;
    // `arguments` are added to its command line. Waits until the manager
    // runs the screen.
    explicit XSession(const QString &windowManager,
                      const std::vector<std::pair<QString, QString>> &settings = {},
                      const QStringList &arguments = {});
    // Stops the manager and the server (they also die with the test program).
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Empty once the server and the manager run; else what went wrong.
    QString Error() const { return m_error; }
    QString Display() const { return m_display; }

    struct Result {
        bool finished = false; // within the time allowed
        int exitCode = -1;
        QString output;        // standard output and error together
    };
    // Runs this test program again inside the session, with the tests that
    // match the GoogleTest filter; stopped after timeoutMs.
    Result RunTests(const QString &filter, int timeoutMs = 180000) const;

private:
    bool StartServer();
    bool StartManager(const QString &windowManager, const std::vector<std::pair<QString, QString>> &settings,
                      const QStringList &arguments);

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_server, m_manager;
    QString m_display, m_error;
};

// True in the copy of the program that XSession::RunTests started.
bool InsideXSession();
// Registers a test that exists only there (call it from a namespace-scope
// initialiser); returns whether it was registered.
bool AddXSessionTest(const char *suite, const char *name, std::function<void()> body);

// What the window manager of $DISPLAY says. Window ids are X ids
// (QWidget::winId()).
std::vector<unsigned long> XStacking();      // _NET_CLIENT_LIST_STACKING, bottom first
unsigned long XActiveWindow();                // _NET_ACTIVE_WINDOW, 0 for none
QMargins XFrameExtents(unsigned long window); // _NET_FRAME_EXTENTS: the frame around the window
QRect XScreenRect(unsigned long window);      // the window's own area on the screen
// The frame the window manager placed around a window: the window's
// ancestor that is a child of the root window, on the screen (larger than
// _NET_FRAME_EXTENTS says under a manager that adds a band the user does not
// see); the window itself while it has no frame.
QRect XPlacedFrame(unsigned long window);
QRect XWorkArea();                            // _NET_WORKAREA of the first desktop
// Moves a window's frame (its top left corner to `frame`) as the user does
// it through a pager or a task bar: by asking the window manager
// (_NET_MOVERESIZE_WINDOW from a pager). False where there is no X display.
bool XMoveAsTheUser(unsigned long window, const QPoint &frame);
// The title bar as the window manager draws it: the band of the frame above
// the window, taken from the screen.
QImage XTitleBar(unsigned long window);

// Processes events until pred() holds; false if timeoutMs passed first.
bool WaitUntil(const std::function<bool()> &pred, int timeoutMs = 20000);

} // namespace bsv::test
