#pragma once
// Test peers on 127.0.0.1: free ports, real servers run as child processes
// (nginx, squid, dante) and small scripted servers on a thread for the
// failure cases. Every peer stops when its object goes.
#include <QByteArray>
#include <ostream>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << (b.size() > 300 ? b.left(300).toStdString() + "..." : b.toStdString()) << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (const QString &s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

namespace nettest {

// A port nobody listens on right now (bind to port 0, read it, close).
int FreePort();
// True once 127.0.0.1:port accepts a connection (polled until timeoutMs).
bool WaitForPort(int port, int timeoutMs = 15000);

// A folder every user can read and write: peers started as root drop to
// other users, who must read the served files and write their logs.
class PeerDir {
public:
    PeerDir();
    ~PeerDir();
    const QString &path() const { return m_path; }
    QString file(const QString &name) const { return m_path + '/' + name; }
    void write(const QString &name, const QByteArray &bytes) const;

private:
    QString m_path;
};

// A child process stopped with SIGTERM (then SIGKILL) and awaited.
class Peer {
public:
    Peer() = default;
    ~Peer() { stop(); }
    // Starts program; false (with why()) when it is missing or will not run.
    bool start(const QString &program, const QStringList &args);
    void stop();
    QString why() const { return m_why; }
    QString output() const;

private:
    std::unique_ptr<QProcess> m_proc;
    QString m_why;
};

// nginx serving root on its own port; lastModified sets the files' date.
struct Nginx {
    PeerDir dir;
    Peer peer;
    int port = 0;
    QString root() const { return dir.file("www"); }
    // Writes a file below the served root.
    void serve(const QString &name, const QByteArray &bytes) const;
    bool start(); // false with why() on failure
    QString why() const;
};

// squid as a plain HTTP proxy and CONNECT tunnel to allowedPort. With a
// user and password it asks for basic authentication (407 without it).
struct Squid {
    PeerDir dir;
    Peer peer;
    int port = 0;
    bool start(int allowedPort, const QString &user = {}, const QString &password = {});
    QString why() const;
};

// dante as a SOCKS server (SOCKS4 to addresses).
struct Dante {
    PeerDir dir;
    Peer peer;
    int port = 0;
    bool start();
    QString why() const;
};

// One listening socket on 127.0.0.1 served by a thread: each accepted
// connection is handed to the script in turn and closed after it returns.
// Scripts must bound their waits. Sends use MSG_NOSIGNAL.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script, int backlog = 16);
    ~ScriptedServer();
    int port() const { return m_port; }
    int connections() const { return m_connections; }
    void stop();

private:
    void run();
    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// Everything a scripted peer received, shared with the test thread.
struct Capture {
    std::mutex m;
    QByteArray bytes;
    void add(const QByteArray &b)
    {
        std::lock_guard l(m);
        bytes += b;
    }
    QByteArray get()
    {
        std::lock_guard l(m);
        return bytes;
    }
};

// Helpers for scripts.
bool SendAll(int fd, const QByteArray &bytes);
// Reads until the blank line that ends a request header (or timeoutMs).
QByteArray ReadRequestHeader(int fd, int timeoutMs = 5000);
// Reads exactly n bytes (or fewer on close / timeout).
QByteArray ReadBytes(int fd, int n, int timeoutMs = 5000);
// Waits until the peer closes (recv 0) or timeoutMs passes.
void WaitForClose(int fd, int timeoutMs = 5000);
// Waits until the peer has acknowledged every byte sent on fd (the bytes are
// then in its receive queue, and a reset can no longer discard them).
void WaitUntilDelivered(int fd, int timeoutMs = 5000);
// Makes the server's close of fd a reset instead of an orderly end.
void ResetOnClose(int fd);

// Bytes with a recognisable, non-repeating pattern.
QByteArray PatternBytes(int n, unsigned seed = 1);
QByteArray ReadWholeFile(const QString &path);

} // namespace nettest
