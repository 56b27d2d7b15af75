// Mark links handed to the browser: with any BROWSER command and any link
// text, only an http or https link with a host is opened, at most once
// through the command (else the desktop's opener); the link reaches the
// program as one argument (or inside the one that held "%s"), encoded so that
// it holds no blank, control, quote, backslash or non-ASCII character and
// names the host the mark's text named; what goes to the BROWSER command
// also holds none of the characters a shell treats specially.
#include "chart/extbrow.h"
#include "FuzzApp.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

using namespace bsv;

namespace {

// Stands in for the desktop's opener.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

Opener &TheOpener()
{
    static Opener *opener = [] {
        FuzzApp<QGuiApplication>("fuzz_extbrow");
        auto *o = new Opener;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), o, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), o, "open");
        return o;
    }();
    return *opener;
}

bool WebLink(const QUrl &u)
{
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// shellInert: the link went to the BROWSER command, which may be a shell.
void CheckLink(const QString &link, const QUrl &from, bool shellInert)
{
    static const QString shell = QStringLiteral("$`\"'\\;&|<>()*");
    for (QChar c : link)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == u'"' || c == u'\\' || c == u'`' ||
            (shellInert && shell.contains(c)))
            std::abort();
    const QUrl back(link, QUrl::StrictMode);
    if (!WebLink(back) || back.host() != from.host())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Opener &opener = TheOpener();
    opener.opened.clear();
    if (size == 0)
        return 0;
    const bool launcherWorks = data[0] & 1;
    const QByteArray in(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype nl = in.indexOf('\n');
    const QString command = QString::fromUtf8(nl < 0 ? QByteArray() : in.left(nl));
    const std::string link = (nl < 0 ? in : in.mid(nl + 1)).toStdString();

    struct Launch {
        QString program;
        QStringList args;
    };
    QList<Launch> launches;
    SetBrowserLauncher([&](const QString &program, const QStringList &args) {
        launches << Launch{program, args};
        return launcherWorks;
    });
    BrowserCommand = command.toStdString();
    OpenURLInBrowser(link, false);
    SetBrowserLauncher(nullptr);

    const QUrl asGiven(QString::fromStdString(link).trimmed(), QUrl::TolerantMode);
    if (!WebLink(asGiven)) {
        if (!launches.isEmpty() || !opener.opened.isEmpty())
            std::abort();
        return 0;
    }
    if (launches.size() > 1 || opener.opened.size() > 1 || launches.size() + opener.opened.size() == 0)
        std::abort();
    if (!opener.opened.isEmpty()) {
        if (!launches.isEmpty() && launcherWorks)
            std::abort(); // opened twice
        CheckLink(opener.opened.first().toString(QUrl::FullyEncoded), asGiven, false);
    }
    if (launches.isEmpty())
        return 0;
    // The program and its arguments come from the first of the ":"-separated commands.
    QStringList words = QProcess::splitCommand(command.split(u':', Qt::SkipEmptyParts).value(0));
    if (words.isEmpty() || launches.first().program != words.takeFirst())
        std::abort();
    const QStringList &args = launches.first().args;
    qsizetype held = 0;
    for (const QString &w : words)
        held += w.contains(QLatin1String("%s")) ? 1 : 0;
    if (held == 0) {
        if (args.size() != words.size() + 1 || args.mid(0, words.size()) != words)
            std::abort();
        CheckLink(args.last(), asGiven, true);
    } else {
        if (args.size() != words.size())
            std::abort();
        // An argument with one "%s" holds the link between its two parts.
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QStringList parts = words[i].split(QLatin1String("%s"));
            if (parts.size() != 2)
                continue;
            const QString &a = args[i];
            if (!a.startsWith(parts[0]) || !a.endsWith(parts[1]) || a.size() < parts[0].size() + parts[1].size())
                std::abort();
            CheckLink(a.mid(parts[0].size(), a.size() - parts[0].size() - parts[1].size()), asGiven, true);
        }
    }
    return 0;
}

#include "fuzz_extbrow.moc"
