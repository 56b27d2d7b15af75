// The HTTP transfer against scripted servers: the request it sends, how each
// kind of reply ends, failures that must complete, files that must not land.
#include "base/Errors.h"
#include "net/httpxfer.h"
#include "net/SockCmp.h"
#include "support_peers.h"
#include "support_xfer.h"
#include "widgets/Prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace bsv;
using namespace nettest;

namespace {

// A server that reads one request and answers with reply (then closes).
ScriptedServer::Script Reply(QByteArray reply, std::shared_ptr<Capture> cap = {})
{
    // Only the request header is read and captured, so a request body would stay unread in the
    // socket.
    return [reply, cap](int fd) {
        const QByteArray req = ReadRequestHeader(fd);
        if (cap)
            cap->add(req);
        SendAll(fd, reply);
    };
}

// The fixture points the transfer x at the shared client cli and logs everything it reports.
// Prompts go to prompts.asked, which some tests expect to stay empty. Because cli is declared
// before x, it is destroyed after x, which holds a pointer to it.
class HttpXfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        cli.TimeOutSecs = 10;
        x.SetTCPCli(&cli);
        Record(x, log);
    }
    // Tests that install a fake resolver would otherwise leave it in place for the next test.
    void TearDown() override { SetHostResolver(nullptr); }
    void Target(int port, const QString &uri = "/f.bin")
    {
        x.SetHost("127.0.0.1");
        x.SetPorta(port);
        x.SetURI(uri);
    }
    QString memory() const
    {
        // A file stream, or no stream at all, fails the cast and shows as "<no stream>" in
        // comparisons.
        auto *m = dynamic_cast<TMemoryStream *>(x.Stream());
        return m ? QString::fromUtf8(m->Memory()) : QString("<no stream>");
    }

    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    TTCPCli cli;
    THttpXfer x;
    XferLog log;
};

} // namespace

// Each case checks the exact bytes the server receives for one request.
TEST_F(HttpXfer, RequestsAreSentWholeWithAHostLine)
{
    const QString longUri = "/" + QString(150, 'd') + "/file name.cht";
    const QByteArray longTarget = "/" + QByteArray(150, 'd') + "/file%20name.cht";
    const QByteArray common = "User-Agent: HttpXfer/1.1\r\n"
                              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
    const struct {
        const char *name;
        std::function<void(THttpXfer &, int port)> setup;
        QByteArray (*expected)(const QByteArray &common, const QByteArray &longTarget, int port);
    } cases[] = {
        {"direct GET, long target",
         [&](THttpXfer &x, int port) {
             x.SetHost("127.0.0.1");
             x.SetPorta(port);
             x.SetURI(longUri);
             x.Authorization = "user:secret";
             x.OnAddHeaders = [](QObject *, QStringList &h) { h << "If-modified-since: Sun, 06 Nov 1994 08:49:37 GMT"
                                                                 << "" << "X-Bad: a\r\nInjected: b"; };
         },
         [](const QByteArray &common, const QByteArray &t, int port) {
             // The space in the URI is sent as %20 and the request is HTTP/1.0 with host:port in
             // the Host line. Of the hook's headers, the empty one is dropped and the CR LF inside
             // X-Bad is removed, so no extra header line appears.
             return "GET " + t + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + common +
                    "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"
                    "If-modified-since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                    "X-Bad: aInjected: b\r\n\r\n";
         }},
        {"plain proxy, keep-alive",
         [](THttpXfer &x, int port) {
             x.SetHost("example.org");
             x.SetPorta(8080);
             x.SetURI("/x.bsv");
             x.UsaProxyHttp = true;
             x.ProxyHost = "127.0.0.1";
             x.ProxyPort = port;
             x.ProxyAuthorization = "p:q";
             x.KeepAlive = true;
         },
         [](const QByteArray &common, const QByteArray &, int) {
             // Through a proxy, the target becomes the absolute URL with the origin's port, and
             // proxy credentials go in Proxy-Authorization.
             return "GET http://example.org:8080/x.bsv HTTP/1.0\r\nHost: example.org:8080\r\n"
                    "Connection: Keep-Alive\r\n" +
                    common + "Proxy-Authorization: Basic cDpx\r\n\r\n";
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto cap = std::make_shared<Capture>();
        ScriptedServer srv(Reply("HTTP/1.0 404 Not Found\r\n\r\n", cap));
        // A fresh transfer per case on the shared client keeps the fixture's log free of these
        // requests.
        THttpXfer y;
        y.SetTCPCli(&cli);
        XferLog ylog;
        Record(y, ylog);
        k.setup(y, srv.port());
        // ASSERT inside the loop ends the whole test at the first case that does not complete.
        ASSERT_TRUE(GetAndWait(y, ylog));
        EXPECT_EQ(cap->get(), k.expected(common, longTarget, srv.port()));
        EXPECT_EQ(ylog.lastStatus(), 404);
        EXPECT_EQ(ylog.lastMsg(), QString::fromUtf8("404 Arquivo não encontrado"));
    }
}

TEST_F(HttpXfer, PostSendsItsBodyOnce)
{
    auto cap = std::make_shared<Capture>();
    ScriptedServer srv([cap](int fd) {
        const QByteArray h = ReadRequestHeader(fd);
        // The server reads exactly the 7 bytes of "a=1&b=2" after the header. A body sent twice or
        // before the header would show up in the capture.
        cap->add(h + ReadBytes(fd, 7, 2000));
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    Target(srv.port(), "/form");
    x.StartPost("a=1&b=2");
    ASSERT_TRUE(WaitForCompletion(log, 1));
    EXPECT_EQ(x.Method(), "POST");
    EXPECT_EQ(cap->get(), "POST /form HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(srv.port()) +
                              "\r\nUser-Agent: HttpXfer/1.1\r\n"
                              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                              "Content-type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: 7\r\n\r\na=1&b=2");
    EXPECT_EQ(log.lastStatus(), 200);
    EXPECT_EQ(memory(), "ok");
}

// How each reply ends: the status, its text, and what the memory stream holds.
TEST_F(HttpXfer, RepliesEndWithTheirStatusAndText)
{
    // The statuses expected in these cases are: -1 when the body may be incomplete, 0 when the
    // transfer fails, otherwise the server's status. Each failure also adds the interruption
    // heading to whatever body the memory stream already holds.
    const struct {
        const char *name;
        ScriptedServer::Script script;
        int status;
        const char *text;
        const char *body;
    } cases[] = {
        {"no length, no body", Reply("HTTP/1.0 200 OK\r\n\r\n"), -1, "Arquivo truncado", ""},
        {"no length, body to the end", Reply("HTTP/1.0 200 OK\r\nServer: t\r\n\r\nhello\nworld"), 200, "Ok",
         "hello\nworld"},
        {"length matches", Reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), 200, "Ok", "hello"},
        {"length zero", Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), 200, "Ok", ""},
        {"cut short", Reply("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"), -1, "Arquivo truncado",
         "hello"},
        {"redirect", Reply("HTTP/1.1 302 Found\r\nLocation: http://other/x.bsv\r\n\r\n"), 302,
         "302 Movido Temporariamente", ""},
        {"other status", Reply("HTTP/1.1 418 I'm a teapot\r\n\r\n"), 418, "418 Resposta não suportada", ""},
        {"longer than its length", Reply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA"), 0,
         "Arquivo maior que o anunciado", "hello<h2>Transferência Interrompida</h2><br>"},
        {"chunked", Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"), 0,
         "Codificação de transferência não suportada", "<h2>Transferência Interrompida</h2><br>"},
        {"identity", Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: Identity\r\n\r\nhello"), 200, "Ok", "hello"},
        {"chunked not found", Reply("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"), 404,
         "404 Arquivo não encontrado", "0\r\n\r\n"},
        {"not modified, then reset",
         [](int fd) {
             ReadRequestHeader(fd);
             SendAll(fd, "HTTP/1.0 304 Not Modified\r\n\r\n");
             // The 304 header is acknowledged before the reset, so the reset cannot discard it and
             // the reply still ends with 304.
             WaitUntilDelivered(fd);
             ResetOnClose(fd);
         },
         304, "304 Não modificado", ""},
        {"closed in the header", Reply("HTTP/1.1 200 OK\r\nContent-Le"), 0, "Transferência interrompida",
         "<h2>Transferência Interrompida</h2><br>"},
        {"reset in the body",
         [](int fd) {
             ReadRequestHeader(fd);
             SendAll(fd, "HTTP/1.0 200 OK\r\n\r\npartial");
             // The pause gives "partial" time to reach the client before the reset arrives.
             QThread::msleep(100);
             ResetOnClose(fd);
         },
         0, "Transferência interrompida", "partial<h2>Transferência Interrompida</h2><br>"},
        {"one byte at a time",
         [](int fd) {
             ReadRequestHeader(fd);
             // Sending one byte per write makes the client assemble the status line, headers and
             // body over many reads.
             for (char c : QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc")) {
                 SendAll(fd, QByteArray(1, c));
                 QThread::msleep(1);
             }
         },
         200, "Ok", "abc"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer srv(k.script);
        Target(srv.port());
        ASSERT_TRUE(GetAndWait(x, log));
        EXPECT_EQ(log.lastStatus(), k.status);
        // The Status field must agree with the status passed to the completion.
        EXPECT_EQ(x.Status, k.status);
        EXPECT_EQ(log.lastMsg(), QString::fromUtf8(k.text));
        EXPECT_EQ(memory(), QString::fromUtf8(k.body));
        EXPECT_FALSE(x.Running());
    }
    // The redirect is reported, not followed.
}

// The reply's header values must be stored on the transfer, and Set-Cookie must replace the
// earlier Cookie.
TEST_F(HttpXfer, HeaderValuesAreTaken)
{
    ScriptedServer srv(Reply("HTTP/1.1 301 Moved\r\nLocation: /new.bsv\r\nContent-Type: text/html\r\n"
                              "Pragma: no-cache\r\nSet-Cookie: id=42\r\nContent-Length: 2\r\n\r\nxy"));
    Target(srv.port());
    x.Cookie = "old";
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(x.Status, 301);
    EXPECT_EQ(log.lastMsg(), "301 Movido Permanentemente");
    EXPECT_EQ(x.Location, "/new.bsv");
    EXPECT_EQ(x.ContentType(), "text/html");
    EXPECT_EQ(x.Pragma(), "no-cache");
    EXPECT_EQ(x.Cookie, "id=42");
    EXPECT_EQ(x.ContentLength(), 2);
    // The 7 lines are the status line, five headers and the blank line that ends the header.
    EXPECT_EQ(x.HttpHeader().size(), 7);
}

TEST_F(HttpXfer, LongHeaderLinesAreSplit)
{
    // "X-Long: " is 8 characters, plus 252 gives 260.
    const QByteArray longLine = "X-Long: " + QByteArray(252, 'a'); // 260 characters, no blank after the name
    ScriptedServer srv(Reply("HTTP/1.0 200 OK\r\n" + longLine + "\r\nContent-Length: 1\r\n\r\nz"));
    Target(srv.port());
    ASSERT_TRUE(GetAndWait(x, log));
    // The 260-character line is stored as its first 251 characters plus the remaining 9. Together
    // with the status line, Content-Length and the blank line, that makes 5 entries.
    ASSERT_EQ(x.HttpHeader().size(), 5);
    EXPECT_EQ(x.HttpHeader()[1], QString::fromLatin1(longLine.left(251)));
    EXPECT_EQ(x.HttpHeader()[2], QString::fromLatin1(longLine.mid(251)));
    EXPECT_EQ(log.lastStatus(), 200);
}

TEST_F(HttpXfer, EndlessHeaderIsCutOff)
{
    ScriptedServer srv([](int fd) {
        ReadRequestHeader(fd);
        SendAll(fd, "HTTP/1.0 200 OK\r\n");
        const QByteArray line = "X-More: " + QByteArray(100, 'm') + "\r\n";
        // Each line is 110 bytes, and up to 100000 of them may be sent. Sending stops as soon as
        // SendAll fails, that is, once the client has given up and closed.
        for (int i = 0; i < 100000 && SendAll(fd, line); ++i) {
        }
    });
    Target(srv.port());
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 0);
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("Cabeçalho HTTP inválido"));
}

// Every failure completes once, with status 0 and its own text.
TEST_F(HttpXfer, FailuresComplete)
{
    // Every lookup fails with NotFound, so "nowhere.test" never reaches a real resolver.
    SetHostResolver([](const std::string &) { return TLookupResult{TLookupError::NotFound, 0}; });
    // This server accepts, never answers and holds the socket for up to 10 s, so the client's 1 s
    // timeout must end the transfer.
    ScriptedServer silent([](int fd) { WaitForClose(fd, 10000); });
    const struct {
        const char *name;
        QString host;
        int port;
        bool async;
        const char *text;
    } cases[] = {
        {"refused", "127.0.0.1", FreePort(), true, "Conexão recusada por 127.0.0.1"},
        {"unknown host", "nowhere.test", 80, true, "Host nowhere.test não encontrado"},
        {"unknown host, synchronous", "nowhere.test", 80, false, "Host nowhere.test não encontrado"},
        {"silent server", "127.0.0.1", silent.port(), true, "Tempo limite esgotado"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The log is emptied per case so the check below sees only this case's completions.
        log = {};
        cli.TimeOutSecs = 1;
        cli.UsaDNSAssincrono = k.async;
        x.SetHost(k.host);
        x.SetPorta(k.port);
        x.SetURI("/x");
        ASSERT_TRUE(GetAndWait(x, log, 8000));
        // The short wait lets a late second completion arrive, so {0} shows the transfer completed
        // exactly once.
        QTest::qWait(50);
        EXPECT_EQ(log.completions, std::vector<int>{0});
        EXPECT_EQ(log.lastMsg(), QString::fromUtf8(k.text));
        EXPECT_FALSE(x.Running());
    }
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(HttpXfer, StopDuringLookupAndSecondStartEndTheTransfer)
{
    // The fake lookup takes 1.5 s, long enough to stop the transfer while the lookup is still
    // running.
    SetHostResolver([](const std::string &) {
        QThread::msleep(1500);
        return TLookupResult{TLookupError::None, 0x7F000001u};
    });
    ScriptedServer srv(Reply("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nz"));
    x.SetHost("slow.test");
    x.SetPorta(srv.port());
    x.StartGet();
    EXPECT_TRUE(x.Running());
    x.StopTransfer();
    // StopTransfer completes before it returns, so the log can be checked with no wait.
    EXPECT_EQ(log.completions, std::vector<int>{0});
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("Transferência interrompida"));

    x.StartGet();
    x.StartGet(); // a start while running aborts and starts nothing
    EXPECT_EQ(log.completions, (std::vector<int>{0, 0}));
    EXPECT_FALSE(x.Running());
    // Waiting beyond the 1.5 s lookups shows that their late results neither complete again nor
    // open a connection.
    QTest::qWait(2500);
    EXPECT_EQ(log.completions.size(), 2u);
    EXPECT_EQ(srv.connections(), 0);
    EXPECT_TRUE(prompts.asked.empty());
}

// A target the client refuses raises, and the transfer has ended first.
TEST_F(HttpXfer, InvalidTargetsCompleteAndRaise)
{
    // The cases are an empty host, a 121-character host and port 70000, which is above 65535.
    const std::pair<QString, int> cases[] = {{"", 80}, {QString(121, 'h'), 80}, {"127.0.0.1", 70000}};
    for (const auto &[host, port] : cases) {
        SCOPED_TRACE(port);
        log = {};
        x.SetHost(host);
        x.SetPorta(port);
        // The throw comes after the completion has already been logged with 0.
        EXPECT_THROW(x.StartGet(), Error);
        EXPECT_EQ(log.completions, std::vector<int>{0});
        EXPECT_TRUE(log.lastMsg() == QString::fromUtf8("Nome do host inválido") ||
                    log.lastMsg() == QString::fromUtf8("Porta inválida"))
            << log.lastMsg().toStdString();
        EXPECT_FALSE(x.Running());
    }
}

TEST_F(HttpXfer, NoClientIsAnError)
{
    THttpXfer y;
    // Without a client StartGet throws, and it still throws with a client when the stream type is
    // stHandle.
    EXPECT_THROW(y.StartGet(), Error);
    y.SetTCPCli(&cli);
    y.StreamType = THttpStreamType::stHandle;
    EXPECT_THROW(y.StartGet(), Error);
}

// ---------------------------------------------------------------- file bodies

class HttpFile : public HttpXfer {
protected:
    void SetUp() override
    {
        // The target file is filled with "previous" first, so each case can tell whether the
        // transfer replaced it or left it alone.
        HttpXfer::SetUp();
        x.StreamType = THttpStreamType::stFile;
        target = dir.filePath("tmp.cht");
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    QTemporaryDir dir;
    QString target;
};

TEST_F(HttpFile, OnlyACompleteBodyReplacesTheFile)
{
    const QByteArray body = PatternBytes(200000);
    const struct {
        const char *name;
        ScriptedServer::Script script;
        int status;
        bool lands;
    } cases[] = {
        {"complete", Reply("HTTP/1.0 200 OK\r\nContent-Length: 200000\r\n\r\n" + body), 200, true},
        {"cut short", Reply("HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n" + body), -1, false},
        {"reset without length",
         [body](int fd) {
             ReadRequestHeader(fd);
             SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n" + body.left(100000));
             QThread::msleep(100);
             ResetOnClose(fd);
         },
         0, false},
        {"complete, then reset",
         [body](int fd) {
             ReadRequestHeader(fd);
             SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 200000\r\n\r\n" + body);
             // Waiting for the acknowledgement makes sure all 200000 bytes are with the client
             // before the reset, so the file lands with 200.
             WaitUntilDelivered(fd);
             ResetOnClose(fd);
         },
         200, true},
        {"reset before the length",
         [body](int fd) {
             ReadRequestHeader(fd);
             // One byte short of the length before the reset must fail with 0 and keep the old
             // file.
             SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 200000\r\n\r\n" + body.left(199999));
             WaitUntilDelivered(fd);
             ResetOnClose(fd);
         },
         0, false},
        {"not found", Reply("HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nbad"), 404, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedServer srv(k.script);
        Target(srv.port());
        x.LocalFileName = target;
        ASSERT_TRUE(GetAndWait(x, log));
        EXPECT_EQ(log.lastStatus(), k.status);
        // Once a file transfer completes, no stream is left attached.
        EXPECT_EQ(x.Stream(), nullptr);
        EXPECT_TRUE(ReadWholeFile(target) == (k.lands ? body : QByteArray("previous")));
        // Only tmp.cht may remain in the folder: no partial or temporary files are left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tmp.cht"}); // no leftovers
        // Landed cases overwrite the target, so "previous" is restored before the next case
        // compares against it.
        if (k.lands) { // put the old content back for the next case
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("previous");
        }
    }
}

TEST_F(HttpFile, FileThatCannotBeCreatedCompletesAtOnce)
{
    ScriptedServer srv(Reply("HTTP/1.0 200 OK\r\n\r\nx"));
    Target(srv.port());
    x.LocalFileName = dir.filePath("missing/dir/tmp.cht");
    // Creating the file fails inside StartGet itself. The completion is already logged,
    // LocalFileName is cleared, and no connection is ever made.
    x.StartGet();
    EXPECT_EQ(log.completions, std::vector<int>{0});
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("Impossível criar o arquivo ") + dir.filePath("missing/dir/tmp.cht"));
    EXPECT_EQ(x.LocalFileName, "");
    EXPECT_FALSE(x.Running());
    QTest::qWait(100);
    EXPECT_EQ(srv.connections(), 0);
}

TEST_F(HttpFile, LocalFileNameHookRenamesTheTarget)
{
    ScriptedServer srv(Reply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi"));
    Target(srv.port(), "/dir/remote.cht");
    // With LocalFileName empty, the hook receives the last segment of the URI and may replace it
    // with a full path.
    x.LocalFileName = "";
    const QString renamed = dir.filePath("renamed.cht");
    x.OnGetLocalFileName = [&](QObject *, QString &name) {
        EXPECT_EQ(name, "remote.cht");
        name = renamed;
    };
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(ReadWholeFile(renamed), "hi");
}

// A full disk (here: a file size limit) must not end "Ok" with half a file.
TEST_F(HttpFile, FailedWriteEndsTheTransfer)
{
    const QByteArray body = PatternBytes(3 * 1024 * 1024);
    ScriptedServer srv(Reply("HTTP/1.0 200 OK\r\nContent-Length: 3145728\r\n\r\n" + body));
    Target(srv.port());
    x.LocalFileName = target;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The 1 MiB limit is lower than the 3 MiB body, so a write must fail partway through.
    small.rlim_cur = 1024 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool done = GetAndWait(x, log);
    // The limit and the handler are restored before any ASSERT can return early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(done);
    EXPECT_EQ(log.lastStatus(), 0);
    EXPECT_TRUE(log.lastMsg().startsWith("Erro ao gravar o arquivo"));
    EXPECT_EQ(ReadWholeFile(target), "previous");
}

// Counts beyond 2 GiB and percentages beyond 21 MB need 64-bit arithmetic.
TEST_F(HttpXfer, LargeCountsUse64Bits)
{
    // 30,000,000 of the announced 40,000,000 bytes is 75%. In 32 bits, 30,000,000 × 100 =
    // 3,000,000,000 would overflow the limit of 2,147,483,647.
    const QByteArray body(30 * 1000 * 1000, 'b');
    ScriptedServer big(Reply("HTTP/1.0 200 OK\r\nContent-Length: 40000000\r\n\r\n" + body));
    Target(big.port());
    x.StreamType = THttpStreamType::stFile;
    QTemporaryDir d;
    x.LocalFileName = d.filePath("big");
    ASSERT_TRUE(GetAndWait(x, log));
    ASSERT_FALSE(log.progress.empty());
    EXPECT_EQ(log.progress.back(), (std::pair<int, std::int64_t>{75, 30000000}));
    for (auto [p, b] : log.progress)
        EXPECT_TRUE(p >= 0 && p <= 100) << p;
    EXPECT_EQ(log.lastStatus(), -1);

    // 5,000,000,000 does not fit in 32 bits. The 1000 bytes give 1000 × 100 / 5,000,000,000, which
    // rounds down to 0%.
    ScriptedServer huge(Reply("HTTP/1.0 200 OK\r\nContent-Length: 5000000000\r\n\r\n" + QByteArray(1000, 'h')));
    Target(huge.port());
    x.StreamType = THttpStreamType::stMemory;
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(x.ContentLength(), 5000000000LL);
    EXPECT_EQ(log.progress.back(), (std::pair<int, std::int64_t>{0, 1000}));
    EXPECT_EQ(log.lastMsg(), "Arquivo truncado");
}

TEST_F(HttpXfer, LineStreamReportsBodyLines)
{
    ScriptedServer srv(Reply("HTTP/1.0 200 OK\r\n\r\nfirst\r\nsecond\nrest"));
    Target(srv.port());
    x.StreamType = THttpStreamType::stLineStream;
    QStringList lines;
    // A body line is reported once its CR LF or LF arrives, without the line ending. "rest" never
    // gets an ending, so it is not reported as a line.
    x.OnNewBodyLine = [&](QObject *, const QString &l) { lines << l; };
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(lines, (QStringList{"first", "second"}));
    // The line stream also keeps the raw body, which memory() reads through its memory-stream
    // base.
    EXPECT_EQ(memory(), "first\r\nsecond\nrest");
    EXPECT_NE(dynamic_cast<TLineStream *>(x.Stream()), nullptr);
}

// Kept alive, two replies share one connection; a body-less 304 ends with its header.
TEST_F(HttpXfer, KeepAliveReusesTheConnection)
{
    auto cap = std::make_shared<Capture>();
    // The script serves all three requests on one accepted socket. The third reply leaves out
    // Connection, yet the client must still stay connected.
    ScriptedServer srv([cap](int fd) {
        cap->add(ReadRequestHeader(fd));
        SendAll(fd, "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\none");
        cap->add(ReadRequestHeader(fd));
        SendAll(fd, "HTTP/1.0 304 Not Modified\r\nConnection: Keep-Alive\r\n\r\n");
        cap->add(ReadRequestHeader(fd));
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
        WaitForClose(fd, 5000);
    });
    Target(srv.port(), "/a");
    x.KeepAlive = true;
    ASSERT_TRUE(GetAndWait(x, log, 5000));
    EXPECT_EQ(memory(), "one");
    // The same URI is requested again and answered with a 304 that has no body and no length, so
    // the reply must end at its blank line.
    ASSERT_TRUE(GetAndWait(x, log, 5000));
    EXPECT_EQ(log.lastStatus(), 304);
    x.SetURI("/b");
    ASSERT_TRUE(GetAndWait(x, log, 5000));
    EXPECT_EQ(memory(), "two");
    EXPECT_EQ(log.completions, (std::vector<int>{200, 304, 200}));
    EXPECT_EQ(srv.connections(), 1);
    // Each of the three requests carries the keep-alive header.
    EXPECT_EQ(cap->get().count("Connection: Keep-Alive"), 3);
    EXPECT_EQ(cli.TcpState(), TTcpCmpState::CONNECTED);
    // The test ends with the connection still open, so it is closed here.
    cli.CloseConnection();
}
