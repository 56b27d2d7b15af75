// Opening links: one argument, never a shell, only http and https.
#include "chart/extbrow.h"
#include <QDesktopServices>
#include <QObject>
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

} // namespace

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
    EXPECT_EQ(QUrl(cmd[2]), QUrl(QString::fromStdString(longLink)));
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
