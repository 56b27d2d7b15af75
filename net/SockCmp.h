#pragma once
// Non-blocking TCP client driven by the user-interface thread's event loop:
// host look-up (on a worker thread when asynchronous), non-blocking connect,
// events for connection, readable data and close, a one-second time-out
// count, and an optional HTTP CONNECT tunnel or SOCKS4/4a request made before
// the user is told that data may be sent.
#include "net/HostLookup.h"
#include "net/NetEvents.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>

class QSocketNotifier;

namespace bsv {

enum class TTcpCmpState { IDLE, WSASTARTED, CONNECTING, CONNECTED };

enum class TConnectStatus {
    Resolving = 0,    // resolving the host
    HostNotFound = 1, // host not found
    Contacting = 2,   // host resolved, contacting it
    Connected = 3,
    Closed = 4,
    SocksRefused = 5, // the SOCKS server refused the request
};

// The user's attention for a failure or a time-out count.
void NetBeep();
// What NetBeep does (the application's beep); tests replace it to count beeps.
std::function<void()> &NetBeepFunction();

using TConnectStatusNotify = std::function<void(QObject *Sender, TConnectStatus aStatus)>;
using TTimeOutNotify = std::function<void(QObject *Sender, int SecsLeft)>;

// Service and protocol names, the port and the connection state.
class TTCPComponent : public QObject {
public:
    explicit TTCPComponent(QObject *parent = nullptr);

    bool AutoStart = false; // open the connection in Loaded()

    const QString &ServiceName() const { return m_serviceName; }
    void SetServiceName(const QString &s); // at most 40 characters
    const QString &ProtoName() const { return m_protoName; }
    void SetProtoName(const QString &s);   // at most 40 characters
    int ServerPort() const { return m_serverPort; }
    void SetServerPort(int port);          // 0 (look up by service) to 65535
    TTcpCmpState TcpState() const { return m_state; }

protected:
    void StartSockets();
    void StopSockets();
    // Fills ServerPort from the service and protocol names when it is 0.
    bool LookupPort();

    TTcpCmpState m_state = TTcpCmpState::IDLE;

private:
    QString m_serviceName;
    QString m_protoName = QStringLiteral("tcp");
    int m_serverPort = 0;
};

class TTCPCli : public TTCPComponent {
public:
    explicit TTCPCli(QObject *parent = nullptr);
    ~TTCPCli() override;

    // Host to connect to (the proxy when tunnelling), at most 120 characters.
    const QString &RemoteHostName() const { return m_remoteHost; }
    void SetRemoteHostName(const QString &s);
    // Destination behind the proxy or SOCKS server, at most 40 characters.
    const QString &FinalHostName() const { return m_finalHost; }
    void SetFinalHostName(const QString &s);
    int FinalPort() const { return m_finalPort; }
    void SetFinalPort(int port); // 0 to 65535; 1..65535 when a tunnel is opened

    bool Proxy = false;       // open an HTTP CONNECT tunnel after connecting
    bool SocksClient = false; // send a SOCKS4/4a request after connecting
    QString SocksUser = QStringLiteral("TCP");
    QString ProxyAuthStr;     // "user:password" for the CONNECT request
    // Seconds allowed for look-up, connect and tunnel; 0 = none. Users of the
    // client bound their wait for replies with it too.
    int TimeOutSecs = 30;
    bool UsaDNSAssincrono = true;

    TNotifyEvent OnStopSending;
    TNotifyEvent OnReadyToSendData;
    TNotifyEvent OnDataReceived;
    TNotifyEvent OnCloseSocket;
    TNotifyEvent OnConnect;
    TNotifyEvent OnConnectTimeout;
    TNotifyEvent OnSendError;
    TConnectStatusNotify OnConnectStatus;
    TTimeOutNotify OnConnectTimeoutCount;

    // Starts look-up and connect. False when already connecting or connected,
    // or when the host or service cannot be found at once. Throws Error on
    // invalid names and when no socket can be made.
    virtual bool OpenConnection();
    // Stops the count, cancels a pending look-up silently, closes the socket
    // and fires OnCloseSocket.
    virtual void CloseConnection();
    // One receive of at most Size bytes; 0 when nothing is there, the peer
    // has ended or an error occurred (the client then closes by itself).
    virtual std::int64_t ReceiveData(void *Buffer, std::int64_t Size);
    // Sends Len bytes; what the socket cannot take now is queued and sent
    // when it becomes writable. The result is Len, or 0 without a socket or
    // after a failure.
    virtual std::int64_t SendData(const void *Buffer, std::int64_t Len);

    // Opens the connection when AutoStart is set (the end of loading).
    void Loaded();

    // Why the last connection or attempt ended abnormally (refusal, unknown
    // host, time-out, reset, tunnel failure); cleared by OpenConnection.
    bool Failed() const { return m_failed; }
    // The text for the failure; empty for a reset or another interruption.
    const QString &FailureText() const { return m_failureText; }

    bool LookupPending() const { return m_lookupId != 0; }
    std::int64_t QueuedBytes() const { return m_out.size() - m_outPos; }

private:
    int ResolveSync();
    int ResolveAsync();
    void LookupDone(const TLookupResult &r);
    void SocksLookupDone(const TLookupResult &r);
    bool ConnectResolved();
    void CreateSocketAndConnect();
    void OnWritable();
    void OnReadable();
    void ConnectFinished(int soError);
    void ReadyToSend();
    void SendConnectRequest();
    void ParseConnectReply(const char *p, std::int64_t n);
    void SendSocksRequest();
    void SendSocksRequestTo(std::uint32_t address, bool withName);
    void CheckSocksReply(const char *p, std::int64_t n);
    void FlushQueue();
    void PeerEnded();
    void StartCountdown();
    void StopCountdown();
    void Tick();
    void CloseSocket();
    void Fail(const QString &text);
    void FailLater(const QString &text);
    void UpdateWriteNotifier();
    void CancelLookup();
    void Fire(const TNotifyEvent &ev);
    void FireStatus(TConnectStatus s);

    QString m_remoteHost, m_finalHost;
    int m_finalPort = 0;

    int m_fd = -1;
    QSocketNotifier *m_readN = nullptr;
    QSocketNotifier *m_writeN = nullptr;
    std::uint32_t m_address = 0;     // host byte order
    std::uint64_t m_lookupId = 0;    // main host
    std::uint64_t m_socksLookupId = 0;
    std::uint64_t m_generation = 0;  // bumped on every close: stale posts are dropped
    QTimer m_timer;
    int m_countdown = 0;

    QByteArray m_out; // bytes the socket could not take yet
    std::int64_t m_outPos = 0;

    QByteArray m_tunnelText;
    int m_connectState = 0; // 0 none/done, 1 request due or reply expected, 2..11 parse, -1 failed, 1000 auth refused
    bool m_authRequired = false;
    int m_socksState = 0;   // 0 none/done, 1 request due or reply expected, 2..8 reply bytes

    bool m_readCalled = false;
    bool m_peerEnded = false;
    bool m_failed = false;
    QString m_failureText;
};

} // namespace bsv
