/*
 * Test support that starts real network peers (nginx, squid, dante) on loopback ports inside
 * throwaway directories, plus an in-process scripted TCP server and raw socket helpers for test
 * scripts. Each peer class gets a port from FreePort, writes its config into its PeerDir, launches
 * the binary through Peer, then WaitForPort connects repeatedly until the port accepts. Each why()
 * joins the start error, the merged process output and the peer's own log file for failure
 * messages. ScriptedServer binds and listens in its constructor, and a thread accepts connections
 * one at a time and hands each socket to the script; stop() joins that thread before closing the
 * listening socket.
 */
#include "support_peers.h"
#include "StopProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nettest {

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    // True only when data or a pending connection is ready; a timeout (0) or a poll error (-1)
    // both give false.
    return ::poll(&p, 1, timeoutMs) > 0;
}

void ChownTree(const QString &path, const char *user)
{
    // Changing ownership needs root, so for any other user this does nothing and files keep the
    // caller's owner.
    if (geteuid() != 0)
        return;
    const passwd *pw = getpwnam(user);
    if (!pw)
        return;
    // Only the top directory is chowned, not its contents.
    if (::chown(path.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0)
        return;
}

} // namespace

int FreePort()
{
    // Binds port 0 so the kernel assigns an unused port, reads it back, then releases the socket
    // so a peer can bind the same number.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

bool WaitForPort(int port, int timeoutMs)
{
    // Fixed deadline: each failed attempt waits 50 ms, so a 1000 ms timeout gives about 20 connect
    // attempts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa = Loopback(port);
        // A fresh socket per attempt, because a socket whose connect failed cannot be reused for
        // another connect.
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
        ::close(fd);
        if (ok)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// ---------------------------------------------------------------- PeerDir

PeerDir::PeerDir()
{
    // Auto-remove is turned off so the directory outlives the QTemporaryDir object; the destructor
    // deletes it instead.
    QTemporaryDir tmp(QDir::tempPath() + "/bsvnet-XXXXXX");
    tmp.setAutoRemove(false);
    // Mode 0777 lets peer processes that run as another user create logs and pid files here.
    m_path = tmp.path();
    ::chmod(m_path.toLocal8Bit().constData(), 0777);
}

PeerDir::~PeerDir()
{
    QDir(m_path).removeRecursively();
}

void PeerDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    // Creates parent directories, so names such as "www/a.bin" work before "www" exists.
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    // The file is set to 0644 so peers running as other users can read it.
    f.close();
    ::chmod(p.toLocal8Bit().constData(), 0644);
}

// ---------------------------------------------------------------- Peer

bool Peer::start(const QString &program, const QStringList &args)
{
    // Checks for the binary first so a missing peer gives a clear message in why() instead of a
    // QProcess error.
    if (!QFileInfo(program).isExecutable()) {
        m_why = program + " is missing: install the test peers with `make deps`";
        return false;
    }
    m_proc = std::make_unique<QProcess>();
    // Merged channels make output() return stdout and stderr together.
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->start(program, args);
    if (!m_proc->waitForStarted(10000)) {
        m_why = program + " did not start: " + m_proc->errorString();
        return false;
    }
    return true;
}

void Peer::stop()
{
    if (m_proc)
        bsv::test::StopProcess(*m_proc, 10000);
}

QString Peer::output() const
{
    // Returns only what is buffered since the last read, and an empty string if start() was never
    // reached.
    return m_proc ? QString::fromLocal8Bit(m_proc->readAll()) : QString();
}

// ---------------------------------------------------------------- nginx

void Nginx::serve(const QString &name, const QByteArray &bytes) const
{
    dir.write("www/" + name, bytes);
}

bool Nginx::start()
{
    // The port must be chosen before the config is written, because it goes into the listen line.
    port = FreePort();
    QDir().mkpath(root());
    ::chmod(root().toLocal8Bit().constData(), 0755);
    const QString d = dir.path();
    // Daemon and master process are off so nginx stays in the foreground as the QProcess child;
    // every temp path and log points into the peer directory, and the access log records the
    // connection serial number for each request.
    dir.write("nginx.conf", QStringLiteral(
        "daemon off;\n"
        "master_process off;\n"
        "worker_processes 1;\n"
        "pid %1/nginx.pid;\n"
        "error_log %1/error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n"
        "  log_format conn '$connection $request $status';\n"
        "  access_log %1/access.log conn;\n"
        "  client_body_temp_path %1/client_body;\n"
        "  proxy_temp_path %1/proxy;\n"
        "  fastcgi_temp_path %1/fastcgi;\n"
        "  uwsgi_temp_path %1/uwsgi;\n"
        "  scgi_temp_path %1/scgi;\n"
        "  default_type application/octet-stream;\n"
        "  if_modified_since before;\n"
        "  keepalive_timeout 30;\n"
        "  server {\n"
        "    listen 127.0.0.1:%2;\n"
        "    root %1/www;\n"
        "    location / { }\n"
        "  }\n"
        "}\n").arg(d).arg(port).toUtf8());
    // -p, -c and -e point the prefix, config and early error log at the peer directory.
    if (!peer.start("/usr/sbin/nginx", {"-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log"}))
        return false;
    return WaitForPort(port);
}

QString Nginx::why() const
{
    return peer.why() + peer.output() + QString::fromLocal8Bit(ReadWholeFile(dir.file("error.log")));
}

// ---------------------------------------------------------------- squid

bool Squid::start(int allowedPort, const QString &user, const QString &password)
{
    // Same pattern as nginx: port first, then config, then start and wait.
    port = FreePort();
    const QString d = dir.path();
    // The CONNECT rule comes before any allow rule, so a CONNECT to any port other than
    // allowedPort is refused even for an authenticated client.
    QString conf = QStringLiteral(
        "http_port 127.0.0.1:%1\n"
        "visible_hostname localhost\n"
        "pid_filename %2/squid.pid\n"
        "cache_log %2/cache.log\n"
        "access_log stdio:%2/access.log\n"
        "coredump_dir %2\n"
        "netdb_filename none\n"
        "icp_port 0\n"
        "htcp_port 0\n"
        "pinger_enable off\n"
        "cache deny all\n"
        "shutdown_lifetime 0 seconds\n"
        "acl CONNECT method CONNECT\n"
        "acl testports port %3\n"
        "http_access deny CONNECT !testports\n").arg(port).arg(d).arg(allowedPort);
    // A non-empty user turns on basic auth; the password file holds user:hash, with the hash made
    // by openssl passwd -apr1 for basic_ncsa_auth.
    if (!user.isEmpty()) {
        QProcess openssl;
        openssl.start("/usr/bin/openssl", {"passwd", "-apr1", password});
        openssl.waitForFinished(10000);
        dir.write("passwd", user.toUtf8() + ':' + openssl.readAllStandardOutput().trimmed() + '\n');
        conf += QStringLiteral(
            "auth_param basic program /usr/lib/squid/basic_ncsa_auth %1/passwd\n"
            "acl authed proxy_auth REQUIRED\n"
            "http_access allow localhost authed\n").arg(d);
    } else {
        conf += "http_access allow localhost\n";
    }
    // Final rule denies anything the earlier rules did not allow.
    conf += "http_access deny all\n";
    dir.write("squid.conf", conf.toUtf8());
    ChownTree(d, "proxy"); // as root squid runs as proxy, who writes the logs
    // -N keeps squid in the foreground so Peer can track and stop it.
    if (!peer.start("/usr/sbin/squid", {"-N", "-f", d + "/squid.conf"}))
        return false;
    // Squid gets a 30000 ms wait for its port.
    return WaitForPort(port, 30000);
}

QString Squid::why() const
{
    return peer.why() + peer.output() + QString::fromLocal8Bit(ReadWholeFile(dir.file("cache.log")));
}

// ---------------------------------------------------------------- dante

bool Dante::start()
{
    port = FreePort();
    const QString d = dir.path();
    dir.write("danted.conf", QStringLiteral(
        "logoutput: %1/danted.log\n"
        "internal: 127.0.0.1 port = %2\n"
        "external: 127.0.0.1\n"
        "clientmethod: none\n"
        "socksmethod: none\n"
        "user.privileged: root\n"
        "user.unprivileged: nobody\n"
        "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
        "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n").arg(d).arg(port).toUtf8());
    if (!peer.start("/usr/sbin/danted", {"-f", d + "/danted.conf", "-p", d + "/danted.pid"}))
        return false;
    return WaitForPort(port);
}

QString Dante::why() const
{
    return peer.why() + peer.output() + QString::fromLocal8Bit(ReadWholeFile(dir.file("danted.log")));
}

// ---------------------------------------------------------------- ScriptedServer

ScriptedServer::ScriptedServer(Script script, int backlog) : m_script(std::move(script))
{
    // SO_REUSEADDR is set before bind; bind on port 0 picks a free port, read back into m_port.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = Loopback(0);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    ::listen(m_listen, backlog);
    // The thread starts last, after the listening socket and port are ready.
    m_thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer()
{
    stop();
}

void ScriptedServer::stop()
{
    // The accept loop sees this flag within about 50 ms, when its poll times out; a script that is
    // still running delays the join until it returns.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Calling stop() again is harmless: the thread is no longer joinable and m_listen is already
    // -1.
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

void ScriptedServer::run()
{
    while (!m_stop) {
        if (!WaitReadable(m_listen, 50))
            continue;
        // Connections are served one after another on this thread, so while a script runs, further
        // clients wait in the listen backlog.
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        m_script(fd);
        ::close(fd);
    }
}

bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype off = 0;
    while (off < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Returns false on a send error or a zero-byte send; the bytes sent so far are not
        // reported.
        if (n <= 0)
            return false;
        off += n;
    }
    return true;
}

QByteArray ReadRequestHeader(int fd, int timeoutMs)
{
    QByteArray got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Stops once the blank line after the headers arrives, on timeout, or when the peer closes;
    // the result may therefore be a partial header.
    while (!got.contains("\r\n\r\n") && std::chrono::steady_clock::now() < end) {
        if (!WaitReadable(fd, 50))
            continue;
        char c;
        if (::recv(fd, &c, 1, 0) != 1) // one byte at a time: nothing after the header is taken
            break;
        got += c;
    }
    return got;
}

QByteArray ReadBytes(int fd, int n, int timeoutMs)
{
    QByteArray got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        if (!WaitReadable(fd, 50))
            continue;
        char buf[4096];
        // Each read is capped at the bytes still missing, so nothing past n is taken: for n =
        // 10000 the reads are 4096, 4096, then 1808.
        const ssize_t r = ::recv(fd, buf, std::min<qsizetype>(sizeof buf, n - got.size()), 0);
        if (r <= 0)
            break;
        got.append(buf, r);
    }
    return got;
}

void WaitForClose(int fd, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (!WaitReadable(fd, 50))
            continue;
        char buf[4096];
        // Reads and discards incoming data until end of stream or an error; on timeout it simply
        // returns.
        if (::recv(fd, buf, sizeof buf, 0) <= 0)
            return;
    }
}

void WaitUntilDelivered(int fd, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int unacked = 0;
    // SIOCOUTQ gives the bytes still in the send queue; waiting ends when that reaches zero, the
    // ioctl fails, or the deadline passes.
    while (::ioctl(fd, SIOCOUTQ, &unacked) == 0 && unacked > 0 && std::chrono::steady_clock::now() < end)
        QThread::msleep(1);
}

void ResetOnClose(int fd)
{
    // Linger on with a zero timeout makes close() send a reset and drop unsent data instead of a
    // normal FIN.
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

QByteArray PatternBytes(int n, unsigned seed)
{
    QByteArray b(n, Qt::Uninitialized);
    // Deterministic pseudo-random bytes: the same seed and length always give the same bytes, so a
    // receiver can rebuild the expected data.
    unsigned x = seed * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Each byte takes bits 16 to 23 of the generator state.
        b[i] = static_cast<char>(x >> 16);
    }
    return b;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so why() just adds nothing for an absent
    // log.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace nettest
