/*
 * Implements the chart window tests' helpers: fixture paths, whole-file reads and writes, a named
 * pipe watched by a thread, a loopback HTTP/1.0 server, and a window with a cache folder of its
 * own. The server binds a kernel-chosen loopback port and starts a thread that answers one
 * connection at a time. serve and script fill maps under m_mutex, and answer reads those maps
 * under the same lock while recording each request header. Both destructors set a stop flag and
 * then join their thread, so the thread's loop sees the flag within one poll or sleep.
 */
#include "support_chartwin.h"

#include "settings/IniFiles.h"
#include "settings/kvutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <QTest>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chartwintest {

std::string ChartData(const char *name) { return std::string(BSV_TEST_DATA) + "/chart/" + name; }
QString OwnData(const char *name) { return QString(BSV_TEST_DATA) + "/chartwin/" + name; }

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

WatchedPipe::WatchedPipe(const QString &path) : m_path(path.toLocal8Bit())
{
    // mkfifo fails when the path already exists; then no thread starts and Made() reports false.
    m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    if (!m_made)
        return;
    m_thread = std::thread([this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each pass sleeps 20 ms, so the loop ends within about 20 ms of m_done being set, or
        // after 30 s.
        while (!m_done && std::chrono::steady_clock::now() < until) {
            // Opening for writing without blocking succeeds only while a
            // reader has the pipe open, or waits to.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat st {};
            // The fstat check means a regular file left at the path, which opens for writing
            // without any reader, is never noted as a waiting reader.
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                m_readerWaited = true;
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

WatchedPipe::~WatchedPipe()
{
    m_done = true;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray ChartBytes(const char *name) { return ReadAll(QString::fromStdString(ChartData(name))); }

FileServer::FileServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero in the zeroed address, so bind takes a free port; getsockname then reads
    // back which one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

FileServer::~FileServer()
{
    m_stop = true;
    // Joining before the close keeps run() from polling a descriptor that is already closed.
    m_thread.join();
    ::close(m_listen);
}

QString FileServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void FileServer::serve(const QString &path, const QByteArray &body, const QDateTime &lastModified)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = {body, lastModified.toUTC()};
}

void FileServer::script(const QString &path, Script reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[path] = std::move(reply);
}

bool FileServer::Send(int fd, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        // send may take only part of the buffer, so the loop resumes at the offset; MSG_NOSIGNAL
        // turns a closed peer into an error instead of SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QStringList FileServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int FileServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_requests.size());
}

void FileServer::run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The 50 ms timeout lets the loop see m_stop at least that often while nobody connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        answer(fd);
        ::close(fd);
    }
}

void FileServer::answer(int fd)
{
    QByteArray req;
    // Reads until the blank line that ends the header; waited counts only idle polls, so 100 empty
    // polls (5 s) give up. Any request body is never read.
    for (int waited = 0; !req.contains("\r\n\r\n") && waited < 5000;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        req.append(buf, int(n));
    }
    const QString header = QString::fromLatin1(req);
    File file;
    bool found = false;
    Script reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << header;
        // The path is the request line's second field: "GET /a HTTP/1.0" gives "/a".
        const QString path = header.section(' ', 1, 1);
        auto it = m_files.find(path);
        if (it != m_files.end()) {
            file = it->second;
            found = true;
        }
        if (auto s = m_scripts.find(path); s != m_scripts.end())
            reply = s->second;
    }
    // A script for the path wins over a served file, and no 404 is sent for it.
    if (reply) {
        reply(fd);
        return;
    }
    // Held: wait for release, or for the client to give up (it closed).
    for (int waited = 0; hold && waited < 10000 && !m_stop; waited += 20) {
        pollfd p{fd, POLLIN, 0};
        char c;
        // A readable socket whose peek returns nothing means the client closed, so no reply is
        // sent.
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
            return;
    }
    QByteArray out;
    const QLocale c = QLocale::c();
    if (!found) {
        out = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    } else {
        QDateTime since;
        // mid(18) skips the 18-character header name, and chopped(4) drops the trailing " GMT" so
        // that the format parses.
        for (const QString &line : header.split("\r\n"))
            if (line.startsWith("If-modified-since:", Qt::CaseInsensitive))
                since = c.toDateTime(line.mid(18).trimmed().chopped(4), "ddd, dd MMM yyyy hh:mm:ss");
        if (since.isValid()) {
            since.setTimeZone(QTimeZone::utc());
        }
        // Equal dates count as not modified, so a client asking since the file's own date gets
        // 304.
        if (since.isValid() && file.lastModified <= since) {
            out = "HTTP/1.0 304 Not Modified\r\n\r\n";
        } else {
            out = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(file.body.size()) +
                  "\r\nLast-Modified: " +
                  c.toString(file.lastModified, "ddd, dd MMM yyyy hh:mm:ss").toLatin1() + " GMT\r\n\r\n" + file.body;
        }
    }
    Send(fd, out);
    // Shutting the write side sends the end of stream, which is how an HTTP/1.0 client without
    // Content-Length sees the end.
    if (!resetAfterReply) {
        ::shutdown(fd, SHUT_WR);
        return;
    }
    // Once the client holds every byte, the close that follows is a reset.
    int unacked = 0;
    // SIOCOUTQ gives the bytes not yet acknowledged; the wait is up to about 5000 one-millisecond
    // steps.
    for (int waited = 0; ::ioctl(fd, SIOCOUTQ, &unacked) == 0 && unacked > 0 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lingering on with a zero timeout makes the close in run() send a reset instead of an orderly
    // end.
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

Window::Window()
{
    // The cache path is written and saved before the form exists, since the form reads the INI
    // file when it is constructed.
    bsv::TIniFile ini(bsv::IniFileName());
    ini.WriteString("Cache", "Path", cache.path().toStdString());
    ini.UpdateFile();
    form = std::make_unique<bsv::TFormCartaNav>();
    form->CommandLineArgs.clear();
}

Window::~Window() { form.reset(); }

void Window::show()
{
    form->show();
    (void)QTest::qWaitForWindowExposed(form.get());
}

} // namespace chartwintest
