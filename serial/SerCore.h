#pragma once
// The port core: up to 50 open ports, each with a receive ring of 8192 bytes,
// an output ring, three threads (event waiter, dispatcher, output writer) and
// a trigger system that turns arrivals into notifications to registered
// handlers. Every routine takes a port handle (1..50) and returns 0 or a
// positive value for success, a negative error code (SerExcept.h) for failure.
//
// Threads: the event waiter polls the device and an eventfd; the dispatcher
// reads the device into the ring and delivers notifications; the writer
// drains the output ring. No lock is held while a handler runs, and a close
// asked for while a notification is being delivered (from inside its handler,
// say) is finished later by PortReapClosed, so no thread ever joins itself.
#include "serial/SerDevOps.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bsv {

// Notification messages.
constexpr unsigned cmTriggerAvail = 32257;
constexpr unsigned cmTriggerData = 32258;
constexpr unsigned cmTriggerTimer = 32259;
constexpr unsigned cmTriggerStatus = 32260;
// The device hung up or failed: first parameter = the negated system error.
constexpr unsigned cmTriggerPortError = 32261;
constexpr unsigned cmPortOpen = 32264;
constexpr unsigned cmPortClosing = 32265;

constexpr int MaxPorts = 50;
constexpr int RxRingSize = 8192;
constexpr int MaxDataTriggers = 20;
constexpr int MaxTimerTriggers = 10;
constexpr int MaxStatusTriggers = 10;
constexpr int DeliveryTimeoutMs = 1000;

// Option flags.
constexpr unsigned poUseMSRShadow = 1;
constexpr unsigned poConsumeOnRead = 2;
constexpr unsigned poUseEventWord = 4;

// Status trigger kinds.
constexpr int stModem = 1, stLineError = 2, stOutBuffFree = 3, stOutBuffUsed = 4, stOutSent = 5;

// Dispatcher kinds.
constexpr int dkNone = 0, dkThreads = 4, dkTimer = 5;

// A handler that stands for a window: the notification is sent to it and the
// dispatcher waits up to timeoutMs for it to be taken. Send must give up (and
// make sure the notification is never run later) when `cancel` becomes true
// before the notification started.
class TTriggerWindow {
public:
    enum Result { Delivered, NotDelivered };
    virtual ~TTriggerWindow() = default;
    virtual Result Send(unsigned msg, std::uint32_t wParam, std::int32_t lParam, int timeoutMs,
                        const std::atomic<bool> &cancel) = 0;
};

// A callback handler: (message with the port handle in the high word, first
// parameter, second parameter); runs on the dispatcher thread.
using TTriggerCallback = std::function<void(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam)>;

// Opening and closing.
int PortOpen(int &handle, int dispatcherMode, const std::string &deviceName, int outSize, int inSize,
             int stopBits, int dataBits, int parity, int baud);
int PortOpenEx(int &handle, int dispatcherMode, const std::string &deviceName, TDevHandle existing,
               int outSize, int inSize, int stopBits, int dataBits, int parity, int baud);
int PortClose(int handle);
// Finishes closes that had to wait for a delivery to end; never blocks on a
// thread that is still running unless `wait` is set. Returns how many remain.
int PortReapClosed(bool wait = false);

// Line and modem.
int PortSetLineParams(int handle, int baud, int parity, int dataBits, int stopBits);
int PortGetLineParams(int handle, int &baud, int &parity, int &dataBits, int &stopBits);
int PortSetDtr(int handle, bool on);
int PortSetRts(int handle, bool on);
int PortSetQueueSizes(int handle, int inSize, int outSize);
int PortLineErrorKind(int handle);
int PortBreakReceived(int handle);
int PortModemStatus(int handle);

// Flow control.
int PortSetHwFlow(int handle, int full, int resume, unsigned options);
int PortClearHwFlow(int handle);
int PortSetSwFlow(int handle, int full, int resume, unsigned options);
int PortClearSwFlow(int handle);
int PortSetFlowChars(int handle, char xon, char xoff);

// Receiving and sending.
int PortReadChar(int handle, char &c);
int PortCharsAvailable(int handle);
int PortPutBlock(int handle, const void *data, int len);
int PortOutBuffUsed(int handle);
int PortOutBuffFree(int handle);
int PortFlushInBuffer(int handle);
int PortFlushOutBuffer(int handle);

// Trigger handlers and triggers.
// A callback handler is known by its tag (for removal).
int PortAddTriggerHandler(int handle, TTriggerWindow *window, TTriggerCallback callback, bool enabled,
                          const void *callbackTag = nullptr);
int PortRemoveTriggerHandler(int handle, TTriggerWindow *window, const void *callbackTag = nullptr);
int PortSetAvailThreshold(int handle, int threshold);
// Registration (the trigger handle 2..41, or a negative code).
int PortAddDataTrigger(int handle, const std::string &match, bool ignoreCase);
int PortAddTimerTrigger(int handle);
int PortSetTimerTrigger(int handle, int trigger, int ticks, bool activate);
int PortAddStatusTrigger(int handle, int kind);
// Modem: value = mask, expected = bits; out-buffer kinds: value = level.
int PortSetStatusTrigger(int handle, int trigger, int value, int expected, bool activate);
int PortRemoveTrigger(int handle, int trigger);
int PortStatusTriggerKind(int handle, int trigger);

// The threshold and trigger tables, kept between a close and the next open.
struct TSavedTriggers;
std::shared_ptr<TSavedTriggers> PortSaveTriggers(int handle);
int PortRestoreTriggers(int handle, const std::shared_ptr<TSavedTriggers> &saved);

// Options and dispatch.
int PortSetOptions(int handle, unsigned mask);
int PortClearOptions(int handle, unsigned mask);
int PortGetOptions(int handle);
int PortSetNotifyLevel(int handle, int level);
int PortDispatchNow(int handle);
int PortDispatcherKind(int handle);
// Every error passing through the hook may be changed by the port's hook.
int PortErrorHook(int handle, int code);
int PortSetErrorHook(int handle, std::function<int(int handle, int code)> hook);

// Trace of every byte sent and received.
int PortInitTrace(int handle, int entries);
int PortClearTrace(int handle);
int PortAbortTrace(int handle);
int PortStartTrace(int handle);
int PortStopTrace(int handle);
int PortDumpTrace(int handle, const std::string &fileName, bool inHex);
int PortAppendTrace(int handle, const std::string &fileName, bool inHex);
// Adds an entry of another kind ("Special-<kind>") to an active trace.
int PortAddTraceEntry(int handle, char kind, std::uint8_t byte);

// Dispatch log.
int PortInitDispatchLog(int handle, int bytes);
int PortClearDispatchLog(int handle);
int PortAbortDispatchLog(int handle);
int PortStartDispatchLog(int handle);
int PortStopDispatchLog(int handle);
int PortDumpDispatchLog(int handle, const std::string &fileName, bool inHex);
int PortAppendDispatchLog(int handle, const std::string &fileName, bool inHex);

// Marks the calling thread as running a handler of a port's notification for
// the scope's lifetime (a window handler's implementation sets it around the
// handler); a close asked for inside it is finished after the delivery ends.
class TPortHandlerScope {
public:
    explicit TPortHandlerScope(int handle);
    ~TPortHandlerScope();
    TPortHandlerScope(const TPortHandlerScope &) = delete;
    TPortHandlerScope &operator=(const TPortHandlerScope &) = delete;
};

// For the device layer: the port whose device this is queues output, counts
// and discards it. -103 when no open port has that device.
int CoreQueueOutput(TDevHandle dev, const std::uint8_t *data, int len);
int CoreOutputCount(TDevHandle dev);
int CoreDiscardOutput(TDevHandle dev);

} // namespace bsv
