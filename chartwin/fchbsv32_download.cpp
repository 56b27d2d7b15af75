// The chart window's downloads: a desktop or a chart fetched over HTTP into
// the cache folder, conditional on the cached copy's date, then opened. A
// desktop that names a chart fetches that chart next from the same server
// folder and is applied once the chart has arrived.
#include "chartwin/fchbsv32.h"

#include "chartwin/DownloadNames.h"

#include "base/Errors.h"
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
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <cstdio>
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
        HttpXferBsv->LocalFileName = CacheDir + QStringLiteral("tmp.bsv");
        HttpXferBsv->OnComplete = [this](QObject *, int status) {
            runCommand(this, [&] { HttpXferBsvComplete(status); });
        };
    } else {
        DownloadList.reset();
        DownloadChart.reset();
        HttpXferBsv->LocalFileName = CacheDir + QStringLiteral("tmp.cht");
        HttpXferBsv->OnComplete = [this](QObject *, int status) {
            runCommand(this, [&] { HttpXferChartComplete(status); });
        };
    }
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

bool TFormCartaNav::MoveIntoCache(int aStatus, const QString &Kind, QString &Target)
{
    // A download lands only on a cached file of its own kind.
    Target = CacheFileName();
    if (Target.isEmpty() || DownloadKind(HttpXferBsv->URI()) != Kind) {
        DropTemporaryFile();
        LStatusBrowser->setText(NotOfKindText(Kind, LastPathSegment(HttpXferBsv->URI())));
        return false;
    }
    if (aStatus == 304) {
        LStatusBrowser->setText(QStringLiteral("Ok"));
        return true;
    }
    // One rename replaces the cached copy: if it fails, the old copy stays.
    const QByteArray from = QFile::encodeName(HttpXferBsv->LocalFileName);
    const QByteArray to = QFile::encodeName(Target);
    if (std::rename(from.constData(), to.constData()) != 0)
        throw InOutError("Cannot write " + Target.toStdString() + " into the cache");
    return true;
}

void TFormCartaNav::DropTemporaryFile()
{
    if (!HttpXferBsv->LocalFileName.isEmpty())
        QFile::remove(HttpXferBsv->LocalFileName);
}

void TFormCartaNav::HttpXferBsvComplete(int aStatus)
{
    DownloadActive(false);
    if (aStatus != 200 && aStatus != 304) {
        DropTemporaryFile(); // the transfer's text is already on the status line
        return;
    }
    QString target;
    if (!MoveIntoCache(aStatus, QStringLiteral("bsv"), target))
        return;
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
        HttpXferBsv->OnComplete = [this](QObject *, int status) {
            runCommand(this, [&] { HttpXferChartComplete(status); });
        };
        HttpXferBsv->SetURI(uri);
        HttpXferBsv->LocalFileName = CacheDir + QStringLiteral("tmp.cht");
        DownloadActive(true);
        HttpXferBsv->StartGet();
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
    if (aStatus != 200 && aStatus != 304) {
        DropTemporaryFile();
        return;
    }
    QString target;
    if (!MoveIntoCache(aStatus, QStringLiteral("cht"), target)) {
        DownloadList.reset();
        DownloadChart.reset();
        return;
    }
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
