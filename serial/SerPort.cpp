/*
 * Wraps one core port in a Qt component whose properties can be set before or after opening: each
 * setter stores its value and, while the port is open, pushes it to the core, undoing or raising
 * through Check when the core refuses. Opening goes through InitPort or InitOpenPort and then
 * FinishOpen, which replays every stored setting, enters the component in the handle table and
 * installs a TComWindow notifier; ShutPort runs the reverse. The core's dispatcher calls
 * TComWindow::Send, which queues ComWindowProc onto the component's thread and waits, and
 * ComWindowProc turns each message into OnXxx callbacks. A generation counter and a shared busy
 * count keep stale or re-entrant notifications out.
 */
#include "serial/SerPort.h"

#include "serial/SerPosix.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace bsv {

namespace {

// Indexed by handle - 1; FinishOpen fills a slot and ShutPort clears it, and ComWindowProc ignores
// a notification whose slot does not hold the receiving component.
std::array<TSerCustomComPort *, 100> g_comPortTable{};
// Shared by every component; ShowException prints to stderr when it is empty.
std::function<void(const std::exception &)> g_exceptionHandler;
// Owns each notifier after its port closes, until ScheduleReap sees no close pending in the core.
std::vector<std::unique_ptr<TComWindow>> g_retired; // notifiers whose port may still be closing

} // namespace

// The notifier of one open port: lives on the component's thread; the core's
// dispatcher sends it notifications and waits for them to be taken.
class TComWindow : public QObject, public TTriggerWindow {
public:
    // m_self and m_busy are shared with the component, so a queued delivery can still read them
    // after the component is destroyed; the generation ties the notifier to one open.
    TComWindow(TSerCustomComPort *port, unsigned generation)
        : m_self(port->m_self), m_busy(port->m_busy), m_generation(generation)
    {
        // Queued invocations on this object then run in the component's thread event loop, not on
        // the dispatcher thread that calls Send.
        moveToThread(port->thread());
    }

    Result Send(unsigned msg, std::uint32_t wParam, std::int32_t lParam, int timeoutMs,
                const std::atomic<bool> &cancel) override
    {
        // No delivery starts while a handler (or the error box it raised) runs;
        // the dispatcher announces the unread bytes again afterwards.
        if (m_busy->load() > 0)
            return NotDelivered;
        // Shared with the queued lambda so the hand-shake state outlives whichever side finishes
        // first.
        auto p = std::make_shared<Pending>();
        auto self = m_self;
        const unsigned gen = m_generation;
        auto busy = m_busy;
        // States go Waiting to Running to Done, Waiting to Refused from the component's side, or
        // Waiting to Abandoned from this side; each change happens under p->m, so the lambda and
        // the wait loop never both decide.
        QMetaObject::invokeMethod(
            this,
            [p, self, gen, busy, msg, wParam, lParam] {
                TSerCustomComPort *port = *self; // read on the component's thread
                {
                    std::lock_guard lock(p->m);
                    if (p->state == Abandoned)
                        return; // the dispatcher gave up on it: never run late
                    // Refused when another handler is running, the component is gone, or the port
                    // was closed or reopened since this notifier was made.
                    if (busy->load() > 0 || !port || port->m_generation != gen) {
                        p->state = Refused;
                        p->cv.notify_all();
                        return;
                    }
                    p->state = Running;
                }
                // Runs outside the lock so the handler may take as long as it needs and may itself
                // call into the core.
                port->ComWindowProc(msg, wParam, lParam);
                std::lock_guard lock(p->m);
                p->state = Done;
                p->cv.notify_all();
            },
            Qt::QueuedConnection);
        // The timeout applies only while the notification still waits in the queue.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock lock(p->m);
        for (;;) {
            if (p->state == Done)
                return Delivered;
            if (p->state == Refused)
                return NotDelivered;
            // Example: timeoutMs 1000 with the event loop busy for 2 s: after about 1 s the state
            // becomes Abandoned, and the lambda returns at once when it finally runs.
            if (p->state == Waiting && (cancel.load() || std::chrono::steady_clock::now() >= deadline)) {
                p->state = Abandoned;
                return NotDelivered;
            }
            // A running handler is waited for to the end: its reads are counted
            // against this notification.
            p->cv.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

private:
    enum State { Waiting, Running, Done, Refused, Abandoned };
    struct Pending {
        std::mutex m;
        std::condition_variable cv;
        State state = Waiting;
    };
    // Points to the component, or null once the component's destructor has run.
    std::shared_ptr<TSerCustomComPort *> m_self;
    // Count of ComWindowProc calls in progress on the component.
    std::shared_ptr<std::atomic<int>> m_busy;
    unsigned m_generation;
};

TSerCustomComPort::TSerCustomComPort(QObject *owner) : QObject(owner)
{
    // The default hook for dlOther installs the same POSIX layer as dlWin32; users may replace it.
    DeviceLayerHook = [] { InstallPosixDeviceLayer(); };
}

TSerCustomComPort::~TSerCustomComPort()
{
    try {
        // Only this class's own closing runs here: an override of ClosePort
        // or NotifyPortClosing belongs to a part already destroyed.
        if (m_internalOpen)
            ShutPort([this] { NotifyUsersClosing(); });
    } catch (const std::exception &e) {
        // A destructor must not throw, so a failure while closing is only printed.
        std::fprintf(stderr, "Closing serial port: %s\n", e.what());
    }
    *m_self = nullptr; // notifications still queued find no component
}

void TSerCustomComPort::SetExceptionHandler(std::function<void(const std::exception &)> handler)
{
    g_exceptionHandler = std::move(handler);
}

TSerCustomComPort *TSerCustomComPort::ComPortTable(int handle)
{
    // Out-of-range handles give null instead of reading outside the table.
    if (handle < 1 || handle > 100)
        return nullptr;
    return g_comPortTable[static_cast<std::size_t>(handle - 1)];
}

// ---- line settings ----

void TSerCustomComPort::SetDeviceLayer(TDeviceLayer v)
{
    // The layer cannot change under an open port; values other than dlNone, dlWin32 and dlOther
    // are ignored.
    if (m_internalOpen || v == m_deviceLayer)
        return;
    if (v != dlNone && v != dlWin32 && v != dlOther)
        return;
    m_deviceLayer = v;
    DeviceLayerChanged();
}

void TSerCustomComPort::SetComNumber(int v)
{
    if (v == m_comNumber)
        return;
    // Changing the number of an open port closes it and reopens it on the new device with the same
    // triggers.
    const bool wasOpen = m_internalOpen;
    std::shared_ptr<TSavedTriggers> saved;
    TTraceLogState tracing = m_tracing, logging = m_logging;
    if (wasOpen) {
        saved = PortSaveTriggers(m_handle);
        SetOpen(false);
    }
    m_comNumber = v;
    if (wasOpen) {
        // Closing dumps the trace and log and leaves them off; one that was on is turned on again
        // by the reopen, a paused one stays off.
        m_tracing = tracing == tlOn ? tlOn : tlOff;
        m_logging = logging == tlOn ? tlOn : tlOff;
        SetOpen(true);
        if (saved)
            Check(PortRestoreTriggers(m_handle, saved));
    }
}

void TSerCustomComPort::SetBaud(int v)
{
    if (v == m_baud)
        return;
    const int old = m_baud;
    m_baud = v;
    // The undo restores the old value when the open device refuses the new one; it captures a
    // local by reference, which works because it is called before SetBaud returns.
    ApplyLineSettings([&] { m_baud = old; });
}

void TSerCustomComPort::SetParity(TParity v)
{
    if (v == m_parity)
        return;
    const TParity old = m_parity;
    m_parity = v;
    ApplyLineSettings([&] { m_parity = old; });
}

void TSerCustomComPort::SetDataBits(int v)
{
    if (v == m_dataBits)
        return;
    const int old = m_dataBits;
    m_dataBits = v;
    ApplyLineSettings([&] { m_dataBits = old; });
}

void TSerCustomComPort::SetStopBits(int v)
{
    if (v == m_stopBits)
        return;
    const int old = m_stopBits;
    m_stopBits = v;
    ApplyLineSettings([&] { m_stopBits = old; });
}

void TSerCustomComPort::SetInSize(int v)
{
    if (v == m_inSize)
        return;
    m_inSize = v;
    // Both sizes are sent together whenever either changes.
    if (m_internalOpen)
        PortSetQueueSizes(m_handle, m_inSize, m_outSize);
}

void TSerCustomComPort::SetOutSize(int v)
{
    if (v == m_outSize)
        return;
    m_outSize = v;
    if (m_internalOpen)
        PortSetQueueSizes(m_handle, m_inSize, m_outSize);
}

void TSerCustomComPort::SetDispatcherMode(TDispatcherMode v)
{
    // Only while closed, and only dNone or dWin32.
    if (m_internalOpen || (v != dNone && v != dWin32))
        return;
    m_dispatcherMode = v;
}

void TSerCustomComPort::SetDTR(bool v)
{
    if (!Applies(v == m_dtr))
        return;
    m_dtr = v;
    if (m_internalOpen)
        Check(PortSetDtr(m_handle, v));
}

void TSerCustomComPort::SetRTS(bool v)
{
    if (!Applies(v == m_rts))
        return;
    m_rts = v;
    if (m_internalOpen)
        Check(PortSetRts(m_handle, v));
}

// A line setting the device refuses is not kept: the next open would fail on it.
void TSerCustomComPort::ApplyLineSettings(const std::function<void()> &undo)
{
    if (!m_internalOpen)
        return;
    // All four settings go together, so one refused value rejects the whole call.
    const int rc = PortSetLineParams(m_handle, m_baud, m_parity, m_dataBits, m_stopBits);
    // While loading the new value is kept even when refused.
    if (rc < 0 && !m_loading) {
        undo();
        Check(rc);
    }
}

// ---- flow control ----

void TSerCustomComPort::SetHWFlowOptions(THWFlowOptionSet v)
{
    if (!Applies(v == m_hwFlow))
        return;
    // The bits match devflow DtrHandshake, RtsHandshake, OutxDsr and OutxCts.
    unsigned flags = 0;
    if (v & HWFlow(hwfUseDTR))
        flags |= 1;
    if (v & HWFlow(hwfUseRTS))
        flags |= 2;
    if (v & HWFlow(hwfRequireDSR))
        flags |= 4;
    if (v & HWFlow(hwfRequireCTS))
        flags |= 8;
    if (flags != 0) {
        // Zero or out-of-range thresholds default to 90% and 10% of the input size: inSize 4096
        // gives full 3686 and resume 409.
        if (m_bufferFull == 0 || m_bufferFull > m_inSize)
            m_bufferFull = static_cast<int>(m_inSize * 0.9);
        if (m_bufferResume == 0 || m_bufferResume > m_bufferFull)
            m_bufferResume = static_cast<int>(m_inSize * 0.1);
    }
    if (m_internalOpen) {
        if (flags != 0)
            Check(PortSetHwFlow(m_handle, m_bufferFull, m_bufferResume, flags));
        else
            Check(PortClearHwFlow(m_handle));
    }
    // Stored after the core call, so a refusal that throws leaves the old option set in place.
    m_hwFlow = v;
}

void TSerCustomComPort::SetSWFlowOptions(TSWFlowOptions v)
{
    if (!Applies(v == m_swFlow))
        return;
    // swfReceive maps to 2, swfTransmit to 1, swfBoth to 3; anything else clears software flow.
    unsigned flags = v == swfReceive ? 2 : v == swfTransmit ? 1 : v == swfBoth ? 3 : 0;
    if (flags != 0) {
        // Here the defaults are 75% and 25%: inSize 4096 gives 3072 and 1024.
        if (m_bufferFull == 0 || m_bufferFull > m_inSize)
            m_bufferFull = static_cast<int>(m_inSize * 0.75);
        if (m_bufferResume == 0 || m_bufferResume > m_bufferFull)
            m_bufferResume = static_cast<int>(m_inSize * 0.25);
    }
    if (m_internalOpen) {
        if (flags != 0)
            Check(PortSetSwFlow(m_handle, m_bufferFull, m_bufferResume, flags));
        else
            Check(PortClearSwFlow(m_handle));
    }
    m_swFlow = v;
}

void TSerCustomComPort::SetXOnChar(char v)
{
    if (!Applies(v == m_xon))
        return;
    m_xon = v;
    if (m_internalOpen)
        Check(PortSetFlowChars(m_handle, m_xon, m_xoff));
}

void TSerCustomComPort::SetXOffChar(char v)
{
    if (!Applies(v == m_xoff))
        return;
    m_xoff = v;
    if (m_internalOpen)
        Check(PortSetFlowChars(m_handle, m_xon, m_xoff));
}

void TSerCustomComPort::RerunFlowSetters()
{
    // m_force is raised around the two setters so they push their unchanged values again, and is
    // put back even when one throws.
    const bool force = m_force;
    m_force = true;
    try {
        SetHWFlowOptions(m_hwFlow);
        SetSWFlowOptions(m_swFlow);
    } catch (...) {
        m_force = force;
        throw;
    }
    m_force = force;
}

void TSerCustomComPort::SetBufferFull(int v)
{
    if (!Applies(v == m_bufferFull))
        return;
    // A level above the input size becomes 90% of the given value, not of the size: inSize 4096
    // and v 5000 give 4500.
    m_bufferFull = v > m_inSize ? static_cast<int>(v * 0.9) : v;
    RerunFlowSetters();
}

void TSerCustomComPort::SetBufferResume(int v)
{
    if (!Applies(v == m_bufferResume))
        return;
    // A resume level above the full level becomes 10% of the full level: full 3686 and v 4000 give
    // 368.
    m_bufferResume = v > m_bufferFull ? static_cast<int>(m_bufferFull * 0.1) : v;
    RerunFlowSetters();
}

// ---- trace and dispatch log ----

void TSerCustomComPort::ApplyTraceState(TTraceLogState v, bool log)
{
    // Trace and dispatch log share this state machine; log chooses which state, file name, hex
    // flag and core calls are used.
    TTraceLogState &cur = log ? m_logging : m_tracing;
    if (!Applies(v == cur))
        return;
    if (!m_internalOpen) {
        // While closed only the state is stored; any value ordered after tlOn is kept as tlOff.
        cur = v > tlOn ? tlOff : v;
        return;
    }
    // A paused trace still holds its entries, so it counts as active.
    const bool active = cur == tlOn || cur == tlPause;
    const std::string &name = log ? LogName : TraceName;
    const bool hex = log ? LogHex : TraceHex;
    switch (v) {
    case tlOff:
        if (active)
            Check(log ? PortAbortDispatchLog(m_handle) : PortAbortTrace(m_handle));
        cur = tlOff;
        break;
    case tlOn:
        // Resuming a paused trace keeps its entries; from off a fresh buffer of the configured
        // size is made.
        if (cur == tlPause)
            Check(log ? PortStartDispatchLog(m_handle) : PortStartTrace(m_handle));
        else
            Check(log ? PortInitDispatchLog(m_handle, m_logSize) : PortInitTrace(m_handle, m_traceSize));
        cur = tlOn;
        break;
    case tlDump:
    case tlAppend:
        if (active) {
            // Started before writing, which resumes a paused trace; afterwards the component
            // records it as off.
            Check(log ? PortStartDispatchLog(m_handle) : PortStartTrace(m_handle));
            if (v == tlDump)
                Check(log ? PortDumpDispatchLog(m_handle, name, hex) : PortDumpTrace(m_handle, name, hex));
            else
                Check(log ? PortAppendDispatchLog(m_handle, name, hex) : PortAppendTrace(m_handle, name, hex));
        }
        cur = tlOff;
        break;
    case tlClear:
        if (active)
            Check(log ? PortClearDispatchLog(m_handle) : PortClearTrace(m_handle));
        // Clearing leaves the current state unchanged.
        break;
    case tlPause:
        // Pausing has effect only on a running trace.
        if (cur == tlOn) {
            Check(log ? PortStopDispatchLog(m_handle) : PortStopTrace(m_handle));
            cur = tlPause;
        }
        break;
    }
}

void TSerCustomComPort::SetTracing(TTraceLogState v) { ApplyTraceState(v, false); }
void TSerCustomComPort::SetLogging(TTraceLogState v) { ApplyTraceState(v, true); }

void TSerCustomComPort::SetTraceSize(int v)
{
    // Capped at 32760 entries; an active trace is rebuilt at the new size by turning it off and
    // on, so a paused one ends up on.
    v = std::min(v, 32760);
    if (v == m_traceSize)
        return;
    m_traceSize = v;
    if (m_internalOpen && (m_tracing == tlOn || m_tracing == tlPause)) {
        SetTracing(tlOff);
        SetTracing(tlOn);
    }
}

void TSerCustomComPort::SetLogSize(int v)
{
    // Capped at 65520 bytes and rebuilt the same way.
    v = std::min(v, 65520);
    if (v == m_logSize)
        return;
    m_logSize = v;
    if (m_internalOpen && (m_logging == tlOn || m_logging == tlPause)) {
        SetLogging(tlOff);
        SetLogging(tlOn);
    }
}

void TSerCustomComPort::InitTracing(int size)
{
    // Size 0 keeps the current size.
    if (size != 0)
        m_traceSize = std::min(size, 32760);
    // EnsureOpen may open the port first when AutoOpen is set.
    Check(PortInitTrace(EnsureOpen(), m_traceSize));
    m_tracing = tlOn;
}

void TSerCustomComPort::DumpTrace(const std::string &fileName, bool hex)
{
    Check(PortDumpTrace(EnsureOpen(), fileName, hex));
    m_tracing = tlOff;
}

void TSerCustomComPort::AppendTrace(const std::string &fileName, bool hex)
{
    Check(PortAppendTrace(EnsureOpen(), fileName, hex));
    m_tracing = tlOff;
}

void TSerCustomComPort::ClearTracing() { Check(PortClearTrace(EnsureOpen())); }

void TSerCustomComPort::AbortTracing()
{
    Check(PortAbortTrace(EnsureOpen()));
    m_tracing = tlOff;
}

void TSerCustomComPort::StartTracing()
{
    Check(PortStartTrace(EnsureOpen()));
    m_tracing = tlOn;
}

void TSerCustomComPort::StopTracing()
{
    Check(PortStopTrace(EnsureOpen()));
    m_tracing = tlPause;
}

void TSerCustomComPort::InitLogging(int size)
{
    if (size != 0)
        m_logSize = std::min(size, 65520);
    Check(PortInitDispatchLog(EnsureOpen(), m_logSize));
    m_logging = tlOn;
}

void TSerCustomComPort::DumpLog(const std::string &fileName, bool hex)
{
    Check(PortDumpDispatchLog(EnsureOpen(), fileName, hex));
    m_logging = tlOff;
}

void TSerCustomComPort::AppendLog(const std::string &fileName, bool hex)
{
    Check(PortAppendDispatchLog(EnsureOpen(), fileName, hex));
    m_logging = tlOff;
}

void TSerCustomComPort::ClearLogging() { Check(PortClearDispatchLog(EnsureOpen())); }

void TSerCustomComPort::AbortLogging()
{
    Check(PortAbortDispatchLog(EnsureOpen()));
    m_logging = tlOff;
}

void TSerCustomComPort::StartLogging()
{
    Check(PortStartDispatchLog(EnsureOpen()));
    m_logging = tlOn;
}

void TSerCustomComPort::StopLogging()
{
    Check(PortStopDispatchLog(EnsureOpen()));
    m_logging = tlPause;
}

// ---- options ----

void TSerCustomComPort::SetUseMSRShadow(bool v)
{
    if (!Applies(v == m_useMSRShadow))
        return;
    m_useMSRShadow = v;
    if (m_internalOpen)
        Check(v ? PortSetOptions(m_handle, poUseMSRShadow) : PortClearOptions(m_handle, poUseMSRShadow));
}

void TSerCustomComPort::SetUseEventWord(bool v)
{
    if (!Applies(v == m_useEventWord))
        return;
    m_useEventWord = v;
    if (m_internalOpen)
        Check(v ? PortSetOptions(m_handle, poUseEventWord) : PortClearOptions(m_handle, poUseEventWord));
}

void TSerCustomComPort::SetTriggerLength(int v)
{
    if (!Applies(v == m_triggerLength))
        return;
    m_triggerLength = v;
    if (m_internalOpen)
        Check(PortSetAvailThreshold(m_handle, v));
}

void TSerCustomComPort::SetCommNotificationLevel(int v)
{
    if (!Applies(v == m_notifyLevel))
        return;
    m_notifyLevel = v;
    if (m_internalOpen)
        Check(PortSetNotifyLevel(m_handle, v));
}

// ---- opening and closing ----

void TSerCustomComPort::SetOpen(bool v)
{
    if (v == m_open)
        return;
    // While loading the wish is only recorded; Loaded carries it out.
    if (m_loading) {
        m_open = v;
        m_openPending = v;
        return;
    }
    if (!v) {
        ClosePort();
        return;
    }
    // With TapiMode tmOn an existing device handle is opened instead, and the line settings are
    // read back from it.
    if (TapiMode == tmOn)
        InitOpenPort();
    else
        InitPort();
}

void TSerCustomComPort::Loaded()
{
    m_loading = false;
    if (m_openPending) {
        m_openPending = false;
        // m_open is cleared first so SetOpen sees a change and really opens.
        m_open = false;
        SetOpen(true);
    }
}

void TSerCustomComPort::ValidateComNumber()
{
    // Number 0 means no port chosen; Check raises the no-port-selected error.
    if (m_comNumber == 0)
        Check(ser::ecNoPortSelected);
}

void TSerCustomComPort::InitializeDeviceLayer()
{
    // dlOther runs DeviceLayerHook when one is set; any other layer fails with ecNullApi.
    if (m_deviceLayer == dlWin32)
        InstallPosixDeviceLayer();
    else if (m_deviceLayer == dlOther) {
        if (DeviceLayerHook)
            DeviceLayerHook();
    } else
        Check(ser::ecNullApi);
}

// Number 3 gives the name \\.\COM3, passed to the core as the device to open.
static std::string DeviceName(int comNumber) { return "\\\\.\\COM" + std::to_string(comNumber); }

int TSerCustomComPort::OpenDevice()
{
    return PortOpen(m_handle, m_dispatcherMode, DeviceName(m_comNumber), m_outSize, m_inSize, m_stopBits,
                    m_dataBits, m_parity, m_baud);
}

static int MapOpenResult(int rc)
{
    // -5 becomes the already-open error, -2 and -3 the bad-id error; other codes pass through.
    if (rc == -5)
        return ser::ecAlreadyOpen;
    if (rc == -2 || rc == -3)
        return ser::ecBadId;
    return rc;
}

void TSerCustomComPort::InitPort()
{
    ValidateComNumber();
    InitializeDeviceLayer();
    m_handle = 0;
    const int rc = MapOpenResult(OpenDevice());
    // A success that yields a handle outside 1..100 counts as a bad handle, since the handle
    // indexes g_comPortTable.
    if (rc != 0 || m_handle < 1 || m_handle > 100) {
        m_handle = 0;
        Check(rc != 0 ? rc : ser::ecBadHandle);
        return;
    }
    FinishOpen();
}

void TSerCustomComPort::InitOpenPort()
{
    InitializeDeviceLayer();
    m_handle = 0;
    // ExtraOpenParam is the existing device handle; zero or less passes -1, none.
    const int rc = MapOpenResult(PortOpenEx(m_handle, m_dispatcherMode, DeviceName(m_comNumber),
                                            ExtraOpenParam > 0 ? ExtraOpenParam : -1, m_outSize, m_inSize,
                                            m_stopBits, m_dataBits, m_parity, m_baud));
    if (rc != 0 || m_handle < 1 || m_handle > 100) {
        m_handle = 0;
        Check(rc != 0 ? rc : ser::ecBadHandle);
        return;
    }
    int baud, parity, dataBits, stopBits;
    // If reading back fails the stored settings are kept.
    if (PortGetLineParams(m_handle, baud, parity, dataBits, stopBits) == 0) {
        m_baud = baud;
        m_parity = static_cast<TParity>(parity);
        m_dataBits = dataBits;
        m_stopBits = stopBits;
    }
    FinishOpen();
}

void TSerCustomComPort::ApplyOpenSettings()
{
    // m_force makes each setter push its stored value though unchanged; with m_internalOpen
    // already set, every call reaches the core.
    m_force = true;
    SetTracing(m_tracing);
    SetLogging(m_logging);
    SetHWFlowOptions(m_hwFlow);
    SetSWFlowOptions(m_swFlow);
    SetXOnChar(m_xon);
    SetXOffChar(m_xoff);
    SetTriggerLength(m_triggerLength);
    SetDTR(m_dtr);
    // RTS is left alone for dlFossil.
    if (m_deviceLayer != dlFossil)
        SetRTS(m_rts);
    SetUseMSRShadow(m_useMSRShadow);
    // m_option2 chooses whether poConsumeOnRead is set or cleared.
    Check(m_option2 ? PortSetOptions(m_handle, poConsumeOnRead) : PortClearOptions(m_handle, poConsumeOnRead));
    SetUseEventWord(m_useEventWord);
    SetCommNotificationLevel(m_notifyLevel);
    m_force = false;
}

void TSerCustomComPort::FinishOpen()
{
    // Set before the replay so the setters talk to the core; the new generation makes notifiers of
    // earlier opens refuse.
    m_internalOpen = true;
    ++m_generation;
    try {
        ApplyOpenSettings();
    } catch (...) {
        // A setting the device refuses leaves no half-open port behind.
        m_force = false;
        m_open = true;
        ClosePort();
        throw;
    }
    m_open = true;
    // The table entry and notifier come only after every setting succeeded.
    g_comPortTable[static_cast<std::size_t>(m_handle - 1)] = this;
    m_window = new TComWindow(this, m_generation);
    // The notifier is a window handler with no callback, enabled at once.
    PortAddTriggerHandler(m_handle, m_window, {}, true);
    // Triggers saved by the last close, or by Assign, are restored once and then dropped.
    if (m_savedTriggers) {
        PortRestoreTriggers(m_handle, m_savedTriggers);
        m_savedTriggers.reset();
    }
    NotifyPortOpen();
}

void TSerCustomComPort::NotifyPortOpen()
{
    // Users are told newest first; window users get a synchronous event, callback users the flag
    // true.
    for (auto it = m_users.rbegin(); it != m_users.rend(); ++it) {
        if (it->window) {
            QEvent ev(static_cast<QEvent::Type>(PortOpenEventType));
            QCoreApplication::sendEvent(it->window, &ev);
        } else if (it->callback) {
            it->callback(it->data, this, true);
        }
    }
    if (OnPortOpen)
        OnPortOpen(this);
}

void TSerCustomComPort::NotifyPortClosing() { NotifyUsersClosing(); }

void TSerCustomComPort::NotifyUsersClosing()
{
    // Same order as on opening, with the closing event and the flag false.
    for (auto it = m_users.rbegin(); it != m_users.rend(); ++it) {
        if (it->window) {
            QEvent ev(static_cast<QEvent::Type>(PortClosingEventType));
            QCoreApplication::sendEvent(it->window, &ev);
        } else if (it->callback) {
            it->callback(it->data, this, false);
        }
    }
    if (OnPortClose)
        OnPortClose(this);
}

// Goes through the overridable closing notice; the destructor calls ShutPort with the plain one.
void TSerCustomComPort::ClosePort() { ShutPort([this] { NotifyPortClosing(); }); }

void TSerCustomComPort::ShutPort(const std::function<void()> &notifyClosing)
{
    if (m_internalOpen) {
        const int handle = m_handle;
        // Whatever the users or the trace files do, the port itself closes;
        // their failure is raised afterwards.
        std::exception_ptr failure;
        try {
            notifyClosing();
            // The trace and log are written out while the handle is still open.
            SetTracing(tlDump);
            SetLogging(tlDump);
        } catch (...) {
            failure = std::current_exception();
        }
        // Saved before the close so the next open can restore them.
        m_savedTriggers = PortSaveTriggers(handle);
        if (m_window)
            PortRemoveTriggerHandler(handle, m_window);
        // Inside a notification handler the core finishes this close after the delivery ends.
        PortClose(handle);
        g_comPortTable[static_cast<std::size_t>(handle - 1)] = nullptr;
        // The notifier may still be referenced by a close that finishes after
        // the current delivery: it goes when the core has no close pending.
        if (m_window)
            g_retired.emplace_back(m_window);
        m_window = nullptr;
        ScheduleReap();
        m_internalOpen = false;
        m_handle = 0;
        // A new generation makes any delivery still queued for this open refuse to run.
        ++m_generation;
        m_open = false;
        if (failure)
            std::rethrow_exception(failure);
    }
    m_open = false;
}

void TSerCustomComPort::ScheduleReap()
{
    // Without an application object nothing is scheduled and retired notifiers are kept.
    if (!QCoreApplication::instance())
        return;
    // Polls every 10 ms on the application thread until the core reports no pending close, then
    // deletes every retired notifier.
    QTimer::singleShot(10, QCoreApplication::instance(), [] {
        if (PortReapClosed(false) > 0)
            ScheduleReap();
        else
            g_retired.clear();
    });
}

int TSerCustomComPort::EnsureOpen()
{
    if (!m_loading && !m_internalOpen && AutoOpen)
        SetOpen(true);
    // When the port stays closed this is 0, passed on to the core as the handle.
    return m_handle;
}

// ---- operations ----

char TSerCustomComPort::ReadChar()
{
    char c = 0;
    // Returns 0 when Check hands back a negative code instead of throwing.
    if (Check(PortReadChar(EnsureOpen(), c)) < 0)
        return 0;
    return c;
}

void TSerCustomComPort::PutBlock(const void *data, int len) { Check(PortPutBlock(EnsureOpen(), data, len)); }

int TSerCustomComPort::CharsAvailable() { return Check(PortCharsAvailable(EnsureOpen())); }

void TSerCustomComPort::ProcessCommunications() { Check(PortDispatchNow(EnsureOpen())); }

void TSerCustomComPort::RegisterUser(QObject *window, TPortUserCallback callback, void *userData)
{
    // Duplicates are kept; DeregisterUser removes one entry per call.
    m_users.push_back({window, std::move(callback), userData});
}

void TSerCustomComPort::DeregisterUser(QObject *window, void *userData)
{
    // Window users match by window alone; callback users, with no window, by userData.
    for (auto it = m_users.begin(); it != m_users.end(); ++it)
        if (it->window == window && (window || it->data == userData)) {
            m_users.erase(it);
            return;
        }
}

void TSerCustomComPort::Assign(const TSerCustomComPort &s)
{
    // The receiver closes first; the copy itself is never opened here.
    if (m_internalOpen)
        ClosePort();
    m_users = s.m_users;
    // An open source gives a fresh snapshot of its triggers; a closed one shares its saved
    // snapshot.
    if (s.m_internalOpen)
        m_savedTriggers = PortSaveTriggers(s.m_handle);
    else if (s.m_savedTriggers)
        m_savedTriggers = s.m_savedTriggers; // restored by copy, never changed
    m_deviceLayer = s.m_deviceLayer;
    m_comNumber = s.m_comNumber;
    m_baud = s.m_baud;
    m_parity = s.m_parity;
    m_dataBits = s.m_dataBits;
    m_stopBits = s.m_stopBits;
    m_inSize = s.m_inSize;
    m_outSize = s.m_outSize;
    AutoOpen = s.AutoOpen;
    m_dispatcherMode = s.m_dispatcherMode;
    m_open = false;
    m_dtr = s.m_dtr;
    m_rts = s.m_rts;
    m_hwFlow = s.m_hwFlow;
    m_swFlow = s.m_swFlow;
    m_xon = s.m_xon;
    m_xoff = s.m_xoff;
    m_bufferFull = s.m_bufferFull;
    m_bufferResume = s.m_bufferResume;
    // Only a trace or log that is on carries over; a paused one becomes off.
    m_tracing = s.m_tracing == tlOn ? tlOn : tlOff;
    m_traceSize = s.m_traceSize;
    TraceName = s.TraceName;
    TraceHex = s.TraceHex;
    m_logging = s.m_logging == tlOn ? tlOn : tlOff;
    m_logSize = s.m_logSize;
    LogName = s.LogName;
    LogHex = s.LogHex;
    m_useMSRShadow = s.m_useMSRShadow;
    m_useEventWord = s.m_useEventWord;
    m_triggerLength = s.m_triggerLength;
    m_notifyLevel = s.m_notifyLevel;
    TapiMode = s.TapiMode;
    Tag = s.Tag;
    m_option2 = s.m_option2;
    ExtraOpenParam = s.ExtraOpenParam;
    DeviceLayerHook = s.DeviceLayerHook;
    OnTrigger = s.OnTrigger;
    OnTriggerAvail = s.OnTriggerAvail;
    OnTriggerData = s.OnTriggerData;
    OnTriggerStatus = s.OnTriggerStatus;
    OnTriggerTimer = s.OnTriggerTimer;
    OnTriggerLineError = s.OnTriggerLineError;
    OnTriggerModemStatus = s.OnTriggerModemStatus;
    OnTriggerOutbuffFree = s.OnTriggerOutbuffFree;
    OnTriggerOutbuffUsed = s.OnTriggerOutbuffUsed;
    OnTriggerOutSent = s.OnTriggerOutSent;
    OnWaitChar = s.OnWaitChar;
    OnPortOpen = s.OnPortOpen;
    OnPortClose = s.OnPortClose;
    OnPortError = s.OnPortError;
}

// ---- notifications ----

void TSerCustomComPort::ShowException(const std::exception &e)
{
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return; // off the main thread the failure is dropped
    // The process-wide handler takes precedence over printing to stderr.
    if (g_exceptionHandler)
        g_exceptionHandler(e);
    else
        std::fprintf(stderr, "%s\n", e.what());
}

void TSerCustomComPort::ComWindowProc(unsigned msg, std::uint32_t wParam, std::int32_t lParam)
{
    // The port handle sits in the high 16 bits of lParam and extra data in the low 16: 0x00030005
    // gives handle 3 and extra 5.
    const int handle = static_cast<int>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    // Stale notifications, for another handle or a table slot no longer holding this component,
    // are ignored.
    if (handle != m_handle || ComPortTable(handle) != this)
        return;
    const unsigned extra = static_cast<std::uint32_t>(lParam) & 0xFFFF;
    // A local copy of the shared count keeps it alive for the decrement even if a handler destroys
    // the component.
    auto busy = m_busy;
    busy->fetch_add(1);
    // Marks the delivery so a close asked for by a handler, such as PortError's, is finished after
    // it returns.
    TPortHandlerScope scope(handle);
    try {
        // The general trigger callback runs before the specific one for every message.
        Trigger(msg, wParam, extra);
        switch (msg) {
        case cmTriggerAvail: TriggerAvail(wParam); break;
        case cmTriggerData: TriggerData(wParam); break;
        case cmTriggerTimer: TriggerTimer(wParam); break;
        case cmTriggerStatus:
            TriggerStatus(wParam);
            // The kind of a status trigger is asked from the core by its trigger handle.
            switch (PortStatusTriggerKind(handle, static_cast<int>(wParam))) {
            case stModem: TriggerModemStatus(); break;
            case stLineError:
                // A negative line-error result is passed on as 0.
                TriggerLineError(static_cast<unsigned>(std::max(0, PortLineErrorKind(handle))),
                                 PortBreakReceived(handle) > 0);
                break;
            case stOutBuffFree: TriggerOutbuffFree(); break;
            case stOutBuffUsed: TriggerOutbuffUsed(); break;
            case stOutSent: TriggerOutSent(); break;
            default: break;
            }
            break;
        case cmTriggerPortError: PortError(static_cast<int>(wParam)); break;
        default: break;
        }
    } catch (const std::exception &e) {
        // Still counted as running while the error is shown, so no further
        // notification re-enters the handler meanwhile.
        ShowException(e);
    } catch (...) {
        // Exceptions of other types are shown with a generic message.
        ShowException(Error("Unknown error"));
    }
    busy->fetch_sub(1);
}

void TSerCustomComPort::Trigger(unsigned msg, unsigned triggerHandle, unsigned data)
{
    if (OnTrigger)
        OnTrigger(this, msg, triggerHandle, data);
}

void TSerCustomComPort::TriggerAvail(unsigned count)
{
    if (OnTriggerAvail)
        OnTriggerAvail(this, count);
}

void TSerCustomComPort::TriggerData(unsigned h)
{
    if (OnTriggerData)
        OnTriggerData(this, h);
}

void TSerCustomComPort::TriggerStatus(unsigned h)
{
    if (OnTriggerStatus)
        OnTriggerStatus(this, h);
}

void TSerCustomComPort::TriggerTimer(unsigned h)
{
    if (OnTriggerTimer)
        OnTriggerTimer(this, h);
}

void TSerCustomComPort::TriggerLineError(unsigned error, bool lineBreak)
{
    if (OnTriggerLineError)
        OnTriggerLineError(this, error, lineBreak);
}

void TSerCustomComPort::TriggerModemStatus()
{
    if (OnTriggerModemStatus)
        OnTriggerModemStatus(this);
}

void TSerCustomComPort::TriggerOutbuffFree()
{
    if (OnTriggerOutbuffFree)
        OnTriggerOutbuffFree(this);
}

void TSerCustomComPort::TriggerOutbuffUsed()
{
    if (OnTriggerOutbuffUsed)
        OnTriggerOutbuffUsed(this);
}

void TSerCustomComPort::TriggerOutSent()
{
    if (OnTriggerOutSent)
        OnTriggerOutSent(this);
}

void TSerCustomComPort::WaitChar(char c)
{
    if (OnWaitChar)
        OnWaitChar(this, c);
}

void TSerCustomComPort::PortError(int errorCode)
{
    // The device is gone: close (finished once this notification returns),
    // then tell the owner once; opening again is possible afterwards.
    ClosePort();
    // errorCode is the notification's first parameter, the negated system error; the component
    // already reads as closed when the callback runs.
    if (OnPortError)
        OnPortError(this, errorCode);
}

} // namespace bsv
