// The download address chain: a typed location, the first line of the
// command-line file and a downloaded desktop's chart line go through the
// lower-casing of scheme and host, the address parser, the choice of desktop
// or chart by the last path segment and the cache file's name. Scheme and
// host alone change case; whatever is fetched is named after a plain file
// name that stays in the cache folder and ends in the extension that chose
// it. A chart line is fetched only when it names a chart.
#include "base/Errors.h"
#include "chart/ChtFile.h"
#include "chartwin/DownloadNames.h"
#include "chartwin/fchbsv32.h"
#include "net/httpxfer.h"
#include "FuzzFolder.h"
#include "FuzzApp.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

using namespace bsv;

namespace {

const QString kCache = QStringLiteral("/cache/charts/");

bool IsAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 127)
            return false;
    return true;
}

// Where the authority of an address ends: after "scheme://" (if any), at the
// first "/", "?" or "#".
qsizetype AuthorityEnd(const QString &s)
{
    qsizetype from = 0;
    const qsizetype sep = s.indexOf(QLatin1String("://"));
    if (sep > 0 && s.at(0).isLetter()) {
        bool scheme = true;
        for (qsizetype i = 0; i < sep; ++i) {
            const QChar c = s.at(i);
            scheme = scheme && (c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-') && c.unicode() < 128;
        }
        if (scheme)
            from = sep + 3;
    }
    for (qsizetype i = from; i < s.size(); ++i)
        if (s.at(i) == u'/' || s.at(i) == u'?' || s.at(i) == u'#')
            return i;
    return s.size();
}

// A name that is one file inside the cache folder, as the system sees it.
void CheckCacheName(const QString &uri, const QString &kind)
{
    const QString name = LastPathSegment(uri);
    if (!UsableFileName(name))
        return;
    const QString path = kCache + name;
    const QByteArray native = QFile::encodeName(path);
    if (name.contains(u'/') || name.contains(u'?') || name.contains(u'#') || native.contains('\0') ||
        QFileInfo(path).fileName() != name || QFileInfo(path).path() + u'/' != kCache)
        std::abort();
    if (!kind.isEmpty() && !name.endsWith(u'.' + kind, Qt::CaseInsensitive))
        std::abort();
}

// Letters, digits, "_", "-" and "." only, ending in ".cht" (any case).
bool PlainChartName(const QString &name)
{
    for (QChar c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.')))
            return false;
    return name.size() > 4 && name.right(4).toLower() == QLatin1String(".cht");
}

// One location as StartDownload takes it.
void CheckLocation(const QString &typed)
{
    const QString location = typed.trimmed();
    const QString url = TFormCartaNav::LowerSchemeAndHost(location);
    if (TFormCartaNav::LowerSchemeAndHost(url) != url)
        std::abort();
    if (IsAscii(location)) {
        const qsizetype end = AuthorityEnd(location);
        // The user name before an "@" keeps its case; the host does not.
        const QString host = url.left(end).mid(url.left(end).lastIndexOf(u'@') + 1);
        if (url.size() != location.size() || url.mid(end) != location.mid(end) ||
            url.left(end).toLower() != location.left(end).toLower() || host != host.toLower())
            std::abort();
    }
    THttpXfer x;
    x.SetURL(url);
    if (!x.URI().startsWith(u'/') || x.URI().contains(u'#'))
        std::abort();
    const QString kind = DownloadKind(x.URI());
    if (!kind.isEmpty() && kind != QLatin1String("bsv") && kind != QLatin1String("cht"))
        std::abort();
    CheckCacheName(x.URI(), kind);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzApp<QApplication>("fuzz_download");
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nl = in.indexOf('\n');
    const QByteArray typed = nl < 0 ? in : in.left(nl);
    const QByteArray rest = nl < 0 ? QByteArray() : in.mid(nl + 1);

    CheckLocation(QString::fromUtf8(typed));

    // The command-line file: its first line, read as the chart window reads it.
    const QString file = QString::fromStdString(FuzzFolder("fuzz_download")) + QStringLiteral("/location.txt");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(rest);
    }
    QFile f(file);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        CheckLocation(QString::fromUtf8(f.readLine()).trimmed());

    // A desktop fetched from /maps/ names its chart in its first line.
    const std::string desktop = "O;Chart;" + rest.toStdString() + ";  38.50000;   9.25000;   1.66500\n";
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    try {
        ReadObjects(desktop, list, chart, FormatSettings::Desktop(), true);
    } catch (const Error &) {
        return 0;
    }
    if (chart) {
        THttpXfer x;
        x.SetURL(QStringLiteral("http://example.test/maps/area.bsv"));
        const QString name = QString::fromStdString(chart->FileName);
        const QString uri = ChartLineUri(x.BaseDir, name);
        if (uri.isEmpty()) {
            // A plain chart name is always fetched.
            if (PlainChartName(name))
                std::abort();
            return 0;
        }
        // Fetched, it is a chart, and only a chart of the cache is replaced.
        x.SetURI(uri);
        if (x.URI() != uri || !UsableFileName(LastPathSegment(uri)))
            std::abort();
        CheckCacheName(x.URI(), QStringLiteral("cht"));
    }
    return 0;
}
