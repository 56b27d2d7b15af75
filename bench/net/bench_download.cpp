// Download speed of the HTTP transfer from a loopback nginx, against curl
// fetching the same 50 MB file in the same run. Both write the body to a file.
#include "net/SockCmp.h"
#include "net/httpxfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The body is written in whole 1 MiB chunks, 50 of them, so the file is exactly this size, which
// every download is checked against.
constexpr qint64 kFileSize = 50LL * 1024 * 1024;

// Qt keeps argc and argv for the application's lifetime, so they are static; the application is
// made once, on first call.
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "bench_download";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Binding to port 0 on loopback lets the kernel pick an unused port; it is read back and the
// socket closed, so nginx can listen on it.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// Used to poll until nginx listens: true once a loopback connection to the port succeeds.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// nginx in a folder of its own, serving one 50 MB file; stopped at exit.
struct Server {
    // The template makes a unique folder under the system temporary path, removed with the Server.
    QTemporaryDir dir{QDir::tempPath() + "/bsvbench-XXXXXX"};
    QProcess proc;
    int port = 0;
    QString error;

    Server()
    {
        const QString d = dir.path();
        // Gives group and others read and traversal on the folder, the owner full access.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                     QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        QDir(d).mkpath("www");
        QFile body(d + "/www/big.bin");
        body.open(QIODevice::WriteOnly);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>(i * 7 + i / 251);
        for (qint64 i = 0; i < kFileSize / chunk.size(); ++i)
            body.write(chunk);
        body.close();
        port = FreePort();
        QFile conf(d + "/nginx.conf");
        conf.open(QIODevice::WriteOnly);
        // nginx stays in the foreground as a single process, so QProcess owns it and terminate
        // stops it; its pid, log and temporary paths all lie inside the folder.
        conf.write(QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                                  "error_log %1/error.log;\nevents { worker_connections 64; }\n"
                                  "http {\n access_log off;\n client_body_temp_path %1/cb;\n proxy_temp_path %1/p;\n"
                                  " fastcgi_temp_path %1/f;\n uwsgi_temp_path %1/u;\n scgi_temp_path %1/s;\n"
                                  " sendfile on;\n default_type application/octet-stream;\n"
                                  " server { listen 127.0.0.1:%2; root %1/www; location / { } }\n}\n")
                       .arg(d)
                       .arg(port)
                       .toUtf8());
        conf.close();
        // The benchmarks check error and skip with this text rather than fail.
        if (!QFileInfo("/usr/sbin/nginx").isExecutable()) {
            error = "nginx is missing: install it with `make deps`";
            return;
        }
        proc.start("/usr/sbin/nginx", {"-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log"});
        // Polls at most 200 times, 25 ms apart: about five seconds for nginx to start listening.
        for (int i = 0; i < 200 && !Accepts(port); ++i)
            QThread::msleep(25);
        if (!Accepts(port))
            error = "nginx did not start";
    }
    ~Server()
    {
        // Ask first, kill only when nginx has not exited within five seconds.
        proc.terminate();
        if (!proc.waitForFinished(5000))
            proc.kill();
        proc.waitForFinished(2000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port); }
};

Server &TheServer()
{
    // The application is created before the Server, so it outlives the Server at exit, when nginx
    // is stopped.
    App();
    static Server s;
    return s;
}

void BM_HttpXferDownload(benchmark::State &state)
{
    Server &srv = TheServer();
    if (!srv.error.isEmpty()) {
        state.SkipWithError(srv.error.toStdString().c_str());
        return;
    }
    QTemporaryDir out;
    bsv::TTCPCli cli;
    bsv::THttpXfer x;
    x.SetTCPCli(&cli);
    x.StreamType = bsv::THttpStreamType::stFile;
    x.SetURL(srv.url());
    // exec blocks until OnComplete quits the loop, so each iteration times one whole transfer.
    QEventLoop loop;
    int status = 0;
    x.OnComplete = [&](QObject *, int s) {
        status = s;
        loop.quit();
    };
    for (auto _ : state) {
        // Every pass writes the same file, overwriting the last.
        x.LocalFileName = out.filePath("big.bin");
        x.StartGet();
        loop.exec();
        // Anything but status 200 and a full-sized file ends the benchmark as failed.
        if (status != 200 || QFileInfo(out.filePath("big.bin")).size() != kFileSize) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
// Real time, since the transfer runs in the event loop and the server in another process, not only
// on this thread's CPU.
BENCHMARK(BM_HttpXferDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CurlDownload(benchmark::State &state)
{
    Server &srv = TheServer();
    if (!srv.error.isEmpty() || !QFileInfo("/usr/bin/curl").isExecutable()) {
        state.SkipWithError("nginx or curl is missing: install them with `make deps`");
        return;
    }
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess curl;
        // -o writes the body to a file, as the HTTP transfer does, and -s keeps progress output
        // off.
        curl.start("/usr/bin/curl", {"-s", "-o", out.filePath("big.bin"), srv.url()});
        curl.waitForFinished(60000);
        if (curl.exitCode() != 0 || QFileInfo(out.filePath("big.bin")).size() != kFileSize) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
