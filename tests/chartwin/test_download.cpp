// Downloads of desktops and charts into the cache from a server on loopback.
#include "support_chartwin.h"

#include "Pictures.h"

#include "chart/Dcarta.h"
#include "controls/PManager.h"
#include "net/httpxfer.h"
#include "widgets/ExplBtn.h"
#include "widgets/FrameAnim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace bsv;
using namespace chartwintest;

namespace {

bool WaitFor(const std::function<bool()> &done, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}

const QDateTime Old(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());

struct Download : Window {
    FileServer server;
    Download()
    {
        show();
        w().MPanelLocation->show();
        w().PanelManager1->Relayout();
        server.serve("/Maps/Desk.bsv", ChartBytes("view_desk.bsv"), Old);
        server.serve("/Maps/view_island.cht", ChartBytes("view_island.cht"), Old);
    }
    // Types the location and presses Enter, as the user does.
    void enter(const QString &location)
    {
        QLineEdit *e = w().EdLocation;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, location);
        QTest::keyClick(e, Qt::Key_Return);
    }
    bool idle() { return WaitFor([&] { return !w().HttpXferBsv->Running() && !w().BStop->Enabled(); }); }
    void expectIdleLamp()
    {
        EXPECT_FALSE(w().Farol->Play());
        EXPECT_FALSE(w().GaugeBrowser->isVisible());
        EXPECT_FALSE(w().BStop->Enabled());
    }
    // Hidden files too: a download's temporary is one.
    QStringList cacheFiles()
    {
        return QDir(cache.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// A listener on 127.0.0.1 whose one-place queue of connections is taken:
// the next connect to it waits unanswered, as with a slow server.
struct BusyListener {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    BusyListener()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), len), 0);
        EXPECT_EQ(::listen(listener, 0), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        EXPECT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&a), len), 0);
    }
    ~BusyListener()
    {
        ::close(filler);
        ::close(listener);
    }
};

QString HeaderLine(const QString &request, const QString &name)
{
    for (const QString &line : request.split("\r\n"))
        if (line.startsWith(name + ":", Qt::CaseInsensitive))
            return line;
    return QString();
}

} // namespace

TEST(ChartWindowDownload, HttpDateIsUtcWithEnglishNames)
{
    const QDateTime t(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    EXPECT_EQ(TFormCartaNav::HttpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
    // A local time is written as the same instant in UTC.
    EXPECT_EQ(TFormCartaNav::HttpDate(t.toTimeZone(QTimeZone(3600 * 5))), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(ChartWindowDownload, OnlySchemeAndHostAreLowerCased)
{
    const std::pair<const char *, const char *> cases[] = {
        {"HTTP://Example.COM:8080/Maps/Desk.BSV", "http://example.com:8080/Maps/Desk.BSV"},
        {"http://User:Pw@HOST.org/A?Q=B", "http://User:Pw@host.org/A?Q=B"},
        {"WWW.Host.NET/Dir/X.cht", "www.host.net/Dir/X.cht"},
        {"http://HOST", "http://host"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(TFormCartaNav::LowerSchemeAndHost(in), out) << in;
}

TEST(ChartWindowDownload, DesktopAndItsChartArriveInTheCacheThenComeFrom304)
{
    Download d;
    TFormCartaNav &w = d.w();
    // The scheme is lower-cased; the path keeps its case.
    d.enter(d.server.url("/Maps/Desk.bsv").replace("http://", "HTTP://"));
    ASSERT_TRUE(WaitFor([&] { return w.Carta->ChartObjectCount() == 3 && w.Carta->Routes.size() == 1; }))
        << w.LStatusBrowser->text().toStdString();
    ASSERT_TRUE(d.idle());
    QStringList req = d.server.requests();
    ASSERT_EQ(req.size(), 2);
    EXPECT_TRUE(req[0].startsWith("GET /Maps/Desk.bsv HTTP/1.0")) << req[0].toStdString();
    EXPECT_TRUE(req[1].startsWith("GET /Maps/view_island.cht HTTP/1.0")) << req[1].toStdString();
    EXPECT_EQ(HeaderLine(req[0], "If-modified-since"), "");
    EXPECT_EQ(d.cacheFiles(), QStringList({"Desk.bsv", "view_island.cht"}));
    EXPECT_EQ(ReadAll(d.cacheFile("Desk.bsv")), ChartBytes("view_desk.bsv"));
    EXPECT_EQ(w.Carta->Escala().LonSpan, 4);
    EXPECT_EQ(w.Carta->ChartFileName, d.cacheFile("view_island.cht").toStdString());
    d.expectIdleLamp();
    EXPECT_EQ(w.DownloadList, nullptr);

    // Again: both files are asked for with the cached copies' dates, the
    // server has nothing newer, and the cached desktop is applied once the
    // user has answered for the changed one.
    w.Carta->Routes.clear();
    w.Carta->RoutesChanged = true;
    d.prompts.expect(PromptKind::Question, Answer::No);
    QTest::mouseClick(w.BRefresca, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return w.Carta->Routes.size() == 1; })) << w.LStatusBrowser->text().toStdString();
    ASSERT_TRUE(d.idle());
    req = d.server.requests();
    ASSERT_EQ(req.size(), 4);
    const QString desk = HeaderLine(req[2], "If-modified-since");
    EXPECT_EQ(desk, "If-modified-since: " +
                        TFormCartaNav::HttpDate(QFileInfo(d.cacheFile("Desk.bsv")).lastModified().toUTC()));
    EXPECT_TRUE(QRegularExpression("^If-modified-since: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), \\d\\d "
                                   "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d GMT$")
                    .match(desk)
                    .hasMatch())
        << desk.toStdString();
    EXPECT_NE(HeaderLine(req[3], "If-modified-since"), "");
    EXPECT_EQ(w.LStatusBrowser->text(), "Ok");
    EXPECT_EQ(d.prompts.asked.back().text, "Desktop changed. Save?");
    EXPECT_EQ(d.cacheFiles(), QStringList({"Desk.bsv", "view_island.cht"}));

    // A newer copy on the server replaces the cached one.
    QByteArray newer = ChartBytes("view_desk.bsv");
    newer.replace("O;Route;Leg", "O;Route;Newer");
    d.server.serve("/Maps/Desk.bsv", newer, QDateTime::currentDateTimeUtc().addDays(1));
    d.enter(d.server.url("/Maps/Desk.bsv"));
    ASSERT_TRUE(WaitFor([&] { return !w.Carta->Routes.empty() && w.Carta->Routes.front()->Name == "Newer"; }));
    ASSERT_TRUE(d.idle());
    EXPECT_EQ(ReadAll(d.cacheFile("Desk.bsv")), newer);
    EXPECT_EQ(d.cacheFiles(), QStringList({"Desk.bsv", "view_island.cht"}));
    EXPECT_TRUE(d.prompts.unexpected.empty());
}

TEST(ChartWindowDownload, AChartOnItsOwnIsOpened)
{
    Download d;
    TFormCartaNav &w = d.w();
    d.server.serve("/c/Small.CHT", ChartBytes("view_island.cht"), Old);
    // The extension is compared without regard to case; the host is lower-cased.
    d.enter(QStringLiteral("http://127.0.0.1:%1/c/Small.CHT").arg(d.server.port()));
    ASSERT_TRUE(WaitFor([&] { return w.Carta->ChartObjectCount() == 3; })) << w.LStatusBrowser->text().toStdString();
    ASSERT_TRUE(d.idle());
    EXPECT_EQ(w.Carta->ChartFileName, d.cacheFile("Small.CHT").toStdString());
    EXPECT_EQ(d.cacheFiles(), QStringList({"Small.CHT"}));
    EXPECT_TRUE(w.Carta->Routes.empty());
}

TEST(ChartWindowDownload, MissingFileLeavesCacheAndChartAlone)
{
    Download d;
    TFormCartaNav &w = d.w();
    d.enter(d.server.url("/Maps/none.cht"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() == 1; }));
    ASSERT_TRUE(d.idle());
    EXPECT_TRUE(w.LStatusBrowser->text().startsWith("404")) << w.LStatusBrowser->text().toStdString();
    EXPECT_EQ(w.Carta->ChartObjects, nullptr);
    EXPECT_FALSE(d.cacheFiles().contains("none.cht"));
    d.expectIdleLamp();
}

// The whole file arrived, then the server reset the connection: nothing is
// missing, so the chart lands in the cache and opens.
TEST(ChartWindowDownload, ResetAfterTheWholeFileStillOpensIt)
{
    Download d;
    TFormCartaNav &w = d.w();
    d.server.resetAfterReply = true;
    d.enter(d.server.url("/Maps/view_island.cht"));
    ASSERT_TRUE(d.idle());
    EXPECT_EQ(w.LStatusBrowser->text(), "Ok");
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    EXPECT_EQ(d.cacheFiles(), QStringList{"view_island.cht"});
    EXPECT_EQ(ReadAll(d.cacheFile("view_island.cht")), ChartBytes("view_island.cht"));
}

// A connect the server leaves waiting counts down on the status line, and
// no beep sounds each second.
TEST(ChartWindowDownload, SlowConnectCountsDownOnTheStatusLine)
{
    BusyListener busy;
    Download d;
    TFormCartaNav &w = d.w();
    int beeps = 0;
    const std::function<void()> oldBeep = NetBeepFunction();
    NetBeepFunction() = [&] { ++beeps; };
    d.enter(QStringLiteral("http://127.0.0.1:%1/Maps/Desk.bsv").arg(busy.port));
    const bool counted =
        WaitFor([&] { return w.LStatusBrowser->text() == "Contactando host 127.0.0.1 (28 s)"; }, 5000);
    const int beepsWhileCounting = beeps;
    QTest::mouseClick(w.BStop, Qt::LeftButton);
    NetBeepFunction() = oldBeep;
    EXPECT_TRUE(counted) << w.LStatusBrowser->text().toStdString();
    EXPECT_EQ(beepsWhileCounting, 0);
    ASSERT_TRUE(d.idle());
    d.expectIdleLamp();
}

TEST(ChartWindowDownload, LampStaysAtTheBandsRightEdge)
{
    Download d;
    TFormCartaNav &w = d.w();
    for (int width : {700, 950}) {
        w.resize(width, 500);
        QTest::qWait(20);
        EXPECT_EQ(w.Farol->x(), w.MPanelLocation->width() - w.Farol->width() - 1) << width;
    }
}

TEST(ChartWindowDownload, EscAndStopEndASilentRequest)
{
    Download d;
    TFormCartaNav &w = d.w();
    d.server.hold = true;
    d.enter(d.server.url("/Maps/Desk.bsv"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() == 1; }));
    EXPECT_TRUE(w.Farol->Play());
    EXPECT_TRUE(w.GaugeBrowser->isVisible());
    EXPECT_TRUE(w.BStop->Enabled());
    QTest::keyClick(w.EdLocation, Qt::Key_Escape);
    ASSERT_TRUE(d.idle());
    d.expectIdleLamp();
    EXPECT_TRUE(d.cacheFiles().isEmpty());
    EXPECT_TRUE(w.Carta->Routes.empty());

    // A second Enter while a request runs stops it too.
    d.enter(d.server.url("/Maps/Desk.bsv"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() == 2; }));
    QTest::keyClick(w.EdLocation, Qt::Key_Return);
    ASSERT_TRUE(d.idle());
    d.expectIdleLamp();
    d.server.hold = false;
    EXPECT_TRUE(d.cacheFiles().isEmpty());
}

// "Stop" shows a bitmap of its own while nothing downloads, not the embossed
// image made from its coloured one; both location buttons carry a bitmap.
TEST(ChartWindowDownload, StopShowsItsDisabledBitmapWhileNothingDownloads)
{
    Download d;
    TFormCartaNav &w = d.w();
    EXPECT_FALSE(w.BRefresca->Bitmap().isNull());
    ASSERT_FALSE(w.BStop->Bitmap().isNull());
    const QImage disabled = w.BStop->DisabledBitmap();
    ASSERT_FALSE(disabled.isNull());
    const QRgb key = disabled.pixel(0, 0);
    EXPECT_TRUE(bsv::test::FindPicture(w.BStop->Render(), disabled, key));
    d.server.hold = true;
    d.enter(d.server.url("/Maps/Desk.bsv"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() == 1; }));
    ASSERT_TRUE(w.BStop->Enabled());
    EXPECT_FALSE(bsv::test::FindPicture(w.BStop->Render(), disabled, key));
    QTest::keyClick(w.EdLocation, Qt::Key_Escape);
    ASSERT_TRUE(d.idle());
    d.server.hold = false;
    EXPECT_TRUE(bsv::test::FindPicture(w.BStop->Render(), disabled, key));
}

TEST(ChartWindowDownload, LocationsNamingNeitherDesktopNorChartMakeNoRequest)
{
    Download d;
    TFormCartaNav &w = d.w();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(d.server.port());
    const QString cases[] = {base + "/readme.txt", base + "/maps/",       base + "/maps/.",
                             base + "/maps/..",    base + "/x.bsv.txt",  base + "/bsv.cht.d/file",
                             base,                 "ftp://127.0.0.1/a.bsv"};
    for (const QString &location : cases) {
        d.enter(location);
        QTest::qWait(50);
        EXPECT_EQ(d.server.requestCount(), 0) << location.toStdString();
        EXPECT_FALSE(w.HttpXferBsv->Running()) << location.toStdString();
        d.expectIdleLamp();
    }
    EXPECT_TRUE(d.cacheFiles().isEmpty());
}

// A chart line holding a control character (a NUL here) names no chart
// file: the system would be given the name up to the NUL, and "island"
// would be written in its place. It is not fetched.
TEST(ChartWindowDownload, ChartNamesWithControlCharactersAreNotFetched)
{
    Download d;
    TFormCartaNav &w = d.w();
    QByteArray desk = ChartBytes("view_desk.bsv");
    desk.replace("view_island.cht", QByteArray("island\0.cht", 11));
    d.server.serve("/Maps/Nul.bsv", desk, Old);
    d.server.serve("/Maps/island%00.cht", ChartBytes("view_island.cht"), Old);
    d.enter(d.server.url("/Maps/Nul.bsv"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() >= 1; }));
    ASSERT_TRUE(d.idle());
    QTest::qWait(100);
    EXPECT_EQ(d.server.requestCount(), 1);
    EXPECT_EQ(d.cacheFiles(), QStringList({"Nul.bsv"}));
    EXPECT_EQ(w.Carta->ChartObjects, nullptr);
}

// A desktop's chart line is fetched only when it names a chart: a server
// must not reach other files of the cache folder through it, such as the
// user's notes or another desktop.
TEST(ChartWindowDownload, ChartLinesNamingOtherFilesAreNotFetched)
{
    Download d;
    TFormCartaNav &w = d.w();
    const QByteArray mine = ChartBytes("view_desk.bsv");
    int n = 0;
    for (const char *name : {"victim.txt", "world.bsv", "notes"}) {
        SCOPED_TRACE(name);
        const QString evil = QStringLiteral("/Maps/Evil%1.bsv").arg(++n);
        WriteAll(d.cacheFile(name), mine);
        QByteArray desk = ChartBytes("view_desk.bsv");
        desk.replace("view_island.cht", name);
        d.server.serve(evil, desk, Old);
        d.server.serve(QStringLiteral("/Maps/") + name, "replaced by the server", Old);
        const int before = d.server.requestCount();
        d.enter(d.server.url(evil));
        ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() > before; }));
        ASSERT_TRUE(d.idle());
        QTest::qWait(100); // room for a second request, which must not come
        EXPECT_EQ(d.server.requestCount(), before + 1);
        EXPECT_EQ(ReadAll(d.cacheFile(name)), mine);
        EXPECT_EQ(w.LStatusBrowser->text(), QStringLiteral("Not a chart file: ") + name);
        EXPECT_EQ(w.Carta->ChartObjects, nullptr);
        EXPECT_TRUE(w.Carta->Routes.empty());
        EXPECT_EQ(w.DownloadList, nullptr);
        d.expectIdleLamp();
    }
    EXPECT_TRUE(d.prompts.unexpected.empty());
}

// Replies a chart must not come from: each ends as a failure the status line
// names, the cached chart stays as it was and nothing is opened. The body is
// never written past its announced length.
TEST(ChartWindowDownload, BrokenRepliesLeaveTheCachedChartAlone)
{
    Download d;
    TFormCartaNav &w = d.w();
    w.TCPCli1->TimeOutSecs = 1; // the slow header must not hold the test long
    const QByteArray chart = ChartBytes("view_island.cht");
    const QByteArray length = "Content-Length: " + QByteArray::number(chart.size()) + "\r\n\r\n";
    const QByteArray cached = "the cached chart";
    const auto reply = [](QByteArray bytes) { return [bytes](int fd) { FileServer::Send(fd, bytes); }; };
    const struct {
        const char *name;
        FileServer::Script script;
        const char *text;
        qint64 largest; // the most the body may grow to on disk
    } cases[] = {
        {"chunked", reply("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                          QByteArray::number(chart.size(), 16) + "\r\n" + chart + "\r\n0\r\n\r\n"),
         "Codificação de transferência não suportada", 0},
        {"chunked after identity", reply("HTTP/1.0 200 OK\r\nTransfer-Encoding: identity\r\n"
                                         "TRANSFER-ENCODING: Chunked\r\n\r\n" + chart),
         "Codificação de transferência não suportada", 0},
        {"endless past the length",
         [](int fd) {
             FileServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n");
             const QByteArray block(64 * 1024, 'e');
             for (int i = 0; i < 64 && FileServer::Send(fd, block); ++i) { // 4 MB at most
             }
         },
         "Arquivo maior que o anunciado", 10},
        {"created", reply("HTTP/1.0 201 Created\r\n" + length + chart), "201 Resposta não suportada", chart.size()},
        {"partial", reply("HTTP/1.0 206 Partial Content\r\n" + length + chart), "206 Resposta não suportada", chart.size()},
        {"four digits", reply("HTTP/1.0 2000 OK\r\n" + length + chart), "2000 Resposta não suportada", chart.size()},
        {"header a byte at a time",
         [length, chart](int fd) {
             if (!FileServer::Send(fd, "HTTP/1.0 200 OK\r\n"))
                 return;
             for (char c : QByteArray("X-Slow: 123456789012345678901234")) { // 8 s in all
                 QThread::msleep(250);
                 if (!FileServer::Send(fd, QByteArray(1, c)))
                     return;
             }
             FileServer::Send(fd, "\r\n" + length + chart);
         },
         "Tempo limite esgotado", 0},
    };
    // How large the download grows on disk while it runs.
    std::int64_t largest = 0;
    const TNotifyProgress shown = w.HttpXferBsv->OnProgressMsg;
    w.HttpXferBsv->OnProgressMsg = [&](QObject *s, int perc, std::int64_t bytes) {
        for (const QFileInfo &f : QDir(d.cache.path()).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName() != "view_island.cht")
                largest = std::max<std::int64_t>(largest, f.size());
        shown(s, perc, bytes);
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        WriteAll(d.cacheFile("view_island.cht"), cached);
        largest = 0;
        d.server.script("/Maps/view_island.cht", k.script);
        const int before = d.server.requestCount();
        d.enter(d.server.url("/Maps/view_island.cht"));
        ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() > before; }));
        ASSERT_TRUE(d.idle());
        EXPECT_EQ(w.LStatusBrowser->text(), QString::fromUtf8(k.text));
        EXPECT_EQ(ReadAll(d.cacheFile("view_island.cht")), cached);
        EXPECT_EQ(d.cacheFiles(), QStringList{"view_island.cht"});
        EXPECT_LE(largest, k.largest);
        EXPECT_EQ(w.Carta->ChartObjects, nullptr);
        d.expectIdleLamp();
    }
    EXPECT_TRUE(d.prompts.unexpected.empty());
}

// A 200 reply whose body the chart reader refuses is no chart or desktop:
// a marina's log-in page served for any address, a page with no type or
// length, a chart with a point off the globe; nor is a body with no object
// in it (empty, or comments and blank lines alone). The good cached copy stays
// byte for byte, nothing is opened and no box comes; the status line never
// says "Ok" for it but names what came.
TEST(ChartWindowDownload, BodiesTheReaderRefusesLeaveTheCachedCopyAlone)
{
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>Marina Wi-Fi</title></head>\n"
                            "<body><form action=\"/login\" method=\"post\"><input name=\"room\"></form>\n"
                            "</body></html>\n";
    const auto reply = [](QByteArray header, QByteArray body) {
        return [header, body](int fd) { FileServer::Send(fd, "HTTP/1.0 200 OK\r\n" + header + "\r\n" + body); };
    };
    const QByteArray pageLength = "Content-Length: " + QByteArray::number(page.size()) + "\r\n";
    QByteArray offGlobe = ChartBytes("view_island.cht");
    offGlobe.replace("P;   1.20000;   0.80000;", "P;  91.20000;   0.80000;");
    const QByteArray offGlobeLength = "Content-Length: " + QByteArray::number(offGlobe.size()) + "\r\n";
    const struct {
        const char *name;
        const char *location;
        std::vector<const char *> loginPaths; // answered with the log-in page
        FileServer::Script other;             // the location's reply when it is not the page
        const char *text;
        const char *cached;   // the good cached copy that must stay
        int requests;
        int oks;              // transfers that rightly ended "Ok" before (a desktop)
        QStringList cacheAfter;
    } cases[] = {
        {"log-in page for a chart", "/Maps/view_island.cht", {"/Maps/view_island.cht", "/Maps/Desk.bsv"}, {},
         "Arquivo recebido (text/html; charset=utf-8) não é uma carta", "view_island.cht", 1, 0,
         {"view_island.cht"}},
        {"log-in page for a desktop", "/Maps/Desk.bsv", {"/Maps/view_island.cht", "/Maps/Desk.bsv"}, {},
         "Arquivo recebido (text/html; charset=utf-8) não é um desktop", "Desk.bsv", 1, 0, {"Desk.bsv"}},
        {"a desktop whose chart is the log-in page", "/Maps/Desk.bsv", {"/Maps/view_island.cht"}, {},
         "Arquivo recebido (text/html; charset=utf-8) não é uma carta", "view_island.cht", 2, 1,
         {"Desk.bsv", "view_island.cht"}},
        {"a page without type or length", "/Maps/view_island.cht", {}, reply("", page),
         "Arquivo recebido não é uma carta", "view_island.cht", 1, 0, {"view_island.cht"}},
        {"a chart with a point off the globe", "/Maps/view_island.cht", {},
         reply("Content-Type: text/plain\r\n" + offGlobeLength, offGlobe),
         "Arquivo recebido (text/plain) não é uma carta", "view_island.cht", 1, 0, {"view_island.cht"}},
        {"an empty body for a chart", "/Maps/view_island.cht", {}, reply("Content-Length: 0\r\n", ""),
         "Arquivo recebido não é uma carta", "view_island.cht", 1, 0, {"view_island.cht"}},
        {"a desktop of comments and blank lines alone", "/Maps/Desk.bsv", {},
         reply("Content-Type: text/plain\r\n", "; nothing yet\r\n\r\n  \r\n"),
         "Arquivo recebido (text/plain) não é um desktop", "Desk.bsv", 1, 0, {"Desk.bsv"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        QStringList texts; // every status text of the transfer (outlives the window)
        Download d;
        TFormCartaNav &w = d.w();
        for (const char *path : k.loginPaths)
            d.server.script(path, reply("Content-Type: text/html; charset=utf-8\r\n" + pageLength, page));
        if (k.other)
            d.server.script(k.location, k.other);
        const QString cached = d.cacheFile(k.cached);
        const QByteArray good = ChartBytes(QString(k.cached).endsWith(".cht") ? "view_island.cht" : "view_desk.bsv");
        WriteAll(cached, good);
        const TNotifyMsg shown = w.HttpXferBsv->OnStatusMsg;
        w.HttpXferBsv->OnStatusMsg = [&texts, shown](QObject *s, const QString &text) {
            texts << text;
            shown(s, text);
        };
        d.enter(d.server.url(k.location));
        ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() >= k.requests; }));
        ASSERT_TRUE(d.idle());
        QTest::qWait(50); // room for a further request, which must not come
        EXPECT_EQ(d.server.requestCount(), k.requests);
        EXPECT_EQ(w.LStatusBrowser->text(), QString::fromUtf8(k.text));
        EXPECT_EQ(texts.count("Ok"), k.oks) << texts.join(" | ").toStdString();
        EXPECT_EQ(ReadAll(cached), good);
        EXPECT_EQ(d.cacheFiles(), k.cacheAfter);
        EXPECT_EQ(w.Carta->ChartObjects, nullptr);
        EXPECT_TRUE(w.Carta->Routes.empty());
        EXPECT_EQ(w.DownloadList, nullptr);
        EXPECT_TRUE(d.prompts.asked.empty()) << d.prompts.lastText().toStdString();
        d.expectIdleLamp();
    }
}

// The user's own "tmp.cht" and "tmp.bsv" in the cache are theirs: a
// download of that name that fails leaves them, and a download of another
// file does not pass through them.
TEST(ChartWindowDownload, UsersFilesNamedTmpAreNeverTheDownloadsTemporary)
{
    Download d;
    TFormCartaNav &w = d.w();
    QByteArray userChart = ChartBytes("view_island.cht");
    userChart.replace("Ilha Grande", "Ilha do Usuario");
    QByteArray userDesk = ChartBytes("view_desk.bsv");
    userDesk.replace("O;Route;Leg", "O;Route;Mine");
    WriteAll(d.cacheFile("tmp.cht"), userChart);
    WriteAll(d.cacheFile("tmp.bsv"), userDesk);
    d.server.script("/Cut/tmp.cht", [](int fd) {
        FileServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nO;Polygon;cut short\n");
    });
    const struct {
        const char *name;
        const char *location;
        const char *text;
        QStringList cacheAfter;
    } cases[] = {
        {"a chart named tmp.cht not found", "/Maps/tmp.cht", "404 Arquivo não encontrado", {"tmp.bsv", "tmp.cht"}},
        {"a desktop named tmp.bsv not found", "/Maps/tmp.bsv", "404 Arquivo não encontrado", {"tmp.bsv", "tmp.cht"}},
        {"a chart named tmp.cht cut short", "/Cut/tmp.cht", "Arquivo truncado", {"tmp.bsv", "tmp.cht"}},
        {"another chart", "/Maps/view_island.cht", "Ok", {"tmp.bsv", "tmp.cht", "view_island.cht"}},
        {"another desktop and its chart", "/Maps/Desk.bsv", "Ok",
         {"Desk.bsv", "tmp.bsv", "tmp.cht", "view_island.cht"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        d.enter(d.server.url(k.location));
        ASSERT_TRUE(d.idle());
        EXPECT_EQ(w.LStatusBrowser->text(), QString::fromUtf8(k.text));
        EXPECT_EQ(ReadAll(d.cacheFile("tmp.cht")), userChart);
        EXPECT_EQ(ReadAll(d.cacheFile("tmp.bsv")), userDesk);
        EXPECT_EQ(d.cacheFiles(), k.cacheAfter);
    }
    EXPECT_EQ(ReadAll(d.cacheFile("view_island.cht")), ChartBytes("view_island.cht"));
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    EXPECT_EQ(w.Carta->Routes.front()->Name, "Leg");
    EXPECT_TRUE(d.prompts.unexpected.empty());
}

namespace {

// Holds the connection open until the client closes its end (10 s at most).
void KeepOpenUntilTheClientCloses(int fd)
{
    char buf[256];
    for (int waited = 0; waited < 10000; waited += 50) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0)
            return;
    }
}

} // namespace

// A server that sends the whole body with its length and then keeps the
// connection open: the download ends "Ok" as the last byte arrives. The
// time-out is one second here, so a download that waited for the server
// would end with "Tempo limite esgotado" instead.
TEST(ChartWindowDownload, AWholeBodyEndsTheDownloadThoughTheServerKeepsTheConnection)
{
    Download d;
    TFormCartaNav &w = d.w();
    w.TCPCli1->TimeOutSecs = 1;
    const auto keptOpen = [](QByteArray body) {
        return [body](int fd) {
            FileServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                                     "\r\n\r\n" + body);
            KeepOpenUntilTheClientCloses(fd);
        };
    };
    d.server.script("/Maps/view_island.cht", keptOpen(ChartBytes("view_island.cht")));
    d.server.script("/Maps/Desk.bsv", keptOpen(ChartBytes("view_desk.bsv")));
    const struct {
        const char *name;
        const char *location;
        int requests;
        int routes;
        QStringList cacheAfter;
    } cases[] = {
        {"a chart", "/Maps/view_island.cht", 1, 0, {"view_island.cht"}},
        {"a desktop and its chart", "/Maps/Desk.bsv", 3, 1, {"Desk.bsv", "view_island.cht"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        d.enter(d.server.url(k.location));
        ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() >= k.requests; }));
        ASSERT_TRUE(d.idle());
        EXPECT_EQ(w.LStatusBrowser->text(), "Ok");
        EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
        EXPECT_EQ(int(w.Carta->Routes.size()), k.routes);
        EXPECT_EQ(d.cacheFiles(), k.cacheAfter);
        EXPECT_EQ(ReadAll(d.cacheFile("view_island.cht")), ChartBytes("view_island.cht"));
    }
    EXPECT_EQ(ReadAll(d.cacheFile("Desk.bsv")), ChartBytes("view_desk.bsv"));
    EXPECT_TRUE(d.prompts.unexpected.empty());
}

// A 304 carries no body: the cached copy is good whatever the connection
// does after the reply's header, and it is opened.
TEST(ChartWindowDownload, NotModifiedThenResetOpensTheCachedCopy)
{
    Download d;
    TFormCartaNav &w = d.w();
    WriteAll(d.cacheFile("view_island.cht"), ChartBytes("view_island.cht")); // newer than the server's copy
    d.server.resetAfterReply = true;
    d.enter(d.server.url("/Maps/view_island.cht"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() == 1; }));
    ASSERT_TRUE(d.idle());
    EXPECT_NE(HeaderLine(d.server.requests()[0], "If-modified-since"), "");
    EXPECT_EQ(w.LStatusBrowser->text(), "Ok");
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    EXPECT_EQ(w.Carta->ChartFileName, d.cacheFile("view_island.cht").toStdString());
    EXPECT_EQ(d.cacheFiles(), QStringList{"view_island.cht"});
}

// A pipe in the cache in place of the chart is no cached copy: it is not
// opened for its date (opening a pipe waits for a writer, and the window
// with it), the chart is fetched whole and takes the pipe's place.
TEST(ChartWindowDownload, APipeInTheCacheDoesNotHoldTheDownload)
{
    Download d;
    TFormCartaNav &w = d.w();
    const WatchedPipe pipe(d.cacheFile("view_island.cht"));
    ASSERT_TRUE(pipe.Made());
    d.enter(d.server.url("/Maps/view_island.cht"));
    ASSERT_TRUE(WaitFor([&] { return d.server.requestCount() == 1; }));
    ASSERT_TRUE(d.idle());
    EXPECT_FALSE(pipe.ReaderWaited());
    EXPECT_EQ(HeaderLine(d.server.requests()[0], "If-modified-since"), "");
    EXPECT_EQ(w.LStatusBrowser->text(), "Ok");
    EXPECT_EQ(ReadAll(d.cacheFile("view_island.cht")), ChartBytes("view_island.cht"));
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    EXPECT_EQ(w.Carta->ChartFileName, d.cacheFile("view_island.cht").toStdString());
}

TEST(ChartWindowDownload, DesktopWithoutAChartIsAppliedOverTheCurrentChart)
{
    Download d;
    TFormCartaNav &w = d.w();
    w.Carta->OpenChart(ChartData("view_island.cht"));
    d.server.serve("/plain.bsv", "O;Route;Alone\nA;Visible=TRUE\nP;   1.00000;   2.00000;\n", Old);
    d.enter(d.server.url("/plain.bsv"));
    ASSERT_TRUE(WaitFor([&] { return w.Carta->Routes.size() == 1; })) << w.LStatusBrowser->text().toStdString();
    ASSERT_TRUE(d.idle());
    EXPECT_EQ(w.Carta->Routes.front()->Name, "Alone");
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    EXPECT_EQ(d.server.requestCount(), 1);
}

TEST(ChartWindowDownload, CommandLineFileDownloadsOnTheFirstShowOnly)
{
    QTemporaryDir dir;
    FileServer server;
    server.serve("/Maps/Desk.bsv", ChartBytes("view_desk.bsv"), Old);
    server.serve("/Maps/view_island.cht", ChartBytes("view_island.cht"), Old);
    const QString list = dir.path() + "/start.txt";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((server.url("/Maps/Desk.bsv") + "\nignored second line\n").toUtf8());
    }
    Window win;
    TFormCartaNav &w = win.w();
    w.CommandLineArgs = {list};
    win.show();
    EXPECT_TRUE(w.MPanelLocation->isVisible());
    EXPECT_EQ(w.EdLocation->text(), server.url("/Maps/Desk.bsv"));
    ASSERT_TRUE(WaitFor([&] { return w.Carta->ChartObjectCount() == 3 && w.Carta->Routes.size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !w.HttpXferBsv->Running(); }));
    EXPECT_EQ(server.requestCount(), 2);

    // A later show (a hand-over from the celestial window) keeps the desktop.
    w.hide();
    w.show();
    QTest::qWait(100);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST(ChartWindowDownload, UnreadableCommandLineFileIsIgnored)
{
    Window win;
    win.w().CommandLineArgs = {win.cacheFile("no-such-list.txt")};
    win.show();
    EXPECT_FALSE(win.w().MPanelLocation->isVisible());
    EXPECT_FALSE(win.w().HttpXferBsv->Running());
    EXPECT_TRUE(win.prompts.asked.empty());
}
