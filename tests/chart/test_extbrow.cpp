// Opening links: one argument, never a shell, only http and https.
#include "QtTyping.h"
#include "chart/extbrow.h"
#include "view_fixture.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &u) { urls << u; }
};

struct Browser {
    UrlCatcher desktop;
    std::vector<QStringList> launched;
    bool starts = true;
    std::string oldCommand = BrowserCommand;
    Browser()
    {
        QDesktopServices::setUrlHandler("http", &desktop, "open");
        QDesktopServices::setUrlHandler("https", &desktop, "open");
        SetBrowserLauncher([this](const QString &p, const QStringList &a) {
            launched.push_back(QStringList{p} + a);
            return starts;
        });
    }
    ~Browser()
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        SetBrowserLauncher(nullptr);
        BrowserCommand = oldCommand;
    }
};

// BROWSER set to a shell wrapper around script, run by the real launcher in
// a folder of its own. The script sees the link as $0 when it has no "%s";
// "finished" appears when the shell is done.
struct ShellBrowser {
    QTemporaryDir dir;
    std::string oldCommand = BrowserCommand;
    explicit ShellBrowser(const QString &script)
    {
        BrowserCommand = QStringLiteral("sh -c \"cd '%1'; %2; echo done > finished\"")
                             .arg(dir.path(), script)
                             .toStdString();
    }
    ~ShellBrowser() { BrowserCommand = oldCommand; }
    bool finished()
    {
        return QTest::qWaitFor([&] { return QFile::exists(dir.filePath("finished")); }, 10000);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // What the shell was given, decoded.
    QString opened() const
    {
        QFile f(dir.filePath("opened"));
        return f.open(QIODevice::ReadOnly) ? QUrl::fromPercentEncoding(f.readAll().trimmed()) : QString();
    }
};

} // namespace

// A link mark of a desktop, followed with the point-name tool through a shell
// wrapper in BROWSER, reaches the shell as text, never as a command.
TEST(OpenURLInBrowser, LinkMarkThroughAShellWrapperRunsNothing)
{
    test::ShownView v;
    v.OpenDesk();
    v.view.SetFerramenta(fcPointName);
    auto *mark = dynamic_cast<TChtURLObject *>(v.view.Objects.at(0).get());
    ASSERT_NE(mark, nullptr);
    mark->URL = "http://example.com/$(touch$IFS\"marker\")";
    ShellBrowser b("echo %s > opened");
    QTest::mousePress(&v.view, Qt::LeftButton, {}, QPoint(192, 121)); // the mark
    ASSERT_TRUE(b.finished());
    EXPECT_EQ(b.files(), (QStringList{"finished", "opened"}));
    EXPECT_EQ(b.opened(), QString::fromStdString(mark->URL));
}

// Whatever the wrapper does with the link, nothing a shell reads as code
// survives: neither in the "%s" place nor as an appended argument that the
// wrapper evaluates.
TEST(OpenURLInBrowser, ShellWrappersGetNoCode)
{
    const char *scripts[] = {"echo %s > opened", "eval echo $0 > opened"};
    const char *links[] = {
        "http://example.com/$(touch$IFS\"m1\")",
        "http://example.com/a;touch$IFS'm2'",
        "http://example.com/?a=1&&touch$IFS'm3'",
        "http://example.com/'$(touch$IFS'm4')'",
        "http://example.com/a*b(c)<d>|e\\f`touch$IFS'm5'`",
    };
    for (const char *script : scripts)
        for (const char *link : links) {
            SCOPED_TRACE(std::string(script) + " " + link);
            ShellBrowser b(script);
            OpenURLInBrowser(link, true);
            ASSERT_TRUE(b.finished());
            EXPECT_EQ(b.files(), (QStringList{"finished", "opened"}));
            EXPECT_EQ(b.opened(), QString::fromLatin1(link));
        }
}

TEST(OpenURLInBrowser, WithoutBrowserCommandTheDesktopOpens)
{
    Browser b;
    BrowserCommand.clear();
    OpenURLInBrowser("http://example.com/a b", true);
    ASSERT_EQ(b.desktop.urls.size(), 1);
    EXPECT_EQ(b.desktop.urls[0].host(), "example.com");
    EXPECT_TRUE(b.launched.empty());
}

TEST(OpenURLInBrowser, TheLinkIsOneArgumentNeverCut)
{
    Browser b;
    BrowserCommand = "/usr/bin/Browser --new-window";
    const std::string longLink = "https://example.com/" + std::string(300, 'x') + "?q=1;rm -rf /&a='b'\"c\"";
    OpenURLInBrowser(longLink, true);
    ASSERT_EQ(b.launched.size(), 1u);
    const QStringList &cmd = b.launched[0];
    ASSERT_EQ(cmd.size(), 3);
    EXPECT_EQ(cmd[0], "/usr/bin/Browser"); // the command keeps its case
    EXPECT_EQ(cmd[1], "--new-window");
    EXPECT_EQ(QUrl::fromPercentEncoding(cmd[2].toLatin1()), QString::fromStdString(longLink));
    EXPECT_GT(cmd[2].size(), 320);
    EXPECT_TRUE(b.desktop.urls.isEmpty());

    // "%s" marks where the link goes; the first of several commands is used.
    b.launched.clear();
    BrowserCommand = "viewer --open=%s:other";
    OpenURLInBrowser("HTTP://Example.com/", false);
    ASSERT_EQ(b.launched.size(), 1u);
    EXPECT_EQ(b.launched[0], (QStringList{"viewer", "--open=http://example.com/"}));

    // A browser that does not start leaves it to the desktop.
    b.starts = false;
    OpenURLInBrowser("http://example.com/z", false);
    EXPECT_EQ(b.desktop.urls.size(), 1);
}

TEST(OpenURLInBrowser, OnlyWebLinksOpen)
{
    Browser b;
    BrowserCommand = "viewer";
    for (const char *link : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "example.com",
                             "-e xterm", "", "http://", "mailto:a@b.c"}) {
        SCOPED_TRACE(link);
        OpenURLInBrowser(link, true);
    }
    EXPECT_TRUE(b.launched.empty());
    BrowserCommand.clear();
    OpenURLInBrowser("file:///etc/passwd", true);
    EXPECT_TRUE(b.desktop.urls.isEmpty());
}

#include "test_extbrow.moc"
