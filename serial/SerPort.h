#pragma once
// The serial port component: one port of the port core behind properties and
// events. Every negative result of the core becomes an exception
// (CheckPortResult); the core's notifications reach the component's events on
// the thread that owns it (the user-interface thread) through a small notifier
// object of its own.
#include "serial/SerCore.h"
#include "serial/SerExcept.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace bsv {

namespace SerTypes {
Q_NAMESPACE
enum TDeviceLayer { dlNone, dlComm, dlFossil, dlWin32, dlWinsock, dlOther };
Q_ENUM_NS(TDeviceLayer)
enum TParity { pNone, pOdd, pEven, pMark, pSpace };
Q_ENUM_NS(TParity)
enum TDispatcherMode { dNone, dTimer, dCommEvents, dAuto, dWin32 };
Q_ENUM_NS(TDispatcherMode)
enum TTapiMode { tmNone, tmAuto, tmOn, tmOff };
Q_ENUM_NS(TTapiMode)
enum THWFlowOptions { hwfUseDTR, hwfUseRTS, hwfRequireDSR, hwfRequireCTS };
Q_ENUM_NS(THWFlowOptions)
enum TSWFlowOptions { swfNone, swfReceive, swfTransmit, swfBoth };
Q_ENUM_NS(TSWFlowOptions)
enum TTraceLogState { tlOff, tlOn, tlDump, tlAppend, tlClear, tlPause };
Q_ENUM_NS(TTraceLogState)
} // namespace SerTypes
using namespace SerTypes;

// A set of THWFlowOptions: bit (1 << option).
using THWFlowOptionSet = unsigned;
constexpr THWFlowOptionSet HWFlow(THWFlowOptions o) { return 1u << o; }

class TSerCustomComPort;
class TComWindow;

using TTriggerEvent = std::function<void(QObject *cp, unsigned msg, unsigned triggerHandle, unsigned data)>;
using TTriggerAvailEvent = std::function<void(QObject *cp, unsigned count)>;
using TTriggerHandleEvent = std::function<void(QObject *cp, unsigned triggerHandle)>;
using TTriggerDataEvent = TTriggerHandleEvent;
using TTriggerStatusEvent = TTriggerHandleEvent;
using TTriggerTimerEvent = TTriggerHandleEvent;
using TTriggerLineErrorEvent = std::function<void(QObject *cp, unsigned error, bool lineBreak)>;
using TWaitCharEvent = std::function<void(QObject *cp, char c)>;
using TSerNotifyEvent = std::function<void(QObject *cp)>;
// The device went away or failed while open: the port is closed already;
// errorCode is the system error (EIO for a hang-up).
using TPortErrorEvent = std::function<void(QObject *cp, int errorCode)>;
// A registered user without a notification object: (user data, port, opening).
using TPortUserCallback = std::function<void(void *userData, TSerCustomComPort *port, bool opening)>;

// Event types a registered user's object receives on opening and closing.
constexpr int PortOpenEventType = 32264;
constexpr int PortClosingEventType = 32265;

class TSerCustomComPort : public QObject {
    Q_OBJECT
public:
    explicit TSerCustomComPort(QObject *owner = nullptr);
    ~TSerCustomComPort() override;

    // How exceptions raised by event handlers are shown: the application
    // installs one that shows a message box; the default writes to stderr.
    static void SetExceptionHandler(std::function<void(const std::exception &)> handler);
    // The component serving a port handle 1..100, or null.
    static TSerCustomComPort *ComPortTable(int handle);

    // Properties.
    TDeviceLayer DeviceLayer() const { return m_deviceLayer; }
    void SetDeviceLayer(TDeviceLayer v);
    int ComNumber() const { return m_comNumber; }
    void SetComNumber(int v);
    int Baud() const { return m_baud; }
    void SetBaud(int v);
    TParity Parity() const { return m_parity; }
    void SetParity(TParity v);
    int DataBits() const { return m_dataBits; }
    void SetDataBits(int v);
    int StopBits() const { return m_stopBits; }
    void SetStopBits(int v);
    int InSize() const { return m_inSize; }
    void SetInSize(int v);
    int OutSize() const { return m_outSize; }
    void SetOutSize(int v);
    bool AutoOpen = true;
    TDispatcherMode DispatcherMode() const { return m_dispatcherMode; }
    void SetDispatcherMode(TDispatcherMode v);
    bool Open() const { return m_open; }
    void SetOpen(bool v);
    bool DTR() const { return m_dtr; }
    void SetDTR(bool v);
    bool RTS() const { return m_rts; }
    void SetRTS(bool v);
    THWFlowOptionSet HWFlowOptions() const { return m_hwFlow; }
    void SetHWFlowOptions(THWFlowOptionSet v);
    TSWFlowOptions SWFlowOptions() const { return m_swFlow; }
    void SetSWFlowOptions(TSWFlowOptions v);
    char XOnChar() const { return m_xon; }
    void SetXOnChar(char v);
    char XOffChar() const { return m_xoff; }
    void SetXOffChar(char v);
    int BufferFull() const { return m_bufferFull; }
    void SetBufferFull(int v);
    int BufferResume() const { return m_bufferResume; }
    void SetBufferResume(int v);
    TTraceLogState Tracing() const { return m_tracing; }
    void SetTracing(TTraceLogState v);
    int TraceSize() const { return m_traceSize; }
    void SetTraceSize(int v);
    std::string TraceName = "VURN.TRC";
    bool TraceHex = true;
    TTraceLogState Logging() const { return m_logging; }
    void SetLogging(TTraceLogState v);
    int LogSize() const { return m_logSize; }
    void SetLogSize(int v);
    std::string LogName = "VURN.LOG";
    bool LogHex = true;
    bool UseMSRShadow() const { return m_useMSRShadow; }
    virtual void SetUseMSRShadow(bool v);
    bool UseEventWord() const { return m_useEventWord; }
    void SetUseEventWord(bool v);
    int TriggerLength() const { return m_triggerLength; }
    void SetTriggerLength(int v);
    int CommNotificationLevel() const { return m_notifyLevel; }
    void SetCommNotificationLevel(int v);
    TTapiMode TapiMode = tmAuto;
    int Tag = 0;

    // Events.
    TTriggerEvent OnTrigger;
    TTriggerAvailEvent OnTriggerAvail;
    TTriggerDataEvent OnTriggerData;
    TTriggerStatusEvent OnTriggerStatus;
    TTriggerTimerEvent OnTriggerTimer;
    TTriggerLineErrorEvent OnTriggerLineError;
    TSerNotifyEvent OnTriggerModemStatus;
    TSerNotifyEvent OnTriggerOutbuffFree;
    TSerNotifyEvent OnTriggerOutbuffUsed;
    TSerNotifyEvent OnTriggerOutSent;
    TWaitCharEvent OnWaitChar;
    TSerNotifyEvent OnPortOpen;
    TSerNotifyEvent OnPortClose;
    TPortErrorEvent OnPortError;

    // The device-layer hook used for dlOther.
    std::function<void()> DeviceLayerHook;
    // Passed to the core's extended open with tmOn (an existing device, <= 0: none).
    int ExtraOpenParam = 0;

    // Operations.
    char ReadChar();
    int EnsureOpen();
    int Handle() const { return m_handle; }
    // Queues bytes for sending.
    void PutBlock(const void *data, int len);
    void PutString(const std::string &s) { PutBlock(s.data(), static_cast<int>(s.size())); }
    int CharsAvailable();
    void ProcessCommunications();

    void InitTracing(int size);
    void DumpTrace(const std::string &fileName, bool hex);
    void AppendTrace(const std::string &fileName, bool hex);
    void ClearTracing();
    void AbortTracing();
    void StartTracing();
    void StopTracing();
    void InitLogging(int size);
    void DumpLog(const std::string &fileName, bool hex);
    void AppendLog(const std::string &fileName, bool hex);
    void ClearLogging();
    void AbortLogging();
    void StartLogging();
    void StopLogging();

    // Users told of opening and closing: an object receiving events of types
    // PortOpenEventType / PortClosingEventType, or a callback.
    void RegisterUser(QObject *window, TPortUserCallback callback = {}, void *userData = nullptr);
    void DeregisterUser(QObject *window, void *userData = nullptr);

    // Loading: while loading, errors are returned, not raised, and writing Open
    // true only marks it; Loaded opens the port afterwards.
    void BeginLoading() { m_loading = true; }
    virtual void Loaded();
    bool Loading() const { return m_loading; }

    virtual void Assign(const TSerCustomComPort &source);

    // Runs the core's notification; called on the owning thread by the notifier.
    void ComWindowProc(unsigned msg, std::uint32_t wParam, std::int32_t lParam);
    // A handler of this component is running (no new delivery starts meanwhile).
    bool InHandler() const { return m_busy->load() > 0; }

protected:
    virtual void InitializeDeviceLayer();
    virtual void DeviceLayerChanged() {}
    virtual int OpenDevice();
    virtual void ValidateComNumber();
    virtual void Trigger(unsigned msg, unsigned triggerHandle, unsigned data);
    virtual void TriggerAvail(unsigned count);
    virtual void TriggerData(unsigned triggerHandle);
    virtual void TriggerStatus(unsigned triggerHandle);
    virtual void TriggerTimer(unsigned triggerHandle);
    virtual void TriggerLineError(unsigned error, bool lineBreak);
    virtual void TriggerModemStatus();
    virtual void TriggerOutbuffFree();
    virtual void TriggerOutbuffUsed();
    virtual void TriggerOutSent();
    virtual void WaitChar(char c);
    virtual void PortError(int errorCode);
    virtual void ClosePort();
    virtual void NotifyPortOpen();
    virtual void NotifyPortClosing();
    virtual void InitPort();
    virtual void InitOpenPort();

private:
    int Check(int code) const { return CheckPortResult(m_loading, code); }
    bool Applies(bool equal) const { return !equal || m_force; }
    void ApplyOpenSettings();
    void ApplyLineSettings(const std::function<void()> &undo);
    void FinishOpen();
    void ApplyTraceState(TTraceLogState v, bool log);
    void RerunFlowSetters();
    void ShowException(const std::exception &e);
    // The closing itself, with the users told first through notifyClosing;
    // the destructor runs it with NotifyUsersClosing, calling no virtual.
    void ShutPort(const std::function<void()> &notifyClosing);
    void NotifyUsersClosing();
    static void ScheduleReap();

    TDeviceLayer m_deviceLayer = dlWin32;
    int m_comNumber = 0;
    int m_baud = 19200;
    TParity m_parity = pNone;
    int m_dataBits = 8;
    int m_stopBits = 1;
    int m_inSize = 4096;
    int m_outSize = 4096;
    TDispatcherMode m_dispatcherMode = dWin32;
    bool m_open = false;
    bool m_dtr = true;
    bool m_rts = true;
    THWFlowOptionSet m_hwFlow = 0;
    TSWFlowOptions m_swFlow = swfNone;
    char m_xon = 17;
    char m_xoff = 19;
    int m_bufferFull = 0;
    int m_bufferResume = 0;
    TTraceLogState m_tracing = tlOff;
    int m_traceSize = 10000;
    TTraceLogState m_logging = tlOff;
    int m_logSize = 10000;
    bool m_useMSRShadow = true;
    bool m_useEventWord = true;
    int m_triggerLength = 1;
    int m_notifyLevel = 10;

    bool m_force = false;
    bool m_openPending = false;
    bool m_internalOpen = false;
    bool m_loading = false;
    bool m_option2 = false;
    int m_handle = 0;
    unsigned m_generation = 0;
    std::shared_ptr<TSavedTriggers> m_savedTriggers;
    struct User {
        QObject *window;
        TPortUserCallback callback;
        void *data;
    };
    std::vector<User> m_users;
    TComWindow *m_window = nullptr;
    std::shared_ptr<std::atomic<int>> m_busy = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<TSerCustomComPort *> m_self = std::make_shared<TSerCustomComPort *>(this);

    friend class TComWindow;
};

// The component with its properties published.
class TSerComPort : public TSerCustomComPort {
    Q_OBJECT
    Q_PROPERTY(bsv::SerTypes::TDeviceLayer DeviceLayer READ DeviceLayer WRITE SetDeviceLayer)
    Q_PROPERTY(int ComNumber READ ComNumber WRITE SetComNumber)
    Q_PROPERTY(int Baud READ Baud WRITE SetBaud)
    Q_PROPERTY(bsv::SerTypes::TParity Parity READ Parity WRITE SetParity)
    Q_PROPERTY(int DataBits READ DataBits WRITE SetDataBits)
    Q_PROPERTY(int StopBits READ StopBits WRITE SetStopBits)
    Q_PROPERTY(int InSize READ InSize WRITE SetInSize)
    Q_PROPERTY(int OutSize READ OutSize WRITE SetOutSize)
    Q_PROPERTY(bool AutoOpen MEMBER AutoOpen)
    Q_PROPERTY(bsv::SerTypes::TDispatcherMode DispatcherMode READ DispatcherMode WRITE SetDispatcherMode)
    Q_PROPERTY(bool Open READ Open WRITE SetOpen)
    Q_PROPERTY(bool DTR READ DTR WRITE SetDTR)
    Q_PROPERTY(bool RTS READ RTS WRITE SetRTS)
    Q_PROPERTY(unsigned HWFlowOptions READ HWFlowOptions WRITE SetHWFlowOptions)
    Q_PROPERTY(bsv::SerTypes::TSWFlowOptions SWFlowOptions READ SWFlowOptions WRITE SetSWFlowOptions)
    Q_PROPERTY(int BufferFull READ BufferFull WRITE SetBufferFull)
    Q_PROPERTY(int BufferResume READ BufferResume WRITE SetBufferResume)
    Q_PROPERTY(bsv::SerTypes::TTraceLogState Tracing READ Tracing WRITE SetTracing)
    Q_PROPERTY(int TraceSize READ TraceSize WRITE SetTraceSize)
    Q_PROPERTY(bool TraceHex MEMBER TraceHex)
    Q_PROPERTY(bsv::SerTypes::TTraceLogState Logging READ Logging WRITE SetLogging)
    Q_PROPERTY(int LogSize READ LogSize WRITE SetLogSize)
    Q_PROPERTY(bool LogHex MEMBER LogHex)
    Q_PROPERTY(bool UseMSRShadow READ UseMSRShadow WRITE SetUseMSRShadow)
    Q_PROPERTY(bool UseEventWord READ UseEventWord WRITE SetUseEventWord)
    Q_PROPERTY(int TriggerLength READ TriggerLength WRITE SetTriggerLength)
    Q_PROPERTY(int CommNotificationLevel READ CommNotificationLevel WRITE SetCommNotificationLevel)
    Q_PROPERTY(bsv::SerTypes::TTapiMode TapiMode MEMBER TapiMode)
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    using TSerCustomComPort::TSerCustomComPort;
};

} // namespace bsv
