// Address handling of the HTTP transfer: parsing, building, dot segments.
#include "net/SockCmp.h"
#include "net/httpxfer.h"
#include "widgets/Prompter.h"

#include <gtest/gtest.h>

using namespace bsv;

// A full address sets host, port, path and directory, drops the "#x" fragment, and takes the local
// file name from the last path segment.
TEST(Url, ParsesHostPortDirectoryAndDropsTheFragment)
{
    THttpXfer x;
    x.SetURL("http://example.org:8080/dir/file.cht#x");
    EXPECT_EQ(x.Host(), "example.org");
    EXPECT_EQ(x.Porta(), 8080);
    EXPECT_EQ(x.URI(), "/dir/file.cht");
    EXPECT_EQ(x.BaseDir, "/dir/");
    EXPECT_EQ(x.URL(), "http://example.org:8080/dir/file.cht");
    EXPECT_EQ(x.LocalFileName, "file.cht");

    // A relative address keeps host and port and lands in the directory.
    x.SetURL("other.cht");
    EXPECT_EQ(x.Host(), "example.org");
    EXPECT_EQ(x.Porta(), 8080);
    EXPECT_EQ(x.URI(), "/dir/other.cht");
    // The path is resolved and collapsed to "/up.bsv", while BaseDir keeps the raw "/dir/../".
    x.SetURL("../up.bsv");
    EXPECT_EQ(x.URI(), "/up.bsv");
    EXPECT_EQ(x.BaseDir, "/dir/../");
}

// Each row gives an input address and the expected host, path, directory and port.
TEST(Url, TableOfAddresses)
{
    const struct {
        const char *url, *host, *uri, *baseDir;
        int port;
    } cases[] = {
        {"http://h", "h", "/", "/", 80},
        {"HTTP://H/A.bsv", "H", "/A.bsv", "/", 80},
        {"http://h:abc/x", "h", "/x", "/", 80},
        {"http://h/a/b/../c", "h", "/a/c", "/a/b/../", 80},
        // A "/" inside the fragment must not shape the directory.
        {"http://h/a/b.cht#part/x", "h", "/a/b.cht", "/a/", 80},
        // "//" inside a path is no host.
        {"http://h/dir/sub//x.cht", "h", "/dir/sub//x.cht", "/dir/sub//", 80},
    };
    // A fresh transfer per row keeps host and directory from leaking between cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        THttpXfer x;
        x.SetURL(c.url);
        EXPECT_EQ(x.Host(), c.host);
        EXPECT_EQ(x.URI(), c.uri);
        EXPECT_EQ(x.BaseDir, c.baseDir);
        EXPECT_EQ(x.Porta(), c.port);
    }
}

// After a directory address, "sub//x.cht" is joined to "/dir/" unchanged instead of being read as
// a host.
TEST(Url, RelativeDoubleSlashIsAPathNotAHost)
{
    THttpXfer x;
    x.SetURL("http://h/dir/");
    x.SetURL("sub//x.cht");
    EXPECT_EQ(x.Host(), "h");
    EXPECT_EQ(x.URI(), "/dir/sub//x.cht");
}

// An 80-character directory survives intact into BaseDir and into relative resolution.
TEST(Url, LongDirectoryIsKeptWhole)
{
    const QString dir = "/" + QString(80, 'd') + "/";
    THttpXfer x;
    x.SetURL("http://h" + dir + "desk.bsv");
    EXPECT_EQ(x.BaseDir, dir);
    x.SetURL("chart.cht");
    EXPECT_EQ(x.URI(), dir + "chart.cht");
}

// The cookie survives a new path on the same host and is emptied when the host becomes "b".
TEST(Url, HostChangeClearsTheCookie)
{
    THttpXfer x;
    x.SetURL("http://a/x");
    x.Cookie = "id=1";
    x.SetURL("http://a/y");
    EXPECT_EQ(x.Cookie, "id=1");
    x.SetURL("http://b/y");
    EXPECT_EQ(x.Cookie, "");
}

// A ".." removes the segment before it only when a segment follows it: "/a/../../c" loses "a" but
// keeps the second "..", and a trailing "/a/.." is left as is.
TEST(Url, DotSegments)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/a/b/../c", "/a/c"}, {"/../c", "/../c"}, {"/a/../../c", "/../c"},
        {"/a/b/c/../../d", "/a/d"}, {"/a/..", "/a/.."}, {"/plain", "/plain"}};
    for (auto [in, out] : cases)
        EXPECT_EQ(CollapseDotSegments(in), out) << in;
}

// Port 80 is omitted, another port is appended after a colon, and 443 switches the scheme to https
// with no port shown.
TEST(Url, BuildUrl)
{
    EXPECT_EQ(BuildUrl("h", "/x", 80), "http://h/x");
    EXPECT_EQ(BuildUrl("h", "/x", 8080), "http://h:8080/x");
    EXPECT_EQ(BuildUrl("h", "/x", 443), "https://h/x");
}

// A 40-character name comes back as 30 characters, a path without a slash is its own name, and a
// trailing slash gives an empty name.
TEST(Url, UriFileName)
{
    THttpXfer x;
    x.SetURI("/dir/" + QString(40, 'f'));
    EXPECT_EQ(x.UriFileName(), QString(30, 'f'));
    x.SetURI("noslash.cht");
    EXPECT_EQ(x.UriFileName(), "noslash.cht");
    x.SetURI("/dir/");
    EXPECT_EQ(x.UriFileName(), "");
}

// Addresses this client cannot fetch change nothing, and the request that
// follows is not the previous address: it completes at once with status 0.
TEST(Url, RefusedAddressesFetchNothing)
{
    ScriptedPrompter p;
    PrompterGuard guard(p);
    const std::pair<const char *, const char *> cases[] = {
        {"mailto:someone@example.org", "Protocolo mailto não suportado"},
        {"ftp://example.org/file.cht", "Protocolo ftp não suportado"},
        {"https://example.org/file.cht", "Protocolo https não suportado"},
    };
    for (auto [url, text] : cases) {
        SCOPED_TRACE(url);
        TTCPCli cli;
        THttpXfer x;
        x.SetTCPCli(&cli);
        // A loopback address on port 1 sets the state that each refused address must leave
        // untouched.
        x.SetURL("http://127.0.0.1:1/dir/old.cht");
        x.Cookie = "c";
        x.SetURL(url);
        EXPECT_EQ(x.Host(), "127.0.0.1");
        EXPECT_EQ(x.Porta(), 1);
        EXPECT_EQ(x.URI(), "/dir/old.cht");
        EXPECT_EQ(x.BaseDir, "/dir/");
        EXPECT_EQ(x.Cookie, "c");

        QStringList msgs;
        std::vector<int> completed;
        x.OnStatusMsg = [&](QObject *, const QString &m) { msgs << m; };
        x.OnComplete = [&](QObject *, int s) { completed.push_back(s); };
        // The request must finish without the TCP client being used, so the checks after it run
        // immediately.
        x.StartGet();
        EXPECT_EQ(completed, std::vector<int>{0});
        // value() returns an empty string when no message arrived, so the check fails instead of
        // indexing out of range.
        EXPECT_EQ(msgs.value(msgs.size() - 1), QString::fromUtf8(text));
        EXPECT_FALSE(x.Running());
        EXPECT_EQ(cli.TcpState(), TTcpCmpState::IDLE); // nothing was contacted
    }
}
