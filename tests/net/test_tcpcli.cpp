// The TCP client against scripted peers on loopback: look-up, connect,
// refusal, time-outs, queued sending, the CONNECT tunnel and SOCKS4/4a.
#include "base/Errors.h"
#include "net/SockCmp.h"
#include "support_peers.h"
#include "support_xfer.h"
#include "widgets/Prompter.h"

#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace bsv;
using namespace nettest;

namespace {

class TcpCli : public ::testing::Test {
protected:
    // SetHostResolver is global, so each test that installs a resolver puts the default back for
    // the next test.
    void TearDown() override { SetHostResolver(nullptr); }
    // Texts of every message box the code under test asked for, in order.
    QStringList boxes() const
    {
        QStringList b;
        for (const auto &a : prompts.asked)
            b << a.text;
        return b;
    }
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
};

// A resolver for names of the tests: known names are loopback, "nodata.*"
// exists without an address, "slow.*" answers after four seconds.
TLookupResult TestResolver(const std::string &host)
{
    // rfind from position 0 matches only at the start, so this is a prefix test; slow.* sleeps
    // here and then falls through to the loopback answer below.
    if (host.rfind("slow.", 0) == 0)
        QThread::msleep(4000);
    if (host.rfind("nodata.", 0) == 0)
        return {TLookupError::NoData, 0};
    if (host.rfind("peer.", 0) == 0 || host.rfind("slow.", 0) == 0)
        return {TLookupError::None, 0x7F000001u};
    // Every other name, such as nowhere.test, is not found.
    return {TLookupError::NotFound, 0};
}

void Echo(int fd)
{
    // Echoes the first four bytes the client sends, as with ping below.
    const QByteArray got = ReadBytes(fd, 4);
    SendAll(fd, got);
}

} // namespace

TEST_F(TcpCli, DottedQuadConnectsWithoutLookupAndEndsInOrder)
{
    // Static so the capture-less resolver lambda can count its calls; a dotted quad must leave the
    // count at zero.
    static std::atomic<int> lookups{0};
    SetHostResolver([](const std::string &) {
        ++lookups;
        return TLookupResult{TLookupError::NotFound, 0};
    });
    ScriptedServer srv(Echo);
    TTCPCli c;
    CliLog log;
    Record(c, log);
    c.SetRemoteHostName("127.0.0.1");
    c.SetServerPort(srv.port());
    ASSERT_TRUE(c.OpenConnection());
    // Status 2 comes at once, before any event is processed.
    EXPECT_EQ(log.statuses, (std::vector<int>{0, 2}));
    EXPECT_EQ(c.TcpState(), TTcpCmpState::CONNECTING);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1; }, 5000));
    EXPECT_EQ(c.TcpState(), TTcpCmpState::CONNECTED);
    EXPECT_FALSE(c.OpenConnection()); // already connected
    EXPECT_EQ(c.SendData("ping", 4), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
    EXPECT_EQ(log.received, "ping");
    // 3 follows the finished connect and 4 the close that comes after the echo.
    EXPECT_EQ(log.statuses, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(log.connected, 1);
    EXPECT_FALSE(c.Failed());
    // After an orderly close the client is back at WSASTARTED, not IDLE.
    EXPECT_EQ(c.TcpState(), TTcpCmpState::WSASTARTED);
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(TcpCli, ResolvesNamesBothWays)
{
    SetHostResolver(TestResolver);
    // The asynchronous look-up returns with only status 0 reported, while the synchronous one has
    // already resolved and reported 2; both reach 3 once connected.
    for (bool async : {true, false}) {
        SCOPED_TRACE(async);
        ScriptedServer srv(Echo);
        TTCPCli c;
        CliLog log;
        Record(c, log);
        c.UsaDNSAssincrono = async;
        c.SetRemoteHostName("peer.test");
        c.SetServerPort(srv.port());
        ASSERT_TRUE(c.OpenConnection());
        EXPECT_EQ(log.statuses, (async ? std::vector<int>{0} : std::vector<int>{0, 2}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1; }, 5000));
        EXPECT_EQ(log.statuses, (std::vector<int>{0, 2, 3}));
        c.CloseConnection();
    }
}

// Nothing waits for ever: an unknown host ends the attempt with a close.
TEST_F(TcpCli, UnknownHostEndsTheAttempt)
{
    SetHostResolver(TestResolver);
    {
        TTCPCli c;
        CliLog log;
        Record(c, log);
        c.SetRemoteHostName("nowhere.test");
        c.SetServerPort(80);
        // Asynchronous by default, so the call succeeds and the failure arrives later as status 1,
        // a failure text and a close, leaving the state IDLE.
        ASSERT_TRUE(c.OpenConnection()); // look-up under way
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
        EXPECT_EQ(log.statuses, (std::vector<int>{0, 1}));
        EXPECT_TRUE(c.Failed());
        EXPECT_EQ(c.FailureText(), QString::fromUtf8("Host nowhere.test não encontrado"));
        EXPECT_EQ(c.TcpState(), TTcpCmpState::IDLE);
    }
    {
        TTCPCli c; // synchronous: the call says so
        CliLog log;
        Record(c, log);
        c.UsaDNSAssincrono = false;
        c.SetRemoteHostName("nowhere.test");
        c.SetServerPort(80);
        // Synchronous: the same status 1 is reported, and the call itself returns false.
        EXPECT_FALSE(c.OpenConnection());
        EXPECT_EQ(log.statuses, (std::vector<int>{0, 1}));
        EXPECT_TRUE(c.Failed());
    }
    {
        TTCPCli c; // without a status handler the look-up error is raised
        c.UsaDNSAssincrono = false;
        c.SetRemoteHostName("nowhere.test");
        c.SetServerPort(80);
        // With no OnConnectStatus the failure becomes an Error carrying the DNS message, and no
        // box is shown, as the check after the blocks confirms.
        try {
            c.OpenConnection();
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_STREQ(e.what(), "Impossível achar host. Verifique o DNS.");
        }
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(TcpCli, RefusedConnectionEndsTheAttempt)
{
    TTCPCli c;
    CliLog log;
    Record(c, log);
    // With no time-out timer, only the refusal can end the attempt; FreePort supplies a port with
    // no listener.
    c.TimeOutSecs = 0; // the refusal itself must end it
    c.SetRemoteHostName("127.0.0.1");
    c.SetServerPort(FreePort());
    ASSERT_TRUE(c.OpenConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
    EXPECT_TRUE(c.Failed());
    EXPECT_EQ(c.FailureText(), QString::fromUtf8("Conexão recusada por 127.0.0.1"));
    EXPECT_EQ(log.ready, 0);
    EXPECT_EQ(log.connected, 0);
    // Neither ready nor connected fired, and the state is WSASTARTED, as after an orderly close.
    EXPECT_EQ(c.TcpState(), TTcpCmpState::WSASTARTED);
}

// Closing or destroying during a look-up is silent, and its late answer is dropped.
TEST_F(TcpCli, CloseAndDestroyDuringLookupAreSilent)
{
    SetHostResolver(TestResolver);
    ScriptedServer srv(Echo);
    TTCPCli c;
    CliLog log;
    Record(c, log);
    c.SetRemoteHostName("slow.test");
    c.SetServerPort(srv.port());
    // slow.test keeps the look-up pending for four seconds.
    ASSERT_TRUE(c.OpenConnection());
    EXPECT_TRUE(c.LookupPending());
    EXPECT_NO_THROW(c.CloseConnection());
    EXPECT_FALSE(c.LookupPending());
    {
        // A second client, deleted while its look-up is still pending.
        auto *d = new TTCPCli;
        d->SetRemoteHostName("slow.test");
        d->SetServerPort(srv.port());
        d->OnConnectStatus = [](QObject *, TConnectStatus) {};
        ASSERT_TRUE(d->OpenConnection());
        delete d;
    }
    QTest::qWait(4500); // the answers arrive and are ignored
    // No status beyond the first 0, and the server never saw a connection.
    EXPECT_EQ(log.statuses, std::vector<int>{0});
    EXPECT_EQ(log.connected, 0);
    EXPECT_EQ(srv.connections(), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(TcpCli, LookupTimeOut)
{
    SetHostResolver(TestResolver);
    TTCPCli c;
    CliLog log;
    Record(c, log);
    std::vector<int> counts;
    c.OnConnectTimeoutCount = [&](QObject *, int s) { counts.push_back(s); };
    // Two seconds is shorter than slow.test's four-second look-up, so the time-out fires first;
    // unlike a failed look-up, it shows the DNS message in a box.
    c.TimeOutSecs = 2;
    c.SetRemoteHostName("slow.test");
    c.SetServerPort(80);
    ASSERT_TRUE(c.OpenConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
    // The count callback fired once, with 1.
    EXPECT_EQ(counts, std::vector<int>{1});
    EXPECT_TRUE(c.Failed());
    EXPECT_FALSE(c.LookupPending());
    EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("Impossível achar host. Verifique o DNS.")});
}

// A server whose accept queue is full drops the handshake: only the time-out ends it.
TEST_F(TcpCli, ConnectTimeOut)
{
    // Bound to port 0, so getsockname reads back the port the system chose; a backlog of 0 lets
    // the queue fill quickly.
    const int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(lfd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::listen(lfd, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) { // fill the queue; later handshakes go unanswered
        // Non-blocking, so each connect returns at once instead of waiting on the full queue.
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(f, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        fillers.push_back(f);
    }
    // Lets the fillers' handshakes settle before the client tries.
    QTest::qWait(200);
    TTCPCli c;
    CliLog log;
    Record(c, log);
    c.TimeOutSecs = 1;
    c.SetRemoteHostName("127.0.0.1");
    c.SetServerPort(ntohs(sa.sin_port));
    ASSERT_TRUE(c.OpenConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
    EXPECT_EQ(log.timeouts, 1);
    EXPECT_EQ(log.connected, 0);
    EXPECT_EQ(c.FailureText(), "Tempo limite esgotado");
    for (int f : fillers)
        ::close(f);
    ::close(lfd);
}

// What the socket cannot take at once is queued, in order, never lost.
TEST_F(TcpCli, LargeSendIsQueuedAndArrivesWhole)
{
    // 8 MiB is more than the socket buffers take while the server sleeps.
    const QByteArray payload = PatternBytes(8 * 1024 * 1024);
    auto cap = std::make_shared<Capture>();
    ScriptedServer srv([cap, n = payload.size()](int fd) {
        QThread::msleep(300); // let the socket buffers fill
        cap->add(ReadBytes(fd, n, 15000));
    });
    TTCPCli c;
    CliLog log;
    Record(c, log);
    int stops = 0;
    c.OnStopSending = [&](QObject *) { ++stops; };
    c.SetRemoteHostName("127.0.0.1");
    c.SetServerPort(srv.port());
    ASSERT_TRUE(c.OpenConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1; }, 5000));
    // SendData reports the whole size as accepted although part of it is only queued, and
    // OnStopSending fires exactly once.
    EXPECT_EQ(c.SendData(payload.constData(), payload.size()), payload.size());
    EXPECT_GT(c.QueuedBytes(), 0);
    EXPECT_EQ(stops, 1);
    // An empty send returns 0 and adds nothing to the queue.
    EXPECT_EQ(c.SendData("", 0), 0);
    // The queue drains as the server reads, and the bytes arrive complete and in order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cap->get().size() == payload.size(); }, 15000));
    EXPECT_TRUE(cap->get() == payload);
    EXPECT_EQ(c.QueuedBytes(), 0);
}

// Data sent before a reset is still read; the reset itself is a failure,
// an orderly end is not.
TEST_F(TcpCli, ResetAfterDataIsAFailure)
{
    // With false the server returns after its data, an orderly end; with true it closes with a
    // reset.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        ScriptedServer srv([reset](int fd) {
            ReadBytes(fd, 1);
            SendAll(fd, "abc");
            // The pause lets abc reach the client before any reset.
            QThread::msleep(100);
            if (reset)
                ResetOnClose(fd);
        });
        TTCPCli c;
        CliLog log;
        Record(c, log);
        c.SetRemoteHostName("127.0.0.1");
        c.SetServerPort(srv.port());
        ASSERT_TRUE(c.OpenConnection());
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1; }, 5000));
        c.SendData("x", 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
        EXPECT_EQ(log.received, "abc");
        // Only the reset counts as a failure; abc is received in both cases.
        EXPECT_EQ(c.Failed(), reset);
        // Sending to the closed peer neither raises SIGPIPE nor throws.
        EXPECT_EQ(c.SendData("y", 1), 0);
    }
}

TEST_F(TcpCli, SendingToAPeerThatLeftRaisesNoSignal)
{
    // The peer leaves (with a reset) once the client has spoken, so the
    // connection is surely up before it goes, however slow the machine.
    ScriptedServer srv([](int fd) {
        ReadBytes(fd, 1);
        ResetOnClose(fd);
    });
    TTCPCli c;
    CliLog log;
    Record(c, log);
    c.OnDataReceived = nullptr; // nobody reads: the client still sees the end
    c.SetRemoteHostName("127.0.0.1");
    c.SetServerPort(srv.port());
    ASSERT_TRUE(c.OpenConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1; }, 5000));
    c.SendData("x", 1);
    QTest::qWait(200);
    const QByteArray chunk(64 * 1024, 'z');
    // Up to 20 chunks of 64 KiB, stopping as soon as the client leaves CONNECTED; these writes go
    // into the reset connection.
    for (int i = 0; i < 20 && c.TcpState() == TTcpCmpState::CONNECTED; ++i) {
        c.SendData(chunk.constData(), chunk.size());
        QTest::qWait(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.closed == 1; }, 5000));
    // The end is seen although OnDataReceived is cleared, and it counts as a failure.
    EXPECT_TRUE(c.Failed());
}

TEST_F(TcpCli, NamesAndPortsOutsideTheirLimitsAreRefused)
{
    TTCPCli c;
    // Host names take at most 120 characters, while the final host name and the service name are
    // refused at 41, and so are ports of 65536 and -1 and a final port of 70000.
    EXPECT_THROW(c.SetRemoteHostName(QString(121, 'h')), Error);
    EXPECT_NO_THROW(c.SetRemoteHostName(QString(120, 'h')));
    EXPECT_THROW(c.SetFinalHostName(QString(41, 'h')), Error);
    EXPECT_THROW(c.SetServerPort(65536), Error);
    EXPECT_THROW(c.SetServerPort(-1), Error);
    EXPECT_THROW(c.SetFinalPort(70000), Error);
    EXPECT_THROW(c.SetServiceName(QString(41, 's')), Error);
    c.SetRemoteHostName("");
    c.SetServerPort(80);
    EXPECT_THROW(c.OpenConnection(), Error); // "Nome do host inválido"
    c.SetRemoteHostName("127.0.0.1");
    c.Proxy = true; // a tunnel needs a destination port
    EXPECT_THROW(c.OpenConnection(), Error);
    EXPECT_EQ(c.TcpState(), TTcpCmpState::WSASTARTED); // nothing under way
}

TEST_F(TcpCli, PortFromTheServiceName)
{
    ScriptedServer srv(Echo);
    TTCPCli c;
    c.SetRemoteHostName("127.0.0.1");
    // The port comes from the service name: http gives 80, read back through ServerPort.
    c.SetServiceName("http");
    EXPECT_TRUE(c.OpenConnection());
    EXPECT_EQ(c.ServerPort(), 80);
    c.CloseConnection();
    TTCPCli d;
    d.SetRemoteHostName("127.0.0.1");
    d.SetServiceName("no-such-service");
    // An unknown service name makes the call return false and shows a message box.
    EXPECT_FALSE(d.OpenConnection());
    EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("Nome de serviço inválido. Verifique o arquivo SERVICES.")});
}

// ---------------------------------------------------------------- CONNECT tunnel

TEST_F(TcpCli, ConnectTunnelRequestAndReplies)
{
    // The request the client must send, with the final host and port and a fixed agent; the Basic
    // credentials line appears only when ProxyAuthStr is set.
    const QByteArray expected = "CONNECT dest.example:8080 HTTP/1.0\r\n"
                                "User-Agent: TCPCli/1.0\r\n"
                                "Host: dest.example\r\n"
                                "Proxy-Connection: Keep-Alive\r\n"
                                "Proxy-Authorization: Basic dXNlcjpwdw==\r\n"
                                "\r\n";
    // error holds the expected failure text, or nullptr when the tunnel opens; byteByByte trickles
    // the reply; box tells whether that text is also shown in a message box.
    const struct {
        const char *name;
        QByteArray reply;
        bool credentials;
        const char *error; // nullptr: tunnel opens
        bool byteByByte;
        bool box = true;
    } cases[] = {
        {"200", "HTTP/1.0 200 Connection established\r\n\r\n", true, nullptr, false},
        {"200 split", "HTTP/1.1 200 Connection established\r\nVia: x\r\n\r\n", false, nullptr, true},
        {"407 with credentials", "HTTP/1.1 407 Proxy Authentication Required\r\nX: y\r\n\r\n", true,
         "Erro na autenticação no proxy http", false},
        {"407 without", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", false, "Erro na conexao com proxy",
         false},
        {"403", "HTTP/1.1 403 Forbidden\r\n\r\n", false, "Erro na conexao com proxy", false},
        {"garbage", "SSH-2.0 OpenSSH ready\r\n\r\n", false, "Erro na conexao com proxy", false},
        // A reply that never reads as a status ends when the proxy leaves.
        {"no status, proxy leaves", "garbage-without-blanks\r\n\r\n", false, "Erro na conexao com proxy", false,
         false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        prompts.asked.clear();
        auto cap = std::make_shared<Capture>();
        ScriptedServer srv([cap, k](int fd) {
            cap->add(ReadRequestHeader(fd));
            // Sent one byte every 2 ms, the reply spans many reads, and the client must still join
            // it.
            if (k.byteByByte) {
                for (char ch : k.reply) {
                    SendAll(fd, QByteArray(1, ch));
                    QThread::msleep(2);
                }
            } else {
                SendAll(fd, k.reply);
            }
            // Holds the connection for up to a second, so in most cases it is the client's reading
            // of the reply that ends the case.
            WaitForClose(fd, 1000);
        });
        TTCPCli c;
        CliLog log;
        Record(c, log);
        c.Proxy = true;
        if (k.credentials)
            c.ProxyAuthStr = "user:pw";
        c.SetRemoteHostName("127.0.0.1");
        c.SetServerPort(srv.port());
        c.SetFinalHostName("dest.example");
        c.SetFinalPort(8080);
        ASSERT_TRUE(c.OpenConnection());
        // Waits for either outcome: ready for an open tunnel, closed for a failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1 || log.closed == 1; }, 5000));
        QByteArray want = expected;
        // Without credentials the Proxy-Authorization line must be absent.
        if (!k.credentials)
            want.replace("Proxy-Authorization: Basic dXNlcjpwdw==\r\n", "");
        EXPECT_EQ(cap->get(), want);
        if (!k.error) {
            EXPECT_EQ(log.ready, 1);
            EXPECT_EQ(c.TcpState(), TTcpCmpState::CONNECTED);
            EXPECT_TRUE(boxes().isEmpty());
        } else {
            EXPECT_EQ(log.ready, 0);
            EXPECT_EQ(log.closed, 1);
            EXPECT_TRUE(c.Failed());
            EXPECT_EQ(c.FailureText(), QString::fromUtf8(k.error));
            // Only the case where the proxy leaves with no status line shows no box.
            EXPECT_EQ(boxes(), k.box ? QStringList{QString::fromUtf8(k.error)} : QStringList());
        }
        c.CloseConnection();
    }
}

// ---------------------------------------------------------------- SOCKS4 / 4a

TEST_F(TcpCli, SocksRequestsAndReplies)
{
    // TestResolver decides which final names resolve locally and which must go to the server as a
    // name.
    SetHostResolver(TestResolver);
    const QByteArray head("\x04\x01\x1F\x90", 4); // connect, port 8080 high byte first
    // request is compared after head; reply is what the server sends back; ready and statuses are
    // what the client must report.
    const struct {
        const char *name;
        const char *finalHost;
        QByteArray request; // after the version, command and port
        QByteArray reply;
        int ready;
        std::vector<int> statuses;
    } cases[] = {
        {"granted", "127.0.0.1", QByteArray("\x7F\x00\x00\x01TCP\x00", 8),
         QByteArray("\x00\x5A\x00\x00\x00\x00\x00\x00", 8), 1, {0, 2, 3}},
        {"4a for a name without address", "nodata.test",
         QByteArray("\x00\x00\x00\x01TCP\x00nodata.test\x00", 20), QByteArray("\x00\x5A\x1F\x90\x7F\x00\x00\x01", 8),
         1, {0, 2, 3}},
        {"name resolved locally", "peer.test", QByteArray("\x7F\x00\x00\x01TCP\x00", 8),
         QByteArray("\x00\x5A\x00\x00\x00\x00\x00\x00", 8), 1, {0, 2, 3}},
        {"refused", "127.0.0.1", QByteArray("\x7F\x00\x00\x01TCP\x00", 8),
         QByteArray("\x00\x5B\x00\x00\x00\x00\x00\x00", 8), 0, {0, 2, 3, 5}},
        {"short reply", "127.0.0.1", QByteArray("\x7F\x00\x00\x01TCP\x00", 8), QByteArray("\x00\x5A\x00", 3), 0,
         {0, 2, 3}},
        {"unknown destination", "nowhere.test", QByteArray(), QByteArray(), 0, {0, 2, 3, 1}},
    };
    // nodata.test has no address, so it travels as a name in the 4a form; peer.test resolves to
    // loopback and sends the same request as the dotted quad; refused adds status 5; a three-byte
    // reply neither connects nor adds a status; an unknown destination fails before anything is
    // sent, ending with status 1.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto cap = std::make_shared<Capture>();
        // head is four bytes, so granted expects 4 + 8 = 12 bytes; an empty request means the
        // client must send nothing and the server reads nothing.
        const int want = k.request.isEmpty() ? 0 : 4 + k.request.size();
        ScriptedServer srv([cap, k, want](int fd) {
            if (want > 0) {
                cap->add(ReadBytes(fd, want));
                SendAll(fd, k.reply);
            }
            // Keeps the connection open for up to 1.5 s, so the client's own handling of the reply
            // ends each case.
            WaitForClose(fd, 1500);
        });
        TTCPCli c;
        CliLog log;
        Record(c, log);
        c.SocksClient = true;
        c.SetRemoteHostName("127.0.0.1");
        c.SetServerPort(srv.port());
        c.SetFinalHostName(k.finalHost);
        c.SetFinalPort(8080);
        ASSERT_TRUE(c.OpenConnection());
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.ready == 1 || log.closed == 1; }, 5000));
        EXPECT_EQ(cap->get(), k.request.isEmpty() ? QByteArray() : head + k.request);
        EXPECT_EQ(log.ready, k.ready);
        EXPECT_EQ(log.statuses, k.statuses);
        // Every case that never becomes ready counts as a failure.
        EXPECT_EQ(c.Failed(), k.ready == 0);
        c.CloseConnection();
    }
    // No SOCKS outcome shows a message box.
    EXPECT_TRUE(boxes().isEmpty());
}
