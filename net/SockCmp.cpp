/*
 * A non-blocking IPv4 TCP client run from the event loop. OpenConnection resolves the host, either
 * directly or through a look-up whose result comes back as a callback, fills the port, and starts
 * a non-blocking connect. The first writable notification finishes the connect. A queued call then
 * either sends the proxy CONNECT or SOCKS4 request, or fires OnReadyToSendData. Incoming bytes
 * feed the tunnel parsers until the tunnel opens, and after that they go to OnDataReceived. Every
 * close increments m_generation, and each deferred or re-entrant step compares it, together with a
 * QPointer, before acting. Fail, FailLater and Tick all end an attempt by way of CloseSocket.
 */
#include "net/SockCmp.h"

#include "base/Errors.h"
#include "net/Base64.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bsv {

namespace {

// Length limits enforced by the name setters, which throw Error when a name is longer.
constexpr int kMaxServiceName = 40;
constexpr int kMaxRemoteHost = 120;
constexpr int kMaxFinalHost = 40;
// Size of a single recv while a tunnel reply is still being parsed.
constexpr int kTunnelBuf = 1024;

const char *const kHostNotFoundBox = "Impossível achar host. Verifique o DNS.";

// A failure caused by one of these errors is recorded with an empty failure text.
bool IsConnectionLoss(int err)
{
    return err == ECONNRESET || err == EPIPE || err == ETIMEDOUT || err == ECONNABORTED;
}

} // namespace

std::function<void()> &NetBeepFunction()
{
    // A single replaceable beep function, shared by all clients.
    static std::function<void()> beep = ApplicationBeep;
    return beep;
}

void NetBeep()
{
    if (const std::function<void()> f = NetBeepFunction())
        f();
}

// ---------------------------------------------------------------- TTCPComponent

TTCPComponent::TTCPComponent(QObject *parent) : QObject(parent) {}

void TTCPComponent::SetServiceName(const QString &s)
{
    if (s.size() > kMaxServiceName)
        throw Error("Serviço ou protocolo inválido");
    m_serviceName = s;
}

void TTCPComponent::SetProtoName(const QString &s)
{
    if (s.size() > kMaxServiceName)
        throw Error("Serviço ou protocolo inválido");
    m_protoName = s;
}

void TTCPComponent::SetServerPort(int port)
{
    if (port < 0 || port > 65535)
        throw Error("Porta inválida");
    m_serverPort = port;
}

// POSIX sockets need no library start; the states stay as the component
// reports them.
void TTCPComponent::StartSockets()
{
    if (m_state == TTcpCmpState::IDLE)
        m_state = TTcpCmpState::WSASTARTED;
}

void TTCPComponent::StopSockets()
{
    m_state = TTcpCmpState::IDLE;
}

bool TTCPComponent::LookupPort()
{
    // An explicitly set port takes precedence. A port found here is also stored, so later opens
    // skip the look-up.
    if (m_serverPort != 0)
        return true;
    if (m_serviceName.isEmpty() || m_protoName.isEmpty())
        throw Error("Serviço ou protocolo inválido");
    const servent *se = getservbyname(m_serviceName.toUtf8().constData(), m_protoName.toUtf8().constData());
    if (!se) {
        prompter().ErrorBox(nullptr, QStringLiteral("Nome de serviço inválido. Verifique o arquivo SERVICES."));
        return false;
    }
    // getservbyname gives the port in network byte order.
    m_serverPort = ntohs(static_cast<std::uint16_t>(se->s_port));
    return true;
}

// ---------------------------------------------------------------- TTCPCli

TTCPCli::TTCPCli(QObject *parent) : TTCPComponent(parent)
{
    m_timer.setInterval(1000);
    // The timer ticks once a second while a count runs. Each tick is run through runCommand.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { runCommand(nullptr, [this] { Tick(); }); });
}

TTCPCli::~TTCPCli()
{
    // Cleared first so that the close done during destruction does not call the handler.
    OnCloseSocket = nullptr;
    runQuietly("TTCPCli", [this] {
        CloseConnection();
        StopSockets();
    });
}

void TTCPCli::SetRemoteHostName(const QString &s)
{
    if (s.size() > kMaxRemoteHost)
        throw Error("Nome do host inválido");
    m_remoteHost = s;
}

void TTCPCli::SetFinalHostName(const QString &s)
{
    if (s.size() > kMaxFinalHost)
        throw Error("nome de host final invalido");
    m_finalHost = s;
}

void TTCPCli::SetFinalPort(int port)
{
    if (port < 0 || port > 65535)
        throw Error("Porta inválida");
    m_finalPort = port;
}

void TTCPCli::Loaded()
{
    if (AutoStart)
        OpenConnection();
}

void TTCPCli::Fire(const TNotifyEvent &ev)
{
    if (const TNotifyEvent f = ev) // a handler may reassign the event
        f(this);
}

void TTCPCli::FireStatus(TConnectStatus s)
{
    if (const TConnectStatusNotify f = OnConnectStatus)
        f(this, s);
}

bool TTCPCli::OpenConnection()
{
    // A second attempt is refused while one is still running.
    if (m_state == TTcpCmpState::CONNECTING || m_state == TTcpCmpState::CONNECTED || m_lookupId != 0)
        return false;
    // A tunnel needs a destination port of 1 to 65535.
    if ((Proxy || SocksClient) && (m_finalPort < 1 || m_finalPort > 65535))
        throw Error("Porta inválida");
    m_failed = false;
    m_failureText.clear();
    StartSockets();
    // 1 means the address is known now, 0 means a look-up is pending (reported as success), and -1
    // means failure.
    const int r = UsaDNSAssincrono ? ResolveAsync() : ResolveSync();
    if (r <= 0)
        return r == 0;
    return ConnectResolved();
}

int TTCPCli::ResolveSync()
{
    if (m_remoteHost.isEmpty())
        throw Error("Nome do host inválido");
    FireStatus(TConnectStatus::Resolving);
    const std::string host = m_remoteHost.toStdString();
    TLookupResult r;
    // A numeric address skips the name look-up.
    if (ParseDottedQuad(host, r.address))
        r.error = TLookupError::None;
    else
        r = ResolveHost(host);
    if (r.error != TLookupError::None) {
        m_failed = true;
        m_failureText = QStringLiteral("Host %1 não encontrado").arg(m_remoteHost);
        // With no status handler, failure is reported by throwing. With one, it is reported as
        // HostNotFound.
        if (!OnConnectStatus)
            throw Error(kHostNotFoundBox);
        FireStatus(TConnectStatus::HostNotFound);
        StopSockets();
        return -1;
    }
    m_address = r.address;
    FireStatus(TConnectStatus::Contacting);
    return 1;
}

int TTCPCli::ResolveAsync()
{
    if (m_remoteHost.isEmpty())
        throw Error("Nome do host inválido");
    FireStatus(TConnectStatus::Resolving);
    const std::string host = m_remoteHost.toStdString();
    if (ParseDottedQuad(host, m_address)) {
        FireStatus(TConnectStatus::Contacting);
        return 1;
    }
    // Guards against the client being destroyed before the look-up answers.
    QPointer<TTCPCli> self(this);
    m_lookupId = StartHostLookup(host, [self](const TLookupResult &r) {
        if (self)
            runCommand(nullptr, [&] { self->LookupDone(r); });
    });
    // The look-up could not be started.
    if (m_lookupId == 0)
        return -1;
    // The count covers the look-up. Tick checks m_lookupId to tell a look-up time-out from a
    // connect time-out.
    StartCountdown();
    return 0;
}

void TTCPCli::LookupDone(const TLookupResult &r)
{
    StopCountdown();
    m_lookupId = 0;
    if (r.error != TLookupError::None) {
        const bool box = !OnConnectStatus;
        if (!box) {
            FireStatus(TConnectStatus::HostNotFound);
            StopSockets();
        }
        // The attempt is over: the user hears of it through OnCloseSocket.
        Fail(QStringLiteral("Host %1 não encontrado").arg(m_remoteHost));
        if (box)
            throw Error(kHostNotFoundBox);
        return;
    }
    m_address = r.address;
    const std::uint64_t gen = m_generation;
    QPointer<TTCPCli> self(this);
    FireStatus(TConnectStatus::Contacting);
    // The status handler may have closed or destroyed the client. Either one changes the
    // generation or clears self.
    if (!self || gen != m_generation) // closed by the status handler
        return;
    // A failure here closes the attempt before the exception goes on to the caller.
    try {
        if (!LookupPort()) {
            Fail(QStringLiteral("Nome de serviço inválido. Verifique o arquivo SERVICES."));
            return;
        }
        CreateSocketAndConnect();
    } catch (const std::exception &e) {
        Fail(QString::fromUtf8(e.what()));
        throw;
    }
}

bool TTCPCli::ConnectResolved()
{
    if (!LookupPort()) {
        m_failed = true;
        m_failureText = QStringLiteral("Nome de serviço inválido. Verifique o arquivo SERVICES.");
        return false;
    }
    CreateSocketAndConnect();
    return true;
}

void TTCPCli::CreateSocketAndConnect()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw Error("Impossível criar socket de Cliente");
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(ServerPort()));
    sa.sin_addr.s_addr = htonl(m_address);
    // Even on loopback the answer is EINPROGRESS; the outcome (also an
    // immediate success) arrives when the socket first becomes writable.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        throw Error("Erro no comando Connect()");
    }
    // Resets the per-connection state. The read notifier stays off until the connect succeeds, and
    // UpdateWriteNotifier keeps the write notifier on while CONNECTING.
    m_fd = fd;
    m_out.clear();
    m_outPos = 0;
    m_peerEnded = false;
    m_readCalled = false;
    m_readN = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_readN->setEnabled(false);
    m_writeN = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    QObject::connect(m_readN, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    QObject::connect(m_writeN, &QSocketNotifier::activated, this, [this] { OnWritable(); });
    m_state = TTcpCmpState::CONNECTING;
    // The same countdown now bounds the connect.
    StartCountdown();
}

void TTCPCli::OnWritable()
{
    runCommand(nullptr, [this] {
        if (m_fd < 0)
            return;
        // While CONNECTING, the first writable event marks the end of the connect, and SO_ERROR
        // gives its outcome. If getsockopt fails, its errno is used instead.
        if (m_state == TTcpCmpState::CONNECTING) {
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
            ConnectFinished(err);
            return;
        }
        // Once connected, a writable event means queued bytes can be sent.
        FlushQueue();
    });
}

void TTCPCli::ConnectFinished(int soError)
{
    if (soError != 0) {
        // Nothing would ever report a refusal otherwise: the attempt ends here.
        Fail(soError == ECONNREFUSED ? QStringLiteral("Conexão recusada por %1").arg(m_remoteHost)
                                     : QStringLiteral("Falha na conexão com %1").arg(m_remoteHost));
        return;
    }
    // Reading starts only now. UpdateWriteNotifier turns writing off again unless bytes are
    // queued.
    StopCountdown();
    m_readN->setEnabled(true);
    UpdateWriteNotifier();
    const std::uint64_t gen = m_generation;
    QPointer<TTCPCli> self(this);
    Fire(OnConnect);
    if (!self || gen != m_generation)
        return;
    // A state of 1 means a CONNECT or SOCKS request is due.
    m_state = TTcpCmpState::CONNECTED;
    m_connectState = Proxy ? 1 : 0;
    m_authRequired = false;
    m_socksState = SocksClient ? 1 : 0;
    FireStatus(TConnectStatus::Connected);
    if (!self || gen != m_generation)
        return;
    if (m_connectState || m_socksState)
        StartCountdown(); // a silent proxy must not hold the user for ever
    // The "writable after connect" moment, once: the level-triggered notifier
    // is only on while bytes wait to be sent.
    QMetaObject::invokeMethod(
        this,
        [self, gen] {
            // Runs only if the same connection is still open.
            if (self && gen == self->m_generation && self->m_state == TTcpCmpState::CONNECTED)
                runCommand(nullptr, [&] { self->ReadyToSend(); });
        },
        Qt::QueuedConnection);
}

void TTCPCli::ReadyToSend()
{
    // The CONNECT tunnel is checked first, so it wins when both Proxy and SocksClient are set.
    if (m_connectState == 1) {
        SendConnectRequest();
    } else if (m_socksState == 1) {
        SendSocksRequest();
    } else {
        StopCountdown();
        Fire(OnReadyToSendData);
    }
}

void TTCPCli::SendConnectRequest()
{
    const QByteArray host = m_finalHost.toUtf8();
    QByteArray req;
    // Example: with final host h and port 443, the first line is "CONNECT h:443 HTTP/1.0".
    req += "CONNECT " + host + ':' + QByteArray::number(m_finalPort) + " HTTP/1.0\r\n";
    req += "User-Agent: TCPCli/1.0\r\n";
    req += "Host: " + host + "\r\n";
    req += "Proxy-Connection: Keep-Alive\r\n";
    if (!ProxyAuthStr.isEmpty())
        req += "Proxy-Authorization: Basic " + QByteArray::fromStdString(EncodeBase64(ProxyAuthStr.toStdString())) +
               "\r\n";
    req += "\r\n";
    SendData(req.constData(), req.size());
}

// Parses the proxy reply byte by byte and keeps its position in p.State, so a reply split over
// reads continues where it stopped. The result is the number of bytes consumed. Trace for
// "HTTP/1.0 200 ...": states 1..4 collect "HTTP", 5 consumes '/', 6 skips "1.0" up to the blank,
// and 7..9 append "200". This gives "HTTP200", which leads to state 10. State 10 waits for LF;
// state 11 ends on a second LF, while CR is skipped and any other byte returns to state 10. The
// header therefore ends at an empty line.
std::int64_t ParseConnectReplyBytes(TConnectReplyParse &p, const char *bytes, std::int64_t n, bool haveCredentials)
{
    std::int64_t i = 0;
    // The loop stops at 0 (open), at a negative state (failed) or at 1000.
    for (; i < n && p.State > 0 && p.State < 1000; ++i) {
        const char c = bytes[i];
        switch (p.State) {
        case 1:
            p.Text = QByteArray(1, c);
            p.State = 2;
            break;
        case 2:
        case 3:
        case 4:
            p.Text += c;
            ++p.State;
            break;
        case 5:
            if (c != ' ')
                p.State = 6;
            break;
        case 6:
            if (c == ' ')
                p.State = 7;
            break;
        case 7:
            if (c != ' ') {
                p.Text += c;
                p.State = 8;
            }
            break;
        case 8:
            p.Text += c;
            p.State = 9;
            break;
        case 9:
            p.Text += c;
            if (p.Text == "HTTP200") {
                p.State = 10;
                p.AuthRequired = false;
            } else if (p.Text == "HTTP407") {
                p.State = 10;
                p.AuthRequired = true;
            } else {
                p.State = -1;
            }
            break;
        case 10:
            if (c == '\n')
                p.State = 11;
            break;
        case 11:
            if (c == '\n') {
                if (!p.AuthRequired)
                    p.State = 0; // tunnel open; later bytes of this read are dropped
                else
                    p.State = haveCredentials ? 1000 : -1;
            } else if (c != '\r') {
                p.State = 10;
            }
            break;
        default:
            break;
        }
    }
    return i;
}

void TTCPCli::ParseConnectReply(const char *p, std::int64_t n)
{
    // The parse state lives in members between reads and is copied back afterwards.
    TConnectReplyParse parse{m_connectState, m_tunnelText, m_authRequired};
    ParseConnectReplyBytes(parse, p, n, !ProxyAuthStr.isEmpty());
    m_connectState = parse.State;
    m_tunnelText = parse.Text;
    m_authRequired = parse.AuthRequired;
    // Each failed outcome closes the socket, recording the text, and then throws.
    if (m_connectState == 1000) {
        Fail(QStringLiteral("Erro na autenticação no proxy http"));
        throw Error("Erro na autenticação no proxy http");
    }
    if (m_connectState < 0) {
        Fail(QStringLiteral("Erro na conexao com proxy"));
        throw Error("Erro na conexao com proxy");
    }
    if (m_connectState == 0) {
        StopCountdown();
        Fire(OnReadyToSendData);
    }
}

void TTCPCli::SendSocksRequest()
{
    if (m_finalHost.isEmpty()) {
        Fail(QStringLiteral("nome de host final invalido"));
        throw Error("nome de host final invalido");
    }
    const std::string host = m_finalHost.toStdString();
    std::uint32_t addr = 0;
    // A numeric destination needs no look-up.
    if (ParseDottedQuad(host, addr)) {
        SendSocksRequestTo(addr, false);
        return;
    }
    if (!UsaDNSAssincrono) {
        // The synchronous look-up blocks until it answers.
        SocksLookupDone(ResolveHost(host));
        return;
    }
    QPointer<TTCPCli> self(this);
    m_socksLookupId = StartHostLookup(host, [self](const TLookupResult &r) {
        if (self)
            runCommand(nullptr, [&] {
                // Cleared before handling, so the result is not taken as still pending.
                self->m_socksLookupId = 0;
                self->SocksLookupDone(r);
            });
    });
    if (m_socksLookupId == 0)
        SocksLookupDone(TLookupResult{});
}

void TTCPCli::SocksLookupDone(const TLookupResult &r)
{
    // The connection closed while the look-up ran, so the result is ignored.
    if (m_state != TTcpCmpState::CONNECTED)
        return;
    if (r.error == TLookupError::None) {
        SendSocksRequestTo(r.address, false);
        return;
    }
    if (r.error == TLookupError::NoData) {
        // SOCKS4a: the server resolves the name sent after the user id.
        SendSocksRequestTo(0x00000001u, true);
        return;
    }
    const QString text = QStringLiteral("Host %1 não encontrado").arg(m_finalHost);
    // With no status handler, the failure is thrown after the close.
    if (!OnConnectStatus) {
        Fail(text);
        throw Error("Nome Host final invalido");
    }
    FireStatus(TConnectStatus::HostNotFound);
    StopSockets();
    Fail(text);
}

void TTCPCli::SendSocksRequestTo(std::uint32_t address, bool withName)
{
    QByteArray req;
    // The SOCKS4 layout is: version 4, command 1 (connect), the port and address in big-endian
    // order, then the user id ended by NUL. Example: port 8080 gives the bytes 0x1F 0x90.
    req += char(4);
    req += char(1);
    req += char(m_finalPort >> 8 & 0xFF);
    req += char(m_finalPort & 0xFF);
    req += char(address >> 24 & 0xFF);
    req += char(address >> 16 & 0xFF);
    req += char(address >> 8 & 0xFF);
    req += char(address & 0xFF);
    req += SocksUser.toUtf8();
    req += char(0);
    if (withName) {
        req += m_finalHost.toUtf8();
        req += char(0);
    }
    SendData(req.constData(), req.size());
}

// The state counts reply bytes starting at 1 and carries over between reads. Byte 1 must be 0 and
// byte 2 must be 0x5A. Reaching state 9 after byte 8 means the request was granted.
TSocksReply CheckSocksReplyBytes(int &state, const char *bytes, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((state == 1 && b != 0) || (state == 2 && b != 0x5A)) {
            state = 0;
            return TSocksReply::Refused; // nothing more of this read is looked at
        }
        if (++state > 8) {
            state = 0;
            return TSocksReply::Granted; // the rest of the read is dropped
        }
    }
    return TSocksReply::Pending;
}

void TTCPCli::CheckSocksReply(const char *p, std::int64_t n)
{
    switch (CheckSocksReplyBytes(m_socksState, p, n)) {
    case TSocksReply::Refused: {
        // The status handler may close the connection. In that case Fail is skipped.
        const std::uint64_t gen = m_generation;
        QPointer<TTCPCli> self(this);
        FireStatus(TConnectStatus::SocksRefused);
        if (self && gen == m_generation)
            Fail(QStringLiteral("Pedido recusado pelo servidor SOCKS"));
        return;
    }
    case TSocksReply::Granted:
        StopCountdown();
        Fire(OnReadyToSendData);
        return;
    case TSocksReply::Pending:
        return;
    }
}

void TTCPCli::OnReadable()
{
    runCommand(nullptr, [this] {
        if (m_fd < 0 || m_state != TTcpCmpState::CONNECTED)
            return;
        // While a tunnel is being set up, the client reads the reply itself and the user sees no
        // data.
        if (m_connectState >= 1 || m_socksState >= 1) {
            char buf[kTunnelBuf];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            // 0 means the peer closed; a negative value is a real error.
            if (n <= 0) {
                // The proxy went away before the tunnel opened.
                Fail(m_connectState >= 1 ? QStringLiteral("Erro na conexao com proxy")
                                         : QStringLiteral("Pedido recusado pelo servidor SOCKS"));
                return;
            }
            if (m_connectState >= 1)
                ParseConnectReply(buf, n);
            else
                CheckSocksReply(buf, n);
            return;
        }
        QPointer<TTCPCli> self(this);
        const std::uint64_t gen = m_generation;
        // Reset so the code can tell whether the handler called ReceiveData.
        m_readCalled = false;
        Fire(OnDataReceived);
        if (!self || gen != m_generation || m_fd < 0)
            return;
        if (!m_readCalled) {
            // Nobody read: drop a buffer's worth so the notifier can settle and
            // the end of the stream is seen.
            char buf[4096];
            ReceiveData(buf, sizeof buf);
        }
        // The end of the stream is acted on only after the handler has seen the last data.
        if (m_peerEnded)
            PeerEnded();
    });
}

std::int64_t TTCPCli::ReceiveData(void *Buffer, std::int64_t Size)
{
    // Set even when nothing is returned, because any call counts as a read.
    m_readCalled = true;
    if (m_fd < 0 || Size <= 0 || m_peerEnded)
        return 0;
    const ssize_t n = ::recv(m_fd, Buffer, static_cast<std::size_t>(Size), 0);
    if (n > 0)
        return n;
    if (n == 0) {
        m_peerEnded = true; // all data was read before the orderly end shows
        return 0;
    }
    const int err = errno;
    // Nothing is waiting right now; this is not a failure.
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
        return 0;
    // A reset or another error: the connection cannot go on. Closing here
    // could pull the socket from under the caller, so it happens next.
    if (IsConnectionLoss(err)) {
        FailLater(QString());
    } else {
        FailLater(QStringLiteral("Erro: FD_READ"));
        QMetaObject::invokeMethod(
            this, [] { prompter().ErrorBox(nullptr, QStringLiteral("Erro: FD_READ")); }, Qt::QueuedConnection);
    }
    // Reading stops while the deferred failure is pending.
    m_peerEnded = false;
    if (m_readN)
        m_readN->setEnabled(false);
    return 0;
}

void TTCPCli::PeerEnded()
{
    // Moves the state back to WSASTARTED before the handlers run, so they see the connection as
    // ended.
    m_peerEnded = false;
    if (m_state == TTcpCmpState::CONNECTED || m_state == TTcpCmpState::CONNECTING)
        m_state = TTcpCmpState::WSASTARTED;
    const std::uint64_t gen = m_generation;
    QPointer<TTCPCli> self(this);
    FireStatus(TConnectStatus::Closed);
    if (self && gen == m_generation)
        CloseSocket();
}

std::int64_t TTCPCli::SendData(const void *Buffer, std::int64_t Len)
{
    // Sends nothing unless the tunnel or plain connection is CONNECTED.
    if (m_fd < 0 || m_state != TTcpCmpState::CONNECTED || Len <= 0)
        return 0;
    const auto *p = static_cast<const char *>(Buffer);
    if (QueuedBytes() > 0) { // keep the order of the bytes
        m_out.append(p, Len);
        return Len;
    }
    // MSG_NOSIGNAL makes a write to a closed peer return EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(m_fd, p, static_cast<std::size_t>(Len), MSG_NOSIGNAL);
    if (n == Len)
        return Len;
    std::int64_t sent = n;
    if (n < 0) {
        const int err = errno;
        if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) {
            FailLater(IsConnectionLoss(err) ? QString() : QStringLiteral("Erro:FD_WRITE"));
            return 0;
        }
        sent = 0;
    }
    // Only the unsent tail is queued. Example: with Len 10000 and 6000 bytes sent, 4000 bytes wait
    // and the result is still 10000.
    m_out = QByteArray(p + sent, Len - sent);
    m_outPos = 0;
    UpdateWriteNotifier();
    // The socket is full: the rest waits in the queue.
    if (OnStopSending)
        Fire(OnStopSending);
    else
        Fire(OnSendError);
    // The handler may have closed the connection.
    return m_fd < 0 ? 0 : Len;
}

void TTCPCli::FlushQueue()
{
    // m_outPos moves forward past each partial send, so a later writable event resumes at the
    // first unsent byte.
    while (QueuedBytes() > 0) {
        const ssize_t n = ::send(m_fd, m_out.constData() + m_outPos, static_cast<std::size_t>(QueuedBytes()),
                                 MSG_NOSIGNAL);
        if (n < 0) {
            const int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
                return;
            if (IsConnectionLoss(err)) {
                Fail(QString());
                return;
            }
            // A connection loss closes with an empty text. Any other error closes and then throws.
            Fail(QStringLiteral("Erro:FD_WRITE"));
            throw Error("Erro:FD_WRITE");
        }
        m_outPos += n;
    }
    m_out.clear();
    m_outPos = 0;
    UpdateWriteNotifier();
}

void TTCPCli::UpdateWriteNotifier()
{
    // The notifier is level-triggered. Left on with nothing to send, it would fire continuously.
    if (m_writeN)
        m_writeN->setEnabled(m_state == TTcpCmpState::CONNECTING || QueuedBytes() > 0);
}

void TTCPCli::StartCountdown()
{
    // TimeOutSecs of 0 or less runs no count.
    m_countdown = TimeOutSecs;
    if (m_countdown > 0)
        m_timer.start();
    else
        m_timer.stop();
}

void TTCPCli::StopCountdown()
{
    m_timer.stop();
    m_countdown = 0;
}

void TTCPCli::Tick()
{
    // Example: with TimeOutSecs 30, ticks 1..29 report 29..1 seconds left, and tick 30 reaches 0
    // and ends the attempt.
    if (--m_countdown > 0) {
        if (OnConnectTimeoutCount) {
            if (const TTimeOutNotify f = OnConnectTimeoutCount)
                f(this, m_countdown);
        } else {
            NetBeep();
        }
        return;
    }
    m_timer.stop();
    // The look-up is still unanswered, so the attempt ends as host not found and the Error is
    // thrown.
    if (m_lookupId != 0) {
        Fail(QStringLiteral("Host %1 não encontrado").arg(m_remoteHost));
        throw Error(kHostNotFoundBox);
    }
    QPointer<TTCPCli> self(this);
    Fail(QStringLiteral("Tempo limite esgotado"));
    // Fail fires OnCloseSocket, whose handler may destroy the client.
    if (self)
        Fire(OnConnectTimeout);
}

void TTCPCli::CancelLookup()
{
    if (m_lookupId != 0)
        CancelHostLookup(m_lookupId);
    if (m_socksLookupId != 0)
        CancelHostLookup(m_socksLookupId);
    m_lookupId = 0;
    m_socksLookupId = 0;
}

void TTCPCli::CloseConnection()
{
    StopCountdown();
    CancelLookup(); // silently: closing is how the user stops a look-up
    CloseSocket();
}

void TTCPCli::CloseSocket()
{
    // Incrementing the generation makes every queued post and every in-progress check for the old
    // connection stale.
    ++m_generation;
    CancelLookup();
    if (m_fd >= 0) {
        // Notifiers go first, and later: this may run inside their own slot.
        for (QSocketNotifier *n : {m_readN, m_writeN}) {
            if (n) {
                n->setEnabled(false);
                n->disconnect(this);
                n->deleteLater();
            }
        }
        m_readN = m_writeN = nullptr;
        ::close(m_fd);
        m_fd = -1;
    }
    m_out.clear();
    m_outPos = 0;
    // The tunnel states return to 0, so a later connection starts without a tunnel in progress.
    m_connectState = 0;
    m_socksState = 0;
    m_peerEnded = false;
    if (m_state == TTcpCmpState::CONNECTING || m_state == TTcpCmpState::CONNECTED)
        m_state = TTcpCmpState::WSASTARTED;
    // Fired on every call, including when no socket was open.
    Fire(OnCloseSocket);
}

void TTCPCli::Fail(const QString &text)
{
    // The flag and text stay set until the next OpenConnection.
    m_failed = true;
    m_failureText = text;
    StopCountdown();
    CloseSocket();
}

void TTCPCli::FailLater(const QString &text)
{
    // Runs after the current call returns, and only if no close has happened in between.
    const std::uint64_t gen = m_generation;
    QPointer<TTCPCli> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, gen, text] {
            if (self && gen == self->m_generation)
                runCommand(nullptr, [&] { self->Fail(text); });
        },
        Qt::QueuedConnection);
}

} // namespace bsv
