#pragma once
// Shared helpers of the chart window tests: a small HTTP/1.0 file server on
// 127.0.0.1 (conditional GETs answered by the files' dates), a window with a
// scripted prompter and a cache folder of its own, and fixture paths.
#include "QtTyping.h"
#include "chartwin/fchbsv32.h"
#include "widgets/Prompter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>


namespace chartwintest {

std::string ChartData(const char *name);  // tests/data/chart/<name>
QString OwnData(const char *name);        // tests/data/chartwin/<name>
QByteArray ReadAll(const QString &path);  // the file's bytes; empty when it cannot be read
// Writes bytes as the whole file, making its folder; a failure fails the test.
void WriteAll(const QString &path, const QByteArray &bytes);

// A named pipe made at path, watched while this lives: a reader that waits to
// open it is noted (ReaderWaited) and let go at once by a writer that opens
// and closes it, so that a test fails instead of hanging. The watch ends
// after 30 seconds at the most; it stops noting once path is no pipe.
class WatchedPipe {
public:
    explicit WatchedPipe(const QString &path);
    ~WatchedPipe();
    WatchedPipe(const WatchedPipe &) = delete;
    WatchedPipe &operator=(const WatchedPipe &) = delete;
    bool Made() const { return m_made; }
    bool ReaderWaited() const { return m_readerWaited; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_done{false}, m_readerWaited{false};
    std::thread m_thread;
};
QByteArray ChartBytes(const char *name);  // the bytes of tests/data/chart/<name>

class FileServer {
public:
    FileServer();
    ~FileServer();
    int port() const { return m_port; }
    QString url(const QString &path) const;
    // Serves body at path (exact, case-sensitive), dated lastModified (UTC).
    void serve(const QString &path, const QByteArray &body, const QDateTime &lastModified);
    // Answers path with a script of its own, given the connection once the
    // request header has been read (a hostile or broken server). Scripts
    // must bound their sends and waits; the connection closes after them.
    using Script = std::function<void(int fd)>;
    void script(const QString &path, Script reply);
    // Sends all of bytes; false once the client has gone.
    static bool Send(int fd, const QByteArray &bytes);
    // Every request header received, in order.
    QStringList requests() const;
    int requestCount() const;
    // While set, requests are held unanswered (up to 10 s): a silent server.
    std::atomic<bool> hold{false};
    // While set, a connection is reset once the whole reply has reached the
    // client, instead of ending in order.
    std::atomic<bool> resetAfterReply{false};

private:
    struct File {
        QByteArray body;
        QDateTime lastModified;
    };
    void run();
    void answer(int fd);
    mutable std::mutex m_mutex;
    std::map<QString, File> m_files;
    std::map<QString, Script> m_scripts;
    QStringList m_requests;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A chart window whose cache folder is a fresh temporary folder (written
// into the INI file before the window reads it).
struct Window {
    QTemporaryDir cache;
    bsv::ScriptedPrompter prompts;
    bsv::PrompterGuard guard{prompts};
    std::unique_ptr<bsv::TFormCartaNav> form;
    Window();
    ~Window();
    bsv::TFormCartaNav &w() { return *form; }
    QString cacheFile(const QString &name) const { return cache.path() + '/' + name; }
    void show();
};

} // namespace chartwintest
