#pragma once
// One HTTP/1.0 request at a time over a TTCPCli: directly, through an HTTP
// proxy, through a CONNECT tunnel or a SOCKS server, optionally keeping the
// connection alive. The body goes to a file, a memory stream or a line
// stream; status texts, progress and completion are reported as events.
#include "net/Htmldoc.h"
#include "net/LnStream.h"
#include "net/NetEvents.h"
#include "net/SockCmp.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>

namespace bsv {

enum class THttpStreamType { stFile, stMemory, stHandle, stLineStream };

using TNotifyProgress = std::function<void(QObject *Sender, int PercReceived, std::int64_t BytesReceived)>;
using TNotifyStatus = std::function<void(QObject *Sender, int aStatus)>;
using TNotifyAddHeader = std::function<void(QObject *Sender, QStringList &Headers)>;
using TNotifyGetLocalFileName = std::function<void(QObject *Sender, QString &aFileName)>;
// Looks at a whole file body (FileName: where it waits, beside the target)
// before it replaces the target; a Refusal text keeps the target as it was
// and ends the transfer with status 0 and that text.
using TNotifyCheckFile = std::function<void(QObject *Sender, const QString &FileName, QString &Refusal)>;

// "http://host[:port]URI", or "https://host" + URI for port 443.
QString BuildUrl(const QString &Host, const QString &URI, int Port);
// Parses URL against the current Host, PortText and BaseDir (updated in
// place). False for an address this client cannot fetch ("mailto:", "ftp:",
// "https:"); refusedScheme then names the scheme and nothing is changed.
bool ParseUrl(const QString &URL, QString &Host, QString &URI, QString &PortText, QString &BaseDir,
              QString *refusedScheme = nullptr);
// Removes "/dir/.." pairs: "/a/b/../c" -> "/a/c"; a leading "/../" stays.
QString CollapseDotSegments(QString S);
// The response's status text ("404 Arquivo não encontrado", ...); a code
// without a text of its own reads "<code> Resposta não suportada".
QString HttpStatusText(int Status);

class THttpXfer : public QObject {
public:
    explicit THttpXfer(QObject *parent = nullptr);
    ~THttpXfer() override;

    TTCPCli *TCPCli() const { return m_cli; }
    void SetTCPCli(TTCPCli *cli);

    int Porta() const { return m_porta; }
    void SetPorta(int p);
    const QString &Host() const { return m_host; }
    void SetHost(const QString &h);
    const QString &URI() const { return m_uri; }
    void SetURI(const QString &u);
    QString URL() const;
    void SetURL(const QString &url);
    // The last path segment of URI, at most 30 characters (cache file names).
    QString UriFileName() const;

    QString BaseDir;
    bool KeepAlive = false;
    THttpStreamType StreamType = THttpStreamType::stMemory;
    QString LocalFileName;
    int Status = 0; // HTTP status of the last response; 0 interrupted, -1 truncated
    QString ProxyHost;
    int ProxyPort = 80;
    QString Cookie, Location;
    bool UsaProxySeguro = false;
    bool UsaProxyHttp = false;
    bool UsaProxySocks = false;
    QString ProxyAuthorization; // "user:password" for the proxy
    QString Authorization;      // "user:password" for the server

    TNotifyMsg OnStatusMsg;
    TNotifyProgress OnProgressMsg;
    TNotifyStatus OnComplete;
    TNotifyAddHeader OnAddHeaders;
    TNotifyGetLocalFileName OnGetLocalFileName;
    TNotifyCheckFile OnCheckFile;
    TNotifyMsg OnNewBodyLine;

    // The body of the last transfer for memory and line streams (owned).
    TStream *Stream() const { return m_stream.get(); }
    const QString &Method() const { return m_method; }
    std::int64_t ContentLength() const { return m_contentLength; }
    const QString &ContentType() const { return m_contentType; }
    const QString &Pragma() const { return m_pragma; }
    const QStringList &HttpHeader() const { return m_header.Lines(); }
    const QString &StatusText() const { return m_statusText; }
    bool Running() const { return m_running; }
    std::int64_t BodyBytes() const { return m_bodyBytes; }

    // Starts a GET; while a transfer runs, aborts it instead.
    void StartGet();
    // Starts a POST of Body (form data); while a transfer runs, aborts it instead.
    void StartPost(const QByteArray &Body);
    void StopTransfer();

private:
    void StartTransfer();
    void StartRequest();
    bool OpenStream();
    void Connect();
    void CloseClient();
    void SendRequest();
    QByteArray BuildRequest();
    void DataReceived();
    bool HeaderBytes(const char *p, std::int64_t n, std::int64_t &used);
    void ParseHeader();
    void BodyBytesIn(const char *p, std::int64_t n);
    void SocketClosed();
    void ConnectStatus(TConnectStatus s);
    void Abort();
    void Fail(const QString &text);
    void EndTransfer();
    void Complete(const QString &text);
    void Hook(TTCPCli *cli);
    void Unhook(TTCPCli *cli);
    void RestartIdleTimer();

    QPointer<TTCPCli> m_cli;
    int m_porta = 80;
    QString m_host;
    QString m_uri = QStringLiteral("/");
    QString m_refusedText; // set by an address that cannot be fetched
    QString m_method = QStringLiteral("GET");
    std::unique_ptr<TStream> m_stream;
    std::int64_t m_contentLength = -1;
    QString m_contentType, m_pragma;
    THeaderLines m_header;
    QString m_statusText;

    QByteArray m_postBody;
    bool m_hasPostBody = false;
    bool m_running = false;
    bool m_headerPhase = false;
    bool m_success = false;
    bool m_identityCoding = true; // no transfer coding but identity in the reply
    bool m_closingOld = false;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_bodyBytes = 0;
    QString m_failText;
    QByteArray m_buf;
    QTimer m_idle;
};

} // namespace bsv
