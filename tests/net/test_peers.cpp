// Downloads from a real web server (nginx), directly and through a real
// HTTP proxy and tunnel (squid) and SOCKS server (dante), all on loopback.
#include "net/SockCmp.h"
#include "net/httpxfer.h"
#include "support_peers.h"
#include "support_xfer.h"
#include "widgets/Prompter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace bsv;
using namespace nettest;

namespace {

const QByteArray &ChartBytes()
{
    // Built once by the function-local static on the first call and shared by every test, as both
    // the served file and the expected download; 3 * 1024 * 1024 + 17 is 3,145,745 bytes.
    static const QByteArray b = PatternBytes(3 * 1024 * 1024 + 17, 7);
    return b;
}

// Set as the served chart's modification time; the If-modified-since lines in the tests name
// either exactly this instant or a day before it.
const QDateTime kServedDate(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);

class Peers : public ::testing::Test {
protected:
    // Starts the servers once for the whole suite: nginx gets its two files first, squid is
    // started only when nginx is up and is given its port, and each outcome is kept so that only
    // the tests needing a server assert it.
    static void SetUpTestSuite()
    {
        nginx = new Nginx;
        nginx->serve("charts/big.cht", ChartBytes());
        nginx->serve("desk.bsv", "desktop\n");
        QFile f(nginx->root() + "/charts/big.cht");
        // Opened only so its modification time can be set to kServedDate.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(kServedDate, QFileDevice::FileModificationTime);
        f.close();
        nginxUp = nginx->start();
        squid = new Squid;
        squidUp = nginxUp && squid->start(nginx->port);
        dante = new Dante;
        danteUp = dante->start();
    }
    static void TearDownTestSuite()
    {
        delete dante;
        delete squid;
        delete nginx;
    }
    void SetUp() override
    {
        // Every test needs nginx; squid and dante are asserted only by the tests that use them.
        ASSERT_TRUE(nginxUp) << "nginx did not start: " << nginx->why().toStdString();
        cli.TimeOutSecs = 15;
        x.SetTCPCli(&cli);
        x.StreamType = THttpStreamType::stFile;
        // From here the log gathers the statuses, messages and progress that the tests check.
        Record(x, log);
        x.SetURL(QStringLiteral("http://127.0.0.1:%1/charts/big.cht").arg(nginx->port));
        x.LocalFileName = dir.filePath("tmp.cht");
    }

    static inline Nginx *nginx = nullptr;
    static inline Squid *squid = nullptr;
    static inline Dante *dante = nullptr;
    static inline bool nginxUp = false, squidUp = false, danteUp = false;

    // The guard routes message boxes to the scripted prompter, so questions land in prompts.asked;
    // prompts is declared first, so it is built before the guard and outlives it.
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    QTemporaryDir dir;
    // Declared before x, so it outlives the transfer that SetUp points at it.
    TTCPCli cli;
    THttpXfer x;
    XferLog log;
};

} // namespace

TEST_F(Peers, EveryPathDeliversTheSameBytes)
{
    ASSERT_TRUE(squidUp) << "squid did not start: " << squid->why().toStdString();
    ASSERT_TRUE(danteUp) << "danted did not start: " << dante->why().toStdString();
    enum Path { Direct, HttpProxy, Connect, Socks };
    // Direct sets no proxy flag, HttpProxy sets only the HTTP proxy, Connect sets it together with
    // UsaProxySeguro, and Socks sets only the SOCKS flag; only Socks uses dante's port.
    for (Path p : {Direct, HttpProxy, Connect, Socks}) {
        SCOPED_TRACE(p);
        x.UsaProxyHttp = p == HttpProxy || p == Connect;
        x.UsaProxySeguro = p == Connect;
        x.UsaProxySocks = p == Socks;
        x.ProxyHost = "127.0.0.1";
        x.ProxyPort = p == Socks ? dante->port : squid->port;
        // Removed so each path must write the whole file itself.
        QFile::remove(x.LocalFileName);
        ASSERT_TRUE(GetAndWait(x, log));
        EXPECT_EQ(log.lastStatus(), 200) << log.msgs.join(" | ").toStdString();
        EXPECT_EQ(log.lastMsg(), "Ok");
        EXPECT_EQ(x.ContentLength(), ChartBytes().size());
        EXPECT_TRUE(ReadWholeFile(x.LocalFileName) == ChartBytes());
        // The last progress report is 100 percent together with the full byte count.
        EXPECT_EQ(log.progress.back(), (std::pair<int, std::int64_t>{100, ChartBytes().size()}));
        EXPECT_TRUE(log.msgs.contains(QStringLiteral("Transferindo /charts/big.cht")));
    }
    EXPECT_TRUE(prompts.asked.empty());
    // The proxies really carried the requests.
    QTest::qWait(300);
    const QByteArray target = "127.0.0.1:" + QByteArray::number(nginx->port);
    const QByteArray squidLog = ReadWholeFile(squid->dir.file("access.log"));
    EXPECT_TRUE(squidLog.contains("GET http://" + target + "/charts/big.cht")) << squidLog.toStdString();
    EXPECT_TRUE(squidLog.contains("CONNECT " + target)) << squidLog.toStdString();
    const QByteArray danteLog = ReadWholeFile(dante->dir.file("danted.log"));
    // danted's log writes host and port joined by a dot, so the target is searched for in that
    // form.
    EXPECT_TRUE(danteLog.contains(QByteArray(target).replace(":", "."))) << danteLog.toStdString();
}

TEST_F(Peers, NotFoundAndNotModified)
{
    // A bare name is resolved against the URL set in SetUp, as the 304 for big.cht below shows;
    // the 404 leaves no local file.
    x.SetURL("missing.cht");
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 404);
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("404 Arquivo não encontrado"));
    EXPECT_FALSE(QFile::exists(x.LocalFileName));

    // Lower-case names, as the cache's conditional line writes them.
    x.SetURL("big.cht");
    // Exactly kServedDate, so nginx answers 304 and nothing is written.
    x.OnAddHeaders = [](QObject *, QStringList &h) { h << "If-modified-since: Thu, 02 Jan 2020 03:04:05 GMT"; };
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 304);
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("304 Não modificado"));
    EXPECT_FALSE(QFile::exists(x.LocalFileName));

    // A day before kServedDate, so the full file comes back.
    x.OnAddHeaders = [](QObject *, QStringList &h) { h << "If-modified-since: Wed, 01 Jan 2020 00:00:00 GMT"; };
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 200);
    EXPECT_TRUE(ReadWholeFile(x.LocalFileName) == ChartBytes());
}

TEST_F(Peers, KeepAliveServesSeveralRequestsOnOneConnection)
{
    x.KeepAlive = true;
    // A memory stream lets each response be read back from x.Stream().
    x.StreamType = THttpStreamType::stMemory;
    x.OnAddHeaders = [](QObject *, QStringList &h) { h << "If-modified-since: Thu, 02 Jan 2020 03:04:05 GMT"; };
    ASSERT_TRUE(GetAndWait(x, log, 5000)); // 304 must not wait for the server to close
    EXPECT_EQ(log.lastStatus(), 304);
    // Cleared so the next two requests are unconditional.
    x.OnAddHeaders = nullptr;
    x.SetURL("/desk.bsv");
    ASSERT_TRUE(GetAndWait(x, log, 5000));
    EXPECT_EQ(log.lastStatus(), 200);
    EXPECT_EQ(dynamic_cast<TMemoryStream *>(x.Stream())->Memory(), "desktop\n");
    x.SetURL("/charts/big.cht");
    ASSERT_TRUE(GetAndWait(x, log, 5000));
    EXPECT_TRUE(dynamic_cast<TMemoryStream *>(x.Stream())->Memory() == ChartBytes());
    // Closing the kept connection and waiting gives nginx time to log all three requests.
    cli.CloseConnection();
    // nginx logs the connection number of each request.
    QTest::qWait(200);
    const QList<QByteArray> lines = ReadWholeFile(nginx->dir.file("access.log")).trimmed().split('\n');
    ASSERT_GE(lines.size(), 3);
    // The last three lines are the 304, desk.bsv and big.cht requests, and all must carry the
    // connection number of the last one.
    const QByteArray conn = lines[lines.size() - 1].split(' ').first();
    for (int i = lines.size() - 3; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(' ').first(), conn) << lines[i].toStdString();
}

// squid asking for credentials: a plain request gets 407 back, the tunnel
// fails with its own message; the right (non-ASCII, UTF-8) password passes.
TEST_F(Peers, ProxyAuthentication)
{
    // A second squid, local to this test, that demands these credentials; the non-ASCII password
    // checks that it is sent as UTF-8.
    Squid authSquid;
    const QString password = QString::fromUtf8("pässwörd");
    ASSERT_TRUE(authSquid.start(nginx->port, "navigator", password)) << authSquid.why().toStdString();
    x.ProxyHost = "127.0.0.1";
    x.ProxyPort = authSquid.port;
    x.UsaProxyHttp = true;

    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 407);
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("407 Autenticação no Proxy necessária"));

    // ProxyAuthorization on the transfer serves plain proxied requests.
    x.ProxyAuthorization = "navigator:" + password;
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 200);
    EXPECT_TRUE(ReadWholeFile(x.LocalFileName) == ChartBytes());

    x.UsaProxySeguro = true; // the tunnel carries its own credentials
    // The tunnel takes its credentials from the client instead; a wrong pair ends with status 0,
    // the failure text and exactly one message box.
    cli.ProxyAuthStr = "navigator:wrong";
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 0);
    EXPECT_EQ(log.lastMsg(), QString::fromUtf8("Erro na autenticação no proxy http"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, QString::fromUtf8("Erro na autenticação no proxy http"));

    cli.ProxyAuthStr = "navigator:" + password;
    // Removed so the 200 proves a new download rather than the earlier file.
    QFile::remove(x.LocalFileName);
    ASSERT_TRUE(GetAndWait(x, log));
    EXPECT_EQ(log.lastStatus(), 200);
    EXPECT_TRUE(ReadWholeFile(x.LocalFileName) == ChartBytes());
}
