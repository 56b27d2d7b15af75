#include "chart/extbrow.h"
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <cstdlib>

namespace bsv {

namespace {

std::string EnvBrowser()
{
    const char *v = std::getenv("BROWSER");
    return v ? std::string(v) : std::string();
}

BrowserLauncher &Launcher()
{
    static BrowserLauncher launcher;
    return launcher;
}

bool Launch(const QString &program, const QStringList &args)
{
    if (Launcher())
        return Launcher()(program, args);
    return QProcess::startDetached(program, args);
}

// Only absolute http and https links with a host are opened.
bool IsWebLink(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// BROWSER may be a shell wrapper ("sh -c 'firefox %s'"), which would read
// the link as shell code: every character a shell treats specially travels
// percent-encoded, which any browser reads back as the same address.
QString ShellInertLink(const QString &link)
{
    static const QString special = QStringLiteral("$`\"'\\;&|<>()* ");
    QString out;
    for (const QChar c : link) {
        if (special.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

// The browser command: BROWSER may list several commands separated by ":";
// the first is used. "%s" in an argument stands for the link, otherwise the
// link is appended as the last argument.
bool RunBrowserCommand(const QString &command, const QString &url)
{
    const QString link = ShellInertLink(url);
    const QString first = command.split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    QStringList args = QProcess::splitCommand(first);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    bool placed = false;
    for (QString &a : args)
        if (a.contains(QLatin1String("%s"))) {
            a.replace(QLatin1String("%s"), link);
            placed = true;
        }
    if (!placed)
        args << link;
    return Launch(program, args);
}

} // namespace

std::string BrowserCommand = EnvBrowser();

void ReadBrowserCommand() { BrowserCommand = EnvBrowser(); }

void SetBrowserLauncher(BrowserLauncher L) { Launcher() = std::move(L); }

void OpenURLInBrowser(const std::string &URL, bool)
{
    const QUrl url(QString::fromStdString(URL).trimmed(), QUrl::TolerantMode);
    if (!IsWebLink(url))
        return;
    const QString link = url.toString(QUrl::FullyEncoded);
    if (!BrowserCommand.empty() && RunBrowserCommand(QString::fromStdString(BrowserCommand), link))
        return;
    QDesktopServices::openUrl(url);
}

} // namespace bsv
