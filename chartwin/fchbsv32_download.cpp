// The chart window's downloads: a desktop or a chart fetched over HTTP into
// the cache folder, conditional on the cached copy's date, then opened. A
// desktop that names a chart fetches that chart next from the same server
// folder and is applied once the chart has arrived.
#include "chartwin/fchbsv32.h"

#include "chartwin/DownloadNames.h"

#include "base/Errors.h"
#include "chart/ChtFile.h"
#include "chart/Dcarta.h"
#include "controls/PManager.h"
#include "net/SockCmp.h"
#include "net/httpxfer.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/Command.h"
#include "widgets/ExplBtn.h"
#include "widgets/FrameAnim.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <memory>

namespace bsv {

namespace {

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Scheme and host are case-blind; the path is not (servers on case-sensitive
// file systems would miss the file), so only the first two are lower-cased.
QString TFormCartaNav::LowerSchemeAndHost(const QString &location)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)?([^/?#]*)(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(location);
    if (!m.hasMatch())
        return location;
    QString authority = m.captured(2);
    const int at = int(authority.lastIndexOf(QLatin1Char('@')));
    authority = authority.left(at + 1) + authority.mid(at + 1).toLower();
    return m.captured(1).toLower() + authority + m.captured(3);
}

// The last segment of a URI's path (query and fragment left out).
QString LastPathSegment(const QString &uri)
{
    QString path = uri;
    const int cut = int(path.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
    if (cut >= 0)
        path = path.left(cut);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool UsableFileName(const QString &segment)
{
    // A NUL would end the name the system is given: another file would be written.
    for (QChar c : segment)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..");
}

QString DownloadKind(const QString &uri)
{
    const QString segment = LastPathSegment(uri);
    const QString ext = QFileInfo(segment).suffix().toLower();
    if (!UsableFileName(segment) || (ext != QLatin1String("bsv") && ext != QLatin1String("cht")))
        return QString();
    return ext;
}

QString ChartLineUri(const QString &baseDir, const QString &fileName)
{
    const QString uri = baseDir + fileName;
    return DownloadKind(uri) == QLatin1String("cht") ? uri : QString();
}

QString NotOfKindText(const QString &kind, const QString &fileName)
{
    return (kind == QLatin1String("cht") ? QStringLiteral("Not a chart file: ")
                                         : QStringLiteral("Not a desktop file: ")) +
           fileName;
}

namespace {

// Whether the chart reader takes the file for one of the kind ("cht" or
// "bsv") with something in it: what it refuses (no object line in a page of
// text, a malformed line, a position off the globe) is no chart or desktop
// to cache, and neither is a body with no object at all (empty, or comments
// alone), which would leave the cache with nothing in place of a copy.
bool ReadsAsKind(const QString &kind, const QString &fileName)
{
    try {
        if (kind == QLatin1String("cht"))
            return !ReadChartFile(fileName.toStdString()).empty();
        TObjList list;
        std::unique_ptr<TChtFileObject> chart;
        ReadDesktopFile(fileName.toStdString(), list, chart);
        return !list.empty() || chart;
    } catch (const std::exception &) {
        return false;
    }
}

// The status line's text for a body the reader refuses, in the transfer's
// language: what came, by the type the server gave it.
QString NotReceivedAsKindText(const QString &kind, const QString &contentType)
{
    const QString what = kind == QLatin1String("cht") ? QStringLiteral("uma carta") : QStringLiteral("um desktop");
    const QString type = contentType.trimmed();
    return type.isEmpty() ? QStringLiteral("Arquivo recebido não é %1").arg(what)
                          : QStringLiteral("Arquivo recebido (%1) não é %2").arg(type, what);
}

} // namespace

void TFormCartaNav::BuildLocationBand()
{
    MPanelLocation = new TMPanel(PanelManager1);
    MPanelLocation->SetTabCaption(QStringLiteral("location"));
    MPanelLocation->Floatable = true;
    auto *lay = new QHBoxLayout(MPanelLocation);
    lay->setContentsMargins(2, 1, 24, 1);
    lay->setSpacing(3);
    lay->addWidget(new QLabel(QStringLiteral("Location:"), MPanelLocation));
    EdLocation = new QLineEdit(QStringLiteral("http://"), MPanelLocation);
    EdLocation->installEventFilter(this);
    lay->addWidget(EdLocation, 1);
    BStop = new TExplorerButton(MPanelLocation);
    BStop->SetCaption(QStringLiteral("Stop"));
    BStop->setToolTip(QStringLiteral("Stop download"));
    BStop->SetEnabled(false);
    SetUpWindowButton(BStop, TButtonBitmap::Stop);
    BStop->SetDisabledBitmap(ButtonBitmap(TButtonBitmap::StopDisabled));
    lay->addWidget(BStop);
    BRefresca = new TExplorerButton(MPanelLocation);
    BRefresca->SetCaption(QStringLiteral("Refresh"));
    BRefresca->setToolTip(QStringLiteral("Refresh desktop"));
    SetUpWindowButton(BRefresca, TButtonBitmap::Refresh);
    lay->addWidget(BRefresca);
    Farol = new TAnimated(MPanelLocation);
    const QImage lamp = TAnimated::DownloadLampStrip();
    Farol->SetBitMap(lamp);
    Farol->SetFrameCount(4);
    Farol->SetTransparentColor(clOlive);                  // the strip's key colour
    Farol->setFixedSize(lamp.width() / 4, lamp.height()); // one frame
    Farol->SetInterval(300);
    Farol->SetFrame(2);
    Farol->SetPlay(false);
    MPanelLocation->setGeometry(12, 96, 580, 26);
    MPanelLocation->installEventFilter(this); // keeps the lamp at the band's right edge
    MPanelLocation->hide();

    TCPCli1 = new TTCPCli(this);
    TCPCli1->SetProtoName(QStringLiteral("tcp"));
    TCPCli1->SetServerPort(80);
    TCPCli1->SocksUser = QStringLiteral("TCP");
    // Kept bounded: without a time-out a silent server would hold the lamp forever.
    TCPCli1->TimeOutSecs = 30;
    TCPCli1->UsaDNSAssincrono = true;

    HttpXferBsv = new THttpXfer(this);
    HttpXferBsv->SetTCPCli(TCPCli1);
    HttpXferBsv->SetURI(QStringLiteral("/"));
    HttpXferBsv->BaseDir = QStringLiteral("/");
    HttpXferBsv->KeepAlive = false;
    HttpXferBsv->StreamType = THttpStreamType::stFile;
    HttpXferBsv->UsaProxySeguro = HttpXferBsv->UsaProxyHttp = HttpXferBsv->UsaProxySocks = false;
    // A slow look-up or connect counts down on the status line, after the
    // transfer's last text, instead of beeping every second.
    auto lastStatus = std::make_shared<QString>();
    HttpXferBsv->OnStatusMsg = [this, lastStatus](QObject *, const QString &msg) {
        *lastStatus = msg;
        LStatusBrowser->setText(msg);
    };
    TCPCli1->OnConnectTimeoutCount = [this, lastStatus](QObject *, int secsLeft) {
        LStatusBrowser->setText(QStringLiteral("%1 (%2 s)").arg(*lastStatus).arg(secsLeft));
    };
    HttpXferBsv->OnProgressMsg = [this](QObject *, int perc, std::int64_t) { GaugeBrowser->setValue(perc); };
    HttpXferBsv->OnAddHeaders = [this](QObject *, QStringList &headers) {
        runCommand(this, [&] { HttpXferAddHeaders(headers); });
    };

    connect(EdLocation, &QLineEdit::returnPressed, this, [this] { runCommand(this, [&] { StartDownload(); }); });
    connect(BStop, &TExplorerButton::clicked, this, [this] { runCommand(this, [&] { StopDownload(); }); });
    connect(BRefresca, &TExplorerButton::clicked, this, [this] { runCommand(this, [&] { StartDownload(); }); });
}

void TFormCartaNav::DownloadActive(bool On)
{
    Farol->SetPlay(On);
    if (!On)
        GaugeBrowser->setValue(0);
    GaugeBrowser->setVisible(On);
    BStop->SetEnabled(On);
}

void TFormCartaNav::StopDownload() { HttpXferBsv->StopTransfer(); }

QString TFormCartaNav::HttpDate(const QDateTime &Utc)
{
    return QLocale::c().toString(Utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + QStringLiteral(" GMT");
}

QString TFormCartaNav::CacheFileName() const
{
    const QString name = LastPathSegment(HttpXferBsv->URI());
    return UsableFileName(name) ? CacheDir + name : QString();
}

void TFormCartaNav::StartDownload()
{
    // A second start while a request runs stops it, as the Stop button does.
    if (HttpXferBsv->Running()) {
        HttpXferBsv->StopTransfer();
        return;
    }
    DownloadActive(true);
    const QString url = LowerSchemeAndHost(EdLocation->text().trimmed());
    QString host = HttpXferBsv->Host(), uri = HttpXferBsv->URI(), port = QString::number(HttpXferBsv->Porta()),
            base = HttpXferBsv->BaseDir, scheme;
    if (!ParseUrl(url, host, uri, port, base, &scheme)) {
        DownloadActive(false);
        LStatusBrowser->setText(QStringLiteral("Protocolo %1 não suportado").arg(scheme));
        return;
    }
    HttpXferBsv->SetURL(url);
    const QString ext = DownloadKind(HttpXferBsv->URI());
    if (ext.isEmpty()) {
        // Neither a desktop nor a chart: nothing is requested.
        DownloadActive(false);
        return;
    }
    if (ext == QLatin1String("bsv")) {
        FetchIntoCache(ext, &TFormCartaNav::HttpXferBsvComplete);
    } else {
        DownloadList.reset();
        DownloadChart.reset();
        FetchIntoCache(ext, &TFormCartaNav::HttpXferChartComplete);
    }
}

void TFormCartaNav::FetchIntoCache(const QString &Kind, void (TFormCartaNav::*Done)(int))
{
    // The body replaces the cached copy itself, through the transfer's own
    // temporary, and only once the chart reader takes it for a file of its
    // kind: a log-in page served for any address leaves the cache alone.
    const QString target = CacheFileName();
    if (target.isEmpty() || DownloadKind(HttpXferBsv->URI()) != Kind) {
        // Callers fetch only a name of the kind; nothing else is written.
        DownloadList.reset();
        DownloadChart.reset();
        DownloadActive(false);
        LStatusBrowser->setText(NotOfKindText(Kind, LastPathSegment(HttpXferBsv->URI())));
        return;
    }
    HttpXferBsv->LocalFileName = target;
    HttpXferBsv->OnCheckFile = [this, Kind](QObject *, const QString &file, QString &refusal) {
        if (!ReadsAsKind(Kind, file))
            refusal = NotReceivedAsKindText(Kind, HttpXferBsv->ContentType());
    };
    HttpXferBsv->OnComplete = [this, Done](QObject *, int status) {
        runCommand(this, [&] { (this->*Done)(status); });
    };
    HttpXferBsv->StartGet();
}

void TFormCartaNav::HttpXferAddHeaders(QStringList &Headers)
{
    const QString cached = CacheFileName();
    if (cached.isEmpty())
        return;
    // Only a readable regular file is a cached copy. Anything else is not
    // opened (a pipe would hold the window until something wrote to it):
    // the file is fetched whole and takes its place.
    const QFileInfo info(cached);
    if (!info.isFile() || !info.isReadable())
        return;
    Headers << QStringLiteral("If-modified-since: ") + HttpDate(info.lastModified().toUTC());
}

bool TFormCartaNav::ArrivedInCache(int aStatus)
{
    // Any other status left the cache as it was, and its text is on the
    // status line.
    if (aStatus == 304)
        LStatusBrowser->setText(QStringLiteral("Ok")); // the cached copy is used
    return aStatus == 200 || aStatus == 304;
}

void TFormCartaNav::HttpXferBsvComplete(int aStatus)
{
    DownloadActive(false);
    if (!ArrivedInCache(aStatus))
        return;
    const QString target = CacheFileName();
    DownloadList = std::make_unique<TObjList>();
    DownloadChart.reset();
    WaitCursor wait;
    try {
        Carta->ReadDesktopFile(target.toStdString(), *DownloadList, DownloadChart);
    } catch (...) {
        DownloadList.reset();
        DownloadChart.reset();
        throw;
    }
    if (DownloadChart) {
        const QString name = QString::fromStdString(DownloadChart->FileName);
        const QString uri = ChartLineUri(HttpXferBsv->BaseDir, name);
        if (uri.isEmpty()) { // the desktop is not applied without its chart
            DownloadList.reset();
            DownloadChart.reset();
            LStatusBrowser->setText(NotOfKindText(QStringLiteral("cht"), name));
            return;
        }
        HttpXferBsv->SetURI(uri);
        DownloadActive(true);
        FetchIntoCache(QStringLiteral("cht"), &TFormCartaNav::HttpXferChartComplete);
        return;
    }
    // A desktop without a chart is applied over the chart on show.
    std::unique_ptr<TObjList> list = std::move(DownloadList);
    CheckDesktopChanged();
    Carta->SetDesktop(*list, nullptr);
}

void TFormCartaNav::HttpXferChartComplete(int aStatus)
{
    DownloadActive(false);
    if (!ArrivedInCache(aStatus)) {
        DownloadList.reset();
        DownloadChart.reset();
        return;
    }
    const QString target = CacheFileName();
    CheckDesktopChanged();
    WaitCursor wait;
    if (DownloadList) {
        std::unique_ptr<TObjList> list = std::move(DownloadList);
        Carta->SetDesktop(*list, std::move(DownloadChart));
    } else {
        Carta->OpenChart(target.toStdString());
    }
}

} // namespace bsv
