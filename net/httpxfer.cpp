/*
 * Fetches one HTTP/1.0 resource at a time over a TTCPCli that SetTCPCli supplies, directly or
 * through an HTTP or SOCKS proxy, into a file, memory or line stream. StartGet and StartPost reset
 * the per-transfer state, open the stream, then connect or reuse a kept-alive connection; the
 * client's ready-to-send callback then triggers SendRequest. Received bytes go to the header
 * parser first and, once the header is complete, to the body stream, checked against
 * Content-Length. Once a transfer runs, every ending (abort, failure, socket close, whole body or
 * bodyless reply) passes through EndTransfer, which settles Status and text, commits or cancels a
 * file, and reports through Complete.
 */
#include "net/httpxfer.h"

#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "net/Base64.h"
#include "net/Htmldoc.h"
#include "net/SockCmp.h"
#include "widgets/Command.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace bsv {

namespace {

// Character limits at which the derived file name, status text, stored cookie, Content-Length text
// and port text are cut.
constexpr int kUriFileNameMax = 30;
constexpr int kStatusTextMax = 100;
constexpr int kCookieMax = 100;
constexpr int kContentLengthText = 30;
constexpr int kPortTextMax = 10;
// Reads are taken in large pieces: a body of many megabytes should not cost
// an event-loop pass per few kilobytes.
constexpr int kReceiveBuf = 64 * 1024;

// Portuguese texts reported through the status handler, kept as UTF-8 and read back with fromUtf8
// so the accented letters survive.
const char *const kInterrupted = "Transferência interrompida";
const char *const kCodedBody = "Codificação de transferência não suportada";
const char *const kLongerBody = "Arquivo maior que o anunciado";

// The file body is written into a temporary beside the target, named and
// created as the atomic save's own (so never a name the user gives a file),
// and renamed over the target only when the transfer ends well: a cut
// transfer never lands as a good file.
class TFileStream : public TStream {
public:
    // Throws InOutError when the temporary cannot be created.
    explicit TFileStream(const QString &name) : m_file(QFile::encodeName(name).toStdString()) {}
    // Reports a failure as 0 written rather than throwing, so BodyBytesIn sees a short write and
    // fails the transfer with a write error.
    std::int64_t Write(const void *Buffer, std::int64_t Count) override
    {
        try {
            m_file.Write(std::string_view(static_cast<const char *>(Buffer), std::size_t(Count)));
            return Count;
        } catch (const InOutError &) {
            return 0;
        }
    }
    // Ends the writing and gives where the whole body can be read; false
    // when it cannot be written out.
    bool FinishWriting(QString &written)
    {
        try {
            written = QFile::decodeName(QByteArray::fromStdString(m_file.FinishWriting()));
            return true;
        } catch (const InOutError &) {
            return false;
        }
    }
    // Returns false instead of throwing, so EndTransfer can turn a failed rename into a reported
    // write error.
    bool Commit()
    {
        try {
            m_file.Commit();
            return true;
        } catch (const InOutError &) {
            return false;
        }
    }
    // Used on every unsuccessful ending and by the destructor.
    void Cancel() { m_file.Cancel(); }

private:
    AtomicSaveFile m_file;
};

// Positive decimal digits only; anything else is "unknown" (-1).
std::int64_t ToContentLength(const QString &text)
{
    // Example: " 1234 " gives 1234. "12a", "-5" and an empty value give -1, and so do thirty
    // digits, which overflow toLongLong.
    const QString t = text.left(kContentLengthText).trimmed();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return -1;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    return ok ? v : -1;
}

// Blanks, control bytes and non-ASCII bytes would break the request line (or
// smuggle another header into it): they travel percent-encoded.
QByteArray EncodeTarget(const QString &target)
{
    // Example: a space (0x20) becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9; a byte below
    // 0x10, such as a tab, is padded to %09. A '%' passes unchanged, so escapes already present
    // survive.
    QByteArray out;
    for (const char c : target.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray HeaderLine(const QString &line)
{
    // Dropping CR and LF keeps a caller's value from ending its header line early and starting
    // another. A line left empty is skipped by BuildRequest.
    QByteArray b = line.toUtf8();
    b.replace('\r', "").replace('\n', "");
    return b;
}

} // namespace

// ---------------------------------------------------------------- URL helpers

QString BuildUrl(const QString &Host, const QString &URI, int Port)
{
    if (Port == 443)
        return QStringLiteral("https://") + Host + URI;
    QString url = QStringLiteral("http://") + Host;
    if (Port != 80)
        url += u':' + QString::number(Port);
    return url + URI;
}

// Each pass removes the first "/../" together with the segment before it, so "/a/b/../c" becomes
// "/a/c". The loop stops when "/../" is absent, sits at position 0, or has no slash before it.
QString CollapseDotSegments(QString S)
{
    for (;;) {
        const qsizetype p = S.indexOf(QStringLiteral("/../"));
        if (p <= 0)
            return S;
        const qsizetype q = S.lastIndexOf(u'/', p - 1);
        if (q < 0)
            return S;
        S.remove(q, p + 3 - q);
    }
}

// Host, PortText and BaseDir come in holding the current values and go out updated, so a relative
// address resolves against the previous page's directory. Example: with BaseDir "/docs/",
// "img/x.gif#top" yields URI "/docs/img/x.gif" and BaseDir "/docs/img/". The mailto, ftp and https
// schemes are refused, and their name is returned.
bool ParseUrl(const QString &URL, QString &Host, QString &URI, QString &PortText, QString &BaseDir,
              QString *refusedScheme)
{
    QString url = URL;
    // The fragment goes first: a "/" in it must not shape the directory.
    const qsizetype hash = url.indexOf(u'#');
    if (hash >= 0)
        url.truncate(hash);
    bool ok = false;
    // The incoming port text, or 80 when it is not a number; it is used only when the host carries
    // no port of its own.
    int port = PortText.toInt(&ok);
    if (!ok)
        port = 80;
    const QString lower = url.toLower();
    for (const char *scheme : {"mailto:", "ftp:", "https:"}) {
        if (lower.startsWith(QLatin1String(scheme))) {
            if (refusedScheme)
                *refusedScheme = QString::fromLatin1(scheme).chopped(1);
            return false;
        }
    }
    if (lower.startsWith(QLatin1String("http:"))) {
        url.remove(0, 5);
        port = 80;
    }
    bool changed = false;
    if (url.startsWith(QLatin1String("//"))) { // a host only right after the scheme
        changed = true;
        url.remove(0, 2);
        const qsizetype slash = url.indexOf(u'/');
        const QString hostPart = slash < 0 ? url : url.left(slash);
        // A different host makes the old directory meaningless; it is reset to "/" below.
        if (hostPart != Host)
            BaseDir.clear();
        Host = hostPart;
        url.remove(0, hostPart.size());
    }
    // A port written into the host, as in "h:8080", overrides the default; a port that differs
    // from the previous one also resets the directory.
    const qsizetype colon = Host.indexOf(u':');
    if (colon >= 0) {
        const QString portText = Host.mid(colon + 1).left(kPortTextMax);
        if (portText != PortText)
            changed = true;
        PortText = portText;
        Host.truncate(colon);
    } else {
        PortText = QString::number(port);
    }
    if (changed || BaseDir.isEmpty())
        BaseDir = QStringLiteral("/");
    if (url.isEmpty() || !url.startsWith(u'/'))
        url = BaseDir + url;
    // Everything up to and including the last slash becomes the directory against which the next
    // relative address resolves.
    BaseDir = url.left(url.lastIndexOf(u'/') + 1);
    URI = CollapseDotSegments(url);
    return true;
}

// Any status not listed reports its number followed by a generic text.
QString HttpStatusText(int Status)
{
    switch (Status) {
    case 204: return QStringLiteral("204 Arquivo vazio");
    case 301: return QStringLiteral("301 Movido Permanentemente");
    case 302: return QStringLiteral("302 Movido Temporariamente");
    case 304: return QStringLiteral("304 Não modificado");
    case 400: return QStringLiteral("400 Pedido inválido");
    case 401: return QStringLiteral("401 Não autorizado");
    case 403: return QStringLiteral("403 Acesso negado");
    case 404: return QStringLiteral("404 Arquivo não encontrado");
    case 405: return QStringLiteral("405 Método inaceitável");
    case 406: return QStringLiteral("406 Pedido inaceitável");
    case 407: return QStringLiteral("407 Autenticação no Proxy necessária");
    case 408: return QStringLiteral("408 Timpo limite esgotado");
    case 500: return QStringLiteral("500 Erro interno no Servidor");
    case 501: return QStringLiteral("501 Não implementado");
    case 502: return QStringLiteral("502 Gateway inválido");
    case 503: return QStringLiteral("503 Serviço não disponível");
    default: return QStringLiteral("%1 Resposta não suportada").arg(Status);
    }
}

// ---------------------------------------------------------------- THttpXfer

THttpXfer::THttpXfer(QObject *parent) : QObject(parent)
{
    // Sized once; each DataReceived reads at most this many bytes.
    m_buf.resize(kReceiveBuf);
    // The single-shot idle timer is restarted when the request is sent and on each body read.
    // Firing while a transfer runs fails the transfer with a timeout.
    m_idle.setSingleShot(true);
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] {
        runCommand(nullptr, [this] {
            if (m_running)
                Fail(QStringLiteral("Tempo limite esgotado"));
        });
    });
}

THttpXfer::~THttpXfer()
{
    // The callbacks are detached first so the client cannot call into this object while it is
    // destroyed. A running connection is closed and an unfinished file is cancelled.
    runQuietly("THttpXfer", [this] {
        if (m_cli) {
            Unhook(m_cli);
            if (m_running)
                m_cli->CloseConnection();
        }
        m_running = false;
        if (auto *f = dynamic_cast<TFileStream *>(m_stream.get()))
            f->Cancel();
    });
}

// Setting any part of the address directly drops a refusal left by SetURL, so the next start
// fetches the new address.
void THttpXfer::SetPorta(int p)
{
    m_porta = p;
    m_refusedText.clear();
}

void THttpXfer::SetHost(const QString &h)
{
    m_host = h;
    m_refusedText.clear();
}

void THttpXfer::SetURI(const QString &u)
{
    m_uri = u;
    m_refusedText.clear();
}

QString THttpXfer::URL() const
{
    return BuildUrl(m_host, m_uri, m_porta);
}

void THttpXfer::SetURL(const QString &url)
{
    // ParseUrl works on copies, so a refused scheme leaves the current address untouched. The
    // current values go in so that a relative address resolves against them.
    QString host = m_host, uri = m_uri, portText = QString::number(m_porta), baseDir = BaseDir, scheme;
    if (!ParseUrl(url, host, uri, portText, baseDir, &scheme)) {
        // The old address stays, but it is not fetched in place of this one.
        m_refusedText = QStringLiteral("Protocolo %1 não suportado").arg(scheme);
        return;
    }
    m_refusedText.clear();
    bool ok = false;
    const int port = portText.toInt(&ok);
    m_porta = ok ? port : 80;
    // A cookie stored for another host is dropped.
    if (host != m_host)
        Cookie.clear();
    m_host = host;
    m_uri = uri;
    BaseDir = baseDir;
    // A file name derived here is kept for later addresses until the caller clears it.
    if (LocalFileName.isEmpty())
        LocalFileName = UriFileName();
}

QString THttpXfer::UriFileName() const
{
    // Example: "/dir/page.html" gives "page.html". A URI ending in "/" gives an empty name, and a
    // file transfer then fails to open unless OnGetLocalFileName supplies one.
    return m_uri.mid(m_uri.lastIndexOf(u'/') + 1).left(kUriFileNameMax);
}

void THttpXfer::Hook(TTCPCli *cli)
{
    // Each callback holds a QPointer, so a client that outlives this object calls nothing
    // afterwards. The send callback acts only while a transfer runs.
    QPointer<THttpXfer> self(this);
    cli->OnReadyToSendData = [self](QObject *) {
        if (self && self->m_running)
            self->SendRequest();
    };
    cli->OnDataReceived = [self](QObject *) {
        if (self)
            self->DataReceived();
    };
    cli->OnCloseSocket = [self](QObject *) {
        if (self)
            self->SocketClosed();
    };
    cli->OnConnectStatus = [self](QObject *, TConnectStatus s) {
        if (self)
            self->ConnectStatus(s);
    };
}

void THttpXfer::Unhook(TTCPCli *cli)
{
    cli->OnReadyToSendData = nullptr;
    cli->OnDataReceived = nullptr;
    cli->OnCloseSocket = nullptr;
    cli->OnConnectStatus = nullptr;
}

void THttpXfer::CloseClient()
{
    if (!m_cli)
        return;
    // m_closingOld makes SocketClosed ignore the close this triggers, so closing a connection does
    // not itself end a transfer.
    m_closingOld = true;
    m_cli->CloseConnection();
    // The close is immediate; the loop only guards against a client that
    // would finish it later.
    for (int i = 0; i < 100 && m_cli && m_cli->TcpState() == TTcpCmpState::CONNECTED; ++i)
        QCoreApplication::processEvents();
    m_closingOld = false;
}

void THttpXfer::SetTCPCli(TTCPCli *cli)
{
    if (cli == m_cli)
        return;
    // The old client is unhooked before it is closed, so its close never reaches this object. A
    // new client that is already connected is closed, so the next transfer starts on a fresh
    // connection.
    if (m_cli) {
        Unhook(m_cli);
        if (m_cli->TcpState() == TTcpCmpState::CONNECTED)
            CloseClient();
    }
    m_cli = cli;
    if (m_cli) {
        Hook(m_cli);
        if (m_cli->TcpState() == TTcpCmpState::CONNECTED)
            CloseClient();
    }
}

void THttpXfer::StartGet()
{
    m_method = QStringLiteral("GET");
    m_postBody.clear();
    m_hasPostBody = false;
    StartTransfer();
}

void THttpXfer::StartPost(const QByteArray &Body)
{
    m_method = QStringLiteral("POST");
    m_postBody = Body;
    // An empty body sends no body, Content-type or Content-Length, but the method stays POST.
    m_hasPostBody = !Body.isEmpty();
    StartTransfer();
}

void THttpXfer::StopTransfer()
{
    if (m_running)
        Abort();
}

void THttpXfer::StartTransfer()
{
    // A start while a transfer runs only aborts it; a second call is needed to begin a new one.
    if (m_running) {
        Abort();
        return;
    }
    if (!m_cli)
        throw Error("No TCP Client component set");
    StartRequest();
}

void THttpXfer::StartRequest()
{
    // Every per-transfer result is reset before anything can report, so a refusal or a stream
    // failure completes with Status 0 and no header values from an earlier transfer.
    m_success = false;
    m_header.Clear();
    m_totalBytes = m_bodyBytes = 0;
    m_contentLength = -1;
    m_contentType.clear();
    m_pragma.clear();
    m_identityCoding = true;
    Location.clear();
    m_statusText.clear();
    m_failText.clear();
    Status = 0;
    // A scheme refused by SetURL completes at once, without connecting.
    if (!m_refusedText.isEmpty()) {
        Complete(m_refusedText);
        return;
    }
    if (!OpenStream())
        return;
    // m_running is set only after the stream opens, so a failed open never leaves a transfer
    // marked as running.
    m_running = true;
    m_headerPhase = true;
    Connect();
}

bool THttpXfer::OpenStream()
{
    // A file stream left from an earlier transfer is cancelled, never committed.
    if (auto *f = dynamic_cast<TFileStream *>(m_stream.get()))
        f->Cancel();
    m_stream.reset();
    switch (StreamType) {
    case THttpStreamType::stFile: {
        if (LocalFileName.isEmpty())
            LocalFileName = UriFileName();
        // The handler may change the name, even to empty, which makes the open fail.
        if (const TNotifyGetLocalFileName f = OnGetLocalFileName)
            f(this, LocalFileName);
        std::unique_ptr<TFileStream> file;
        try {
            if (!LocalFileName.isEmpty())
                file = std::make_unique<TFileStream>(LocalFileName);
        } catch (const InOutError &) {
        }
        if (!file) {
            const QString text = QStringLiteral("Impossível criar o arquivo %1").arg(LocalFileName);
            LocalFileName.clear();
            Complete(text); // the caller learns at once; nothing waits for it
            return false;
        }
        m_stream = std::move(file);
        break;
    }
    case THttpStreamType::stMemory:
        m_stream = std::make_unique<TMemoryStream>();
        break;
    case THttpStreamType::stHandle:
        throw Error("Sorry. Stream type stHandle not supported yet");
    case THttpStreamType::stLineStream: {
        auto lines = std::make_unique<TLineStream>();
        QPointer<THttpXfer> self(this);
        // Each line the line stream produces is forwarded to OnNewBodyLine with the sender the
        // stream gives.
        lines->OnLine = [self](QObject *sender, const QString &line) {
            if (self && self->OnNewBodyLine)
                if (const TNotifyMsg f = self->OnNewBodyLine)
                    f(sender, line);
        };
        m_stream = std::move(lines);
        break;
    }
    }
    return true;
}

void THttpXfer::Connect()
{
    // With either proxy the TCP connection goes to the proxy. A secure HTTP proxy or a SOCKS proxy
    // tunnels to the final host set on the client, while a plain HTTP proxy is given the full URL
    // in the request line.
    const bool viaProxy = UsaProxyHttp || UsaProxySocks;
    const QString targetHost = viaProxy ? ProxyHost : m_host;
    const int targetPort = viaProxy ? ProxyPort : m_porta;
    const bool tunnel = viaProxy && (UsaProxySeguro || UsaProxySocks);
    TTCPCli *cli = m_cli;
    // A kept-alive connection serves the next request only when it leads to
    // the same place, through the same kind of tunnel.
    if (KeepAlive && cli->TcpState() == TTcpCmpState::CONNECTED && cli->RemoteHostName() == targetHost &&
        cli->ServerPort() == targetPort && cli->Proxy == (viaProxy && UsaProxySeguro) &&
        cli->SocksClient == UsaProxySocks &&
        (!tunnel || (cli->FinalHostName() == m_host && cli->FinalPort() == m_porta))) {
        SendRequest();
        return;
    }
    // A connection that is open, opening or still resolving is closed before the client is
    // reconfigured.
    if (cli->TcpState() == TTcpCmpState::CONNECTED || cli->TcpState() == TTcpCmpState::CONNECTING ||
        cli->LookupPending())
        CloseClient();
    try {
        if (viaProxy) {
            cli->Proxy = UsaProxySeguro;
            cli->SocksClient = UsaProxySocks;
            cli->SetFinalHostName(m_host);
            cli->SetFinalPort(m_porta);
        } else {
            cli->Proxy = false;
            cli->SocksClient = false;
        }
        cli->SetRemoteHostName(targetHost);
        cli->SetServerPort(targetPort);
        // A false return fails with the client's own text. An exception fails the transfer and is
        // rethrown out of the start call.
        if (!cli->OpenConnection() && m_running)
            Fail(cli->FailureText());
    } catch (const std::exception &e) {
        if (m_running)
            Fail(QString::fromUtf8(e.what()));
        throw;
    }
}

QByteArray THttpXfer::BuildRequest()
{
    const bool plainProxy = UsaProxyHttp && !UsaProxySeguro && !UsaProxySocks;
    QString hostPort = m_host;
    if (m_porta != 80)
        hostPort += u':' + QString::number(m_porta);
    const QString target = plainProxy ? QStringLiteral("http://") + hostPort + m_uri : m_uri;
    const bool postBody = m_method == QLatin1String("POST") && m_hasPostBody;

    QByteArray req = HeaderLine(m_method) + ' ' + EncodeTarget(target) + " HTTP/1.0\r\n";
    // Servers with several sites need the name; HTTP/1.0 servers ignore it.
    QStringList lines{QStringLiteral("Host: ") + hostPort};
    if (KeepAlive)
        lines << QStringLiteral("Connection: Keep-Alive");
    lines << QStringLiteral("User-Agent: HttpXfer/1.1")
          << QStringLiteral("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    if (postBody)
        lines << QStringLiteral("Content-type: application/x-www-form-urlencoded");
    // The stored credentials are sent Base64-encoded under the Basic scheme.
    if (!Authorization.isEmpty())
        lines << QStringLiteral("Authorization: Basic ") +
                     QString::fromStdString(EncodeBase64(Authorization.toStdString()));
    if (plainProxy && !ProxyAuthorization.isEmpty())
        lines << QStringLiteral("Proxy-Authorization: Basic ") +
                     QString::fromStdString(EncodeBase64(ProxyAuthorization.toStdString()));
    if (postBody)
        lines << QStringLiteral("Content-Length: ") + QString::number(m_postBody.size());
    // The handler may add, change or remove lines. Each line then passes through HeaderLine, and
    // lines that come out empty are dropped.
    if (const TNotifyAddHeader f = OnAddHeaders)
        f(this, lines);
    for (const QString &line : lines) {
        const QByteArray b = HeaderLine(line);
        if (!b.isEmpty())
            req += b + "\r\n";
    }
    req += "\r\n";
    if (postBody)
        req += m_postBody;
    return req;
}

void THttpXfer::SendRequest()
{
    if (!m_cli || !m_running)
        return;
    const QByteArray req = BuildRequest();
    m_postBody.clear();
    m_hasPostBody = false;
    // The idle timer starts with the request, so a server that never answers fails once
    // TimeOutSecs pass.
    RestartIdleTimer();
    m_cli->SendData(req.constData(), req.size());
}

void THttpXfer::RestartIdleTimer()
{
    // A missing client, or a TimeOutSecs of 0 or less, turns the timeout off.
    const int secs = m_cli ? m_cli->TimeOutSecs : 0;
    if (secs > 0)
        m_idle.start(secs * 1000);
    else
        m_idle.stop();
}

void THttpXfer::DataReceived()
{
    if (!m_cli)
        return;
    // One read per notification. m_totalBytes counts header and body bytes alike.
    const std::int64_t n = m_cli->ReceiveData(m_buf.data(), m_buf.size());
    if (n <= 0 || !m_running) // bytes after a kept-alive body belong to no transfer
        return;
    m_totalBytes += n;
    std::int64_t used = 0;
    // The header parser takes the first part of the read, and used marks where the body begins
    // within it.
    if (m_headerPhase && !HeaderBytes(m_buf.constData(), n, used))
        return;
    if (!m_running || m_headerPhase)
        return; // the header's time runs from the request: a trickle must not extend it
    RestartIdleTimer(); // the body may take long, as long as it keeps coming
    if (used < n)
        BodyBytesIn(m_buf.constData() + used, n - used);
}

// Takes header bytes; false when the rest of the read is not for the body.
bool THttpXfer::HeaderBytes(const char *p, std::int64_t n, std::int64_t &used)
{
    // Feed returns how many bytes belong to the header, so a read holding the header's end and the
    // body's start is split at that point.
    used = m_header.Feed(p, n);
    if (m_header.TooLong()) { // an endless header, or no web server at all
        Fail(QStringLiteral("Cabeçalho HTTP inválido"));
        return false;
    }
    if (!m_header.Complete())
        return true;
    ParseHeader();
    // A coded body (chunks, say) is not the file: it must not be stored as one.
    if (Status == 200 && !m_identityCoding) {
        Fail(QString::fromUtf8(kCodedBody));
        return false;
    }
    // A reply without a body is whole with its header, whatever the
    // connection does next; a kept-alive one stays open for the next request.
    if (m_contentLength == 0 || Status == 204 || Status == 304) {
        // With a Content-Length of 0 the connection is closed even under keep-alive; for a 204 or
        // 304 without one, it is closed only when keep-alive is off. Returning false keeps the
        // rest of the read out of the body.
        if (m_contentLength == 0 || !KeepAlive)
            CloseClient();
        // The close cannot end the transfer itself, because SocketClosed ignores it, so
        // EndTransfer is called here unless the transfer has already ended.
        if (m_running)
            EndTransfer();
        return false;
    }
    return true;
}

void THttpXfer::ParseHeader()
{
    // A Set-Cookie replaces the stored cookie only when present, so an earlier cookie survives
    // replies that carry none.
    const THtmlDoc doc(m_host, m_header.Lines(), m_uri);
    Status = doc.StatusCode();
    m_contentLength = ToContentLength(doc.HeaderValue(QStringLiteral("content-length")));
    m_contentType = doc.HeaderValue(QStringLiteral("content-type"));
    m_pragma = doc.HeaderValue(QStringLiteral("pragma"));
    m_identityCoding = doc.IdentityTransferCoding();
    Location = doc.HeaderValue(QStringLiteral("location"));
    const QString cookie = doc.HeaderValue(QStringLiteral("set-cookie")).left(kCookieMax);
    if (!cookie.isEmpty())
        Cookie = cookie;
    // Clearing the phase is what sends later bytes to BodyBytesIn.
    m_headerPhase = false;
}

void THttpXfer::BodyBytesIn(const char *p, std::int64_t n)
{
    // The body is the announced length: a byte past it is not written, and
    // a server that sends one is not trusted for the rest.
    const bool longer = m_contentLength >= 0 && n > m_contentLength - m_bodyBytes;
    if (longer)
        n = m_contentLength - m_bodyBytes;
    if (m_stream && n > 0 && m_stream->Write(p, n) != n) {
        Fail(QStringLiteral("Erro ao gravar o arquivo %1").arg(LocalFileName));
        return;
    }
    m_bodyBytes += n;
    int percent = 0;
    // A percentage only for a known positive length; otherwise 0 is reported together with the
    // byte count.
    if (m_contentLength >= 1)
        percent = static_cast<int>(std::clamp<std::int64_t>(m_bodyBytes * 100 / m_contentLength, 0, 100));
    if (const TNotifyProgress f = OnProgressMsg)
        f(this, percent, m_bodyBytes);
    // The progress handler can stop the transfer, and nothing more is done when it has.
    if (!m_running)
        return;
    if (longer) {
        Fail(QString::fromUtf8(kLongerBody));
    } else if (m_contentLength != -1 && m_bodyBytes >= m_contentLength) {
        // The announced body is whole: nothing more is waited for, whatever
        // the server does with the connection. A byte it has sent past the
        // body already is the fault above; a kept-alive connection stays
        // open for the next request.
        if (!KeepAlive) {
            // A one-byte read probes for data past the body; a byte found there fails the transfer
            // just as an overlong read does.
            char more = 0;
            if (m_cli && m_cli->ReceiveData(&more, 1) > 0) {
                Fail(QString::fromUtf8(kLongerBody));
                return;
            }
            CloseClient();
        }
        if (m_running)
            EndTransfer();
    }
}

void THttpXfer::SocketClosed()
{
    if (!m_running || m_closingOld)
        return;
    // A refusal, a reset or a failed tunnel interrupts the reply. (A body
    // whose announced length has arrived ended the transfer already.)
    if (m_cli && m_cli->Failed()) {
        Status = 0;
        m_failText = m_cli->FailureText();
    }
    // Without a client failure, Status keeps the header's value. EndTransfer then judges a body
    // with no announced length complete, and one shorter than announced truncated.
    EndTransfer();
}

void THttpXfer::ConnectStatus(TConnectStatus s)
{
    // Texts are built only when a handler is set; Closed sends an empty text.
    if (!OnStatusMsg)
        return;
    QString text;
    switch (s) {
    case TConnectStatus::Resolving: text = QStringLiteral("Procurando ") + m_host; break;
    case TConnectStatus::HostNotFound: text = QStringLiteral("Host %1 não encontrado").arg(m_host); break;
    case TConnectStatus::Contacting: text = QStringLiteral("Contactando host ") + m_host; break;
    case TConnectStatus::Connected: text = QStringLiteral("Transferindo ") + m_uri; break;
    case TConnectStatus::Closed: break;
    case TConnectStatus::SocksRefused: text = QStringLiteral("Pedido recusado pelo servidor SOCKS"); break;
    }
    if (const TNotifyMsg f = OnStatusMsg)
        f(this, text.left(kStatusTextMax));
}

void THttpXfer::Abort()
{
    // No failure text is set, so EndTransfer reports the generic interrupted text.
    NetBeep();
    m_running = false;
    m_headerPhase = false;
    Status = 0;
    CloseClient();
    EndTransfer();
}

void THttpXfer::Fail(const QString &text)
{
    // m_running goes false before the close, so the close and any callback it triggers do nothing
    // more. Status 0 makes EndTransfer report this text.
    m_running = false;
    m_headerPhase = false;
    Status = 0;
    m_failText = text;
    CloseClient();
    EndTransfer();
}

void THttpXfer::EndTransfer()
{
    m_idle.stop();
    if (m_headerPhase)
        m_header.Flush();
    m_headerPhase = false;
    m_running = false;
    m_success = false;

    QString text;
    // Status 0 is a failure, reported with the stored text or the generic one. A 200 succeeds only
    // when the body matches the announced length, or is non-empty when no length was announced; a
    // short one becomes Status -1. Any other status reports its HTTP text without success.
    if (Status == 0) {
        text = m_failText.isEmpty() ? QString::fromUtf8(kInterrupted) : m_failText;
        // An HTML note is appended to whatever the memory stream received, so a reader of it sees
        // the cut.
        if (auto *mem = dynamic_cast<TMemoryStream *>(m_stream.get())) {
            const QByteArray note = QStringLiteral("<h2>Transferência Interrompida</h2><br>").toUtf8();
            mem->Write(note.constData(), note.size());
        }
    } else if (Status == 200) {
        if (m_bodyBytes == m_contentLength || (m_contentLength == -1 && m_bodyBytes > 0)) {
            text = QStringLiteral("Ok");
            m_success = true;
        } else {
            text = QStringLiteral("Arquivo truncado");
            Status = -1;
        }
    } else {
        text = HttpStatusText(Status);
    }

    // Only a complete body that its user accepts replaces the target file.
    if (auto *file = dynamic_cast<TFileStream *>(m_stream.get())) {
        if (m_success) {
            QString written, refusal;
            const bool finished = file->FinishWriting(written);
            if (finished)
                if (const TNotifyCheckFile check = OnCheckFile)
                    check(this, written, refusal);
            // A refusal from OnCheckFile, a failed finish or a failed rename each turn success
            // into failure with Status 0. A refusal's text takes precedence over the write error.
            if (!refusal.isEmpty() || !finished || !file->Commit()) {
                m_success = false;
                Status = 0;
                text = !refusal.isEmpty() ? refusal.left(kStatusTextMax)
                                          : QStringLiteral("Erro ao gravar o arquivo %1").arg(LocalFileName);
            }
        }
        // Every unsuccessful ending discards the temporary. The stream is released either way, so
        // the next transfer opens a new one.
        if (!m_success)
            file->Cancel();
        m_stream.reset();
    }
    Complete(text);
}

void THttpXfer::Complete(const QString &text)
{
    // The text is stored before the handlers run, and OnComplete receives the final Status: the
    // HTTP code, 0 on failure, or -1 for a truncated body.
    m_statusText = text;
    if (const TNotifyMsg f = OnStatusMsg)
        f(this, text);
    if (const TNotifyStatus f = OnComplete)
        f(this, Status);
}

} // namespace bsv
