/*
 * Serial port core: a fixed table of open ports, each a shared record holding a receive ring, an
 * output ring, triggers and handlers, served by three threads. The event waiter polls the device
 * and a wake eventfd, hands the event bits to the dispatcher and waits until they are processed.
 * The dispatcher reads bytes into the receive ring, refreshes line and modem status, checks the
 * timer, status and data/avail triggers and delivers notifications to handlers, with an idle pass
 * every 50 ms when no event comes; the output thread drains the output ring to the device. Public
 * Port* calls find the record by handle under the table lock and then work under the record lock.
 * Closing stops the threads and frees the slot, deferred when the caller is a handler inside that
 * port's own delivery.
 */
#include "serial/SerCore.h"

#include "serial/SerExcept.h"
#include "serial/SerMisc.h"
#include "serial/SerPosix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cctype>
#include <deque>
#include <list>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace bsv {

namespace {

using Lock = std::unique_lock<std::mutex>;

// Communication event bits, as the device's event mask names them.
constexpr unsigned evRxChar = 0x0001;
constexpr unsigned evCts = 0x0008, evDsr = 0x0010, evRlsd = 0x0020, evBreak = 0x0040;
constexpr unsigned evErr = 0x0080, evRing = 0x0100, evRingTe = 0x2000;
// Set by the threads themselves when poll or a write reports a hang-up; ProcessEvent passes it on
// whatever the event mask says.
constexpr unsigned evHangup = 0x8000; // ours: the device went away
// Any of these bits in an event makes ProcessEvent read the modem lines again.
constexpr unsigned evModemBits = evCts | evDsr | evRlsd | evRing | evRingTe;
constexpr unsigned DefaultEventMask = 0x21F9;

// Dispatch log types and subtypes.
enum LogType : std::uint8_t { ltNone, ltDispatch, ltTrigger, ltError, ltThread };
// LogType and LogSub values index the types[] and subs[] name tables in LogText, so their order
// must match those tables.
enum LogSub : std::uint8_t {
    lsNone, lsReadCom, lsWriteCom, lsLineStatus, lsModemStatus, lsAvail, lsTimer, lsData,
    lsStatus, lsStart, lsExit, lsSleep, lsWake
};

// Trigger kinds in the handle table.
enum SlotKind { skNone, skData, skTimer, skStatus };
// Trigger handles given to callers start at 2: handle h lives in slots[h - FirstTrigger], so 0 and
// 1 never name a trigger.
constexpr int FirstTrigger = 2;
// One slot table is shared by data, timer and status triggers; each slot points into the array of
// its own kind.
constexpr int TriggerSlots = MaxDataTriggers + MaxTimerTriggers + MaxStatusTriggers; // 2..41

// The pattern matcher's state: state is how many leading characters of match the recent bytes have
// matched; matched is set once the pattern has fired and reset only when the trigger is added or
// removed.
struct DataTrigger {
    bool used = false;
    bool active = false;
    bool ignoreCase = false;
    bool matched = false;
    std::string match;
    std::size_t state = 0; // characters matched so far
};

// Compared by TickTimerExpired against the current tick; active is cleared when it fires, so each
// arming fires at most once.
struct TimerTrigger {
    bool used = false;
    bool active = false;
    std::uint32_t start = 0;
    std::uint32_t ticks = 0;
};

// kind picks the test in StatusSatisfied; value and expected are its operands (a mask and the
// wanted bits, or a byte count); active is cleared on firing.
struct StatusTrigger {
    bool used = false;
    bool active = false;
    int kind = 0;
    int value = 0;
    int expected = 0;
};

// kind skNone marks a free slot; index is the position in the data, timers or status array.
struct SlotEntry {
    SlotKind kind = skNone;
    int index = 0;
};

// Delivered to through window (a send with a timeout) or else callback; deleted marks a handler
// removed during a delivery, erased once the delivery ends.
struct Handler {
    TTriggerWindow *window = nullptr;
    TTriggerCallback callback;
    const void *tag = nullptr;
    bool enabled = true;
    bool deleted = false;
};

// Ring of (kind, byte) pairs: pos is the next slot written, and once wrapped the entries from pos
// to the end are older than those before pos.
struct TraceState {
    bool exists = false;
    bool on = false;
    bool wrapped = false;
    int pos = 0;
    std::vector<std::pair<char, std::uint8_t>> entries;
};

// Each entry counts 12 bytes plus the size of other against the log's byte budget.
struct LogEntry {
    std::uint8_t type, sub;
    std::uint32_t time;
    std::uint16_t data;
    std::vector<std::uint8_t> other;
};

// size is the byte budget and used the sum charged by the entries; the oldest entries are dropped
// first to make room.
struct LogState {
    bool exists = false;
    bool on = false;
    int size = 0;
    int used = 0;
    std::deque<LogEntry> entries;
};

} // namespace

// A whole copy of a port's trigger state, so saving and restoring are plain value copies;
// threshold is carried alongside.
struct TSavedTriggers {
    int threshold = 0;
    std::array<DataTrigger, MaxDataTriggers> data;
    std::array<TimerTrigger, MaxTimerTriggers> timers;
    std::array<StatusTrigger, MaxStatusTriggers> status;
    std::array<SlotEntry, TriggerSlots> slots;
};

namespace {

// One open port. The fields are read and written under m, except the atomics stopping and exited;
// dev, ops and wakeFd are set before the threads start and cleared after they are joined.
struct PortRecord {
    std::mutex m;
    TDeviceOps ops{};
    TDevHandle dev = -1;
    bool attached = false;
    std::string name;
    int handle = 0;
    int inSize = 0, outSize = 0;
    TDeviceState st;
    unsigned options = poConsumeOnRead;
    // Filters the event bits the waiter passes to the dispatcher.
    unsigned eventMask = DefaultEventMask;
    // Accumulated line error bits (1 overrun, 2 parity, 4 framing, 16 break), kept until read by
    // PortLineErrorKind and PortBreakReceived.
    unsigned lineErrors = 0;
    // High nibble: the current line states; low nibble: change bits gathered since the last
    // PortModemStatus.
    std::uint8_t modem = 0;
    bool ringTrailing = false;
    std::function<int(int, int)> errorHook;

    // Receive ring: head is the next byte to read, tail the next to write.
    std::vector<std::uint8_t> rx;
    // head == tail both when empty and when full; full tells the two apart.
    int head = 0, tail = 0;
    bool full = false;
    int unchecked = 0;             // bytes before tail not yet fed to the data triggers
    bool newSinceAnnounce = false; // bytes arrived since the last avail announcement
    bool reannounce = false;       // an announcement was not taken: say it again
    // Smallest count of waiting bytes that makes an avail announcement; 0 turns announcements off.
    int threshold = 0;

    // Output ring.
    std::vector<std::uint8_t> tx;
    // Same scheme as the receive ring, with outSize as the ring length.
    int txHead = 0, txTail = 0;
    bool txFull = false;
    unsigned txGen = 0; // changes when the ring is emptied behind the writer's back
    // Set when the output thread empties the ring; cleared when bytes are queued or an stOutSent
    // trigger is armed.
    bool outSent = false;

    TSavedTriggers trig;
    // Handlers are delivered to in list order, so the newest handler hears each notification
    // first.
    std::list<Handler> handlers; // newest first

    // Dispatch state.
    bool dispatching = false;
    // During avail and data deliveries, reads without poConsumeOnRead look ahead up to peekLimit
    // instead of consuming.
    bool peek = false;
    int peekLimit = 0;
    // readAhead counts the current handler's look-ahead reads; maxReadAhead keeps the most any
    // handler took, which is what gets consumed afterwards.
    int readAhead = 0, maxReadAhead = 0;
    // Once set, Deliver sends nothing more and the trigger loops stop.
    bool closeRequested = false;
    bool removalPending = false;
    // Lets PortClose and PortReapClosed recognise a call made from the dispatcher thread itself.
    std::thread::id dispatcherId;

    // Threads and their waits.
    std::atomic<bool> stopping{false};
    bool closing = false; // no longer found by handle
    // Non-blocking eventfd written by SignalStop to break the polls of the waiter and the output
    // thread.
    int wakeFd = -1;
    std::condition_variable startedCv, evReadyCv, evProcessedCv, outCv, roomCv;
    // Threads that reached their loop; StartThreads waits on it for each thread in turn.
    int started = 0;
    // Handshake between waiter and dispatcher: bits are OR-ed into pendingEvents, evReady hands
    // them over, evProcessed releases the waiter.
    unsigned pendingEvents = 0;
    bool evReady = false, evProcessed = false;
    // Once set, the waiter stops watching and the output thread stops writing; hangupError is the
    // code the single port-error notification carries.
    bool hungUp = false;
    int hangupError = 0;
    bool errorReported = false;
    // Index 0 event waiter, 1 dispatcher, 2 output writer, as StartThreads creates them.
    std::thread threads[3];
    // Threads that have left their loop; a deferred close is reaped once all three have.
    std::atomic<int> exited{0};
    int kind = dkNone;

    TraceState trace;
    LogState log;
    // Log times are ticks since the open.
    std::uint32_t openTick = 0;
};

using RecPtr = std::shared_ptr<PortRecord>;

// inUse can be true while rec is still null: OpenImpl reserves the slot before the record exists.
struct Slot {
    RecPtr rec;
    bool inUse = false;
};

// Never destroyed: ports still open at exit must not be torn down by static
// destructors while their threads run.
struct Table {
    std::mutex m;
    std::array<Slot, MaxPorts> slots;
    std::vector<RecPtr> zombies; // closes waiting for their delivery to end
};
Table &T()
{
    static Table *t = new Table;
    return *t;
}

// Per-thread stack of port handles whose callbacks run on this thread right now, pushed and popped
// by TPortHandlerScope; nested deliveries stack.
thread_local std::vector<int> t_handlerOf;

// Returns a shared owner, so the record stays alive after the table lock is released even if the
// port is closed meanwhile; records being closed are not found.
RecPtr Find(int handle)
{
    if (handle < 1 || handle > MaxPorts)
        return nullptr;
    auto &t = T();
    std::lock_guard lock(t.m);
    auto &s = t.slots[handle - 1];
    if (!s.inUse || !s.rec || s.rec->closing)
        return nullptr;
    return s.rec;
}

// Linear search used by the Core* calls, which know the device handle but not the port handle.
RecPtr FindByDevice(TDevHandle dev)
{
    auto &t = T();
    std::lock_guard lock(t.m);
    for (auto &s : t.slots)
        if (s.inUse && s.rec && !s.rec->closing && s.rec->dev == dev)
            return s.rec;
    return nullptr;
}

// The hook is copied under the lock and called without it, so it may call back into the port API;
// without a hook the code is returned unchanged.
int Hook(PortRecord &r, int code)
{
    std::function<int(int, int)> hook;
    {
        std::lock_guard lock(r.m);
        hook = r.errorHook;
    }
    return hook ? hook(r.handle, code) : code;
}

// ---- rings (record lock held) ----

int RxCount(const PortRecord &r)
{
    // Example with an 8-byte ring: head 6, tail 2 gives (2 - 6 + 8) % 8 = 4 bytes waiting.
    if (r.full)
        return RxRingSize;
    return (r.tail - r.head + RxRingSize) % RxRingSize;
}

// Same count as RxCount, but modulo outSize, the length this output ring was allocated with.
int TxCount(const PortRecord &r)
{
    if (r.txFull)
        return r.outSize;
    return (r.txTail - r.txHead + r.outSize) % r.outSize;
}

// n must not exceed RxCount. unchecked is clamped so the data trigger scan never reaches bytes
// already consumed, and the event waiter, which may wait for room, is woken.
void ConsumeRx(PortRecord &r, int n)
{
    if (n <= 0)
        return;
    r.head = (r.head + n) % RxRingSize;
    r.full = false;
    r.unchecked = std::min(r.unchecked, RxCount(r));
    r.roomCv.notify_all();
}

// ---- trace and log (record lock held) ----

void TraceAdd(PortRecord &r, char kind, std::uint8_t b)
{
    // Nothing is kept before PortInitTrace sized the ring; once full, the oldest pair is
    // overwritten.
    auto &tr = r.trace;
    if (!tr.on || tr.entries.empty())
        return;
    tr.entries[tr.pos] = {kind, b};
    if (++tr.pos >= static_cast<int>(tr.entries.size())) {
        tr.pos = 0;
        tr.wrapped = true;
    }
}

// Example: size 100, used 90 and an entry with 4 other bytes needs 16, so oldest entries are
// dropped until used + 16 fits within 100; time is taken relative to the open and masked to 31
// bits.
void LogAdd(PortRecord &r, LogType type, LogSub sub, std::uint16_t data, const std::uint8_t *other = nullptr,
            int len = 0)
{
    auto &lg = r.log;
    if (!lg.on)
        return;
    const int need = 12 + len;
    if (need > lg.size)
        return; // larger than the whole log: not kept
    while (lg.used + need > lg.size && !lg.entries.empty()) {
        lg.used -= 12 + static_cast<int>(lg.entries.front().other.size());
        lg.entries.pop_front();
    }
    LogEntry e{type, sub, (MaskedTickCount() - r.openTick) & 0x7FFFFFFFu, data, {}};
    if (len > 0)
        e.other.assign(other, other + len);
    lg.entries.push_back(std::move(e));
    lg.used += need;
}

// ---- device status (called by the dispatcher, lock not held) ----

void RefreshLineStatus(PortRecord &r)
{
    // The device is asked without the record lock; only a nonzero result touches lineErrors, and
    // new bits are OR-ed onto those not yet read.
    TDeviceErrors errs;
    if (r.ops.GetErrors(r.dev, errs) < 0)
        return;
    if (errs.Errors == 0)
        return;
    Lock l(r.m);
    unsigned bits = 0;
    if (errs.Errors & devErrOverrun)
        bits |= 1;
    if (errs.Errors & devErrParity)
        bits |= 2;
    if (errs.Errors & devErrFrame)
        bits |= 4;
    if (errs.Errors & devErrBreak)
        bits |= 16;
    r.lineErrors |= bits;
    LogAdd(r, ltDispatch, lsLineStatus, static_cast<std::uint16_t>(r.lineErrors));
}

// Compares the device's line states with the high nibble of modem and turns changes into the low
// change bits (0x01 and 0x02 for the first two lines, 0x04 for a ring falling, 0x08 for the top
// line). Example: old 0x30, new 0x10 sets change bit 0x02 and keeps earlier change bits. Returns
// true only when something changed.
bool RefreshModemStatus(PortRecord &r)
{
    std::uint8_t states = 0;
    if (!PosixModemLines(r.dev, states))
        return false; // no modem lines: no change
    Lock l(r.m);
    const std::uint8_t old = r.modem & 0xF0;
    if (old == states)
        return false;
    std::uint8_t delta = 0;
    if ((old ^ states) & 0x10)
        delta |= 0x01;
    if ((old ^ states) & 0x20)
        delta |= 0x02;
    if ((old & 0x40) && !(states & 0x40)) {
        delta |= 0x04; // trailing edge of a ring
        r.ringTrailing = true;
    }
    if ((old ^ states) & 0x80)
        delta |= 0x08;
    r.modem = static_cast<std::uint8_t>(states | ((r.modem | delta) & 0x0F));
    LogAdd(r, ltDispatch, lsModemStatus, r.modem);
    return true;
}

// Reads what waits in the device into the ring; a device failure marks the
// port hung up. A negative read counts as no bytes.
void ReadIntoRing(PortRecord &r)
{
    // Sized to the whole ring, so one read never needs more room than the ring has.
    std::uint8_t buf[RxRingSize];
    for (;;) {
        int room;
        {
            Lock l(r.m);
            if (r.full)
                return;
            // Room is the contiguous space up to the ring's end or up to head, so one copy never
            // wraps; the loop reads again for the rest. Example: 8-byte ring, head 3, tail 6 gives
            // room 2; after the tail wraps to 0, room is 3.
            room = r.tail >= r.head ? RxRingSize - r.tail : r.head - r.tail;
        }
        const int n = r.ops.ReadBlock(r.dev, buf, room);
        // Zero means nothing more waits; a negative count is an error code negated.
        if (n <= 0) {
            if (n < 0) {
                Lock l(r.m);
                r.hungUp = true;
                r.hangupError = -n;
            }
            return;
        }
        Lock l(r.m);
        std::copy(buf, buf + n, r.rx.begin() + r.tail);
        r.tail = (r.tail + n) % RxRingSize;
        // The tail catching up with the head means the ring is full, not empty.
        if (r.tail == r.head)
            r.full = true;
        // New bytes are queued for the data trigger scan and mark that an avail announcement may
        // be due.
        r.unchecked += n;
        r.newSinceAnnounce = true;
        LogAdd(r, ltDispatch, lsReadCom, static_cast<std::uint16_t>(n), buf, n);
    }
}

// ---- delivery ----

struct DeliveryOutcome {
    // False when the delivery was cut short by a close, or when an avail announcement was not
    // taken exactly.
    bool result = false;
    int consumed = 0;
    bool refused = false; // some handler could not take it
};

// True when a valid trigger handle's slot is free, meaning a handler removed the trigger during
// its own notification; handles out of range (such as 0 for avail and errors) never count as
// removed.
bool TriggerRemoved(const PortRecord &r, int trigger)
{
    if (trigger < FirstTrigger || trigger >= FirstTrigger + TriggerSlots)
        return false;
    return r.trig.slots[trigger - FirstTrigger].kind == skNone;
}

// Delivers one notification to each enabled handler. The handler list is snapshotted as pointers
// and the lock is dropped around each call so handlers can call port functions; list elements stay
// where they are, since removals during the delivery only mark them deleted. lParam carries the
// handle in its high 16 bits: handle 3 with extra 10 gives 0x0003000A. Look-ahead reads are
// consumed after every handler has run.
DeliveryOutcome Deliver(PortRecord &r, unsigned msg, std::uint32_t wParam, std::uint16_t extra,
                        int trigger = 0)
{
    DeliveryOutcome out;
    Lock l(r.m);
    if (r.closeRequested || r.stopping)
        return out;
    r.dispatching = true;
    r.peek = msg == cmTriggerAvail || msg == cmTriggerData;
    // An avail notification exposes only the announced count; a data notification exposes
    // everything waiting.
    r.peekLimit = msg == cmTriggerAvail ? static_cast<int>(wParam) : RxCount(r);
    r.maxReadAhead = 0;
    std::vector<Handler *> list;
    for (auto &h : r.handlers)
        list.push_back(&h);
    out.result = true;
    int called = 0;
    const std::int32_t lParam = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.handle) << 16) | extra);
    for (Handler *h : list) {
        if (r.closeRequested || r.stopping) {
            out.result = false;
            break;
        }
        if (h->deleted || !h->enabled)
            continue;
        ++called;
        // Each handler looks ahead from head again, so all of them see the same bytes.
        r.readAhead = 0;
        l.unlock();
        if (h->window) {
            // Anything other than Delivered, including a timeout or a stop, counts as refused.
            if (h->window->Send(msg, wParam, lParam, DeliveryTimeoutMs, r.stopping) != TTriggerWindow::Delivered)
                out.refused = true;
        } else if (h->callback) {
            // Marks this thread as inside this port's handler, which makes a PortClose from the
            // callback defer.
            TPortHandlerScope scope(r.handle);
            try {
                h->callback(msg | (static_cast<std::uint32_t>(r.handle) << 16), wParam, lParam);
            } catch (...) {
                // A callback's failure must not end the dispatcher.
            }
        }
        l.lock();
        r.maxReadAhead = std::max(r.maxReadAhead, r.readAhead);
        // Data, timer and status notifications stop at the handler that removed their trigger.
        if (msg != cmTriggerAvail && TriggerRemoved(r, trigger))
            break;
    }
    if (called == 0)
        out.refused = true; // nobody listening yet (opening): say it again later
    if (r.removalPending) {
        r.handlers.remove_if([](const Handler &h) { return h.deleted; });
        r.removalPending = false;
    }
    // The most any handler read ahead is consumed; a refusal asks CheckDataAndAvail to announce
    // again even without new bytes.
    if (r.peek) {
        out.consumed = r.maxReadAhead;
        ConsumeRx(r, r.maxReadAhead);
        if (out.refused)
            r.reannounce = true;
    }
    if (msg == cmTriggerAvail && r.maxReadAhead != static_cast<int>(wParam))
        out.result = false;
    r.dispatching = false;
    r.peek = false;
    r.readAhead = 0;
    r.maxReadAhead = 0;
    return out;
}

// ---- trigger checks (lock not held on entry; each returns true when a
// notification went out and the pass should look again) ----

bool CheckTimers(PortRecord &r)
{
    // Only the first expired timer in slot order fires per call; CheckTriggers calls again for the
    // others.
    int trigger = 0;
    {
        Lock l(r.m);
        for (int i = 0; i < TriggerSlots && !trigger; ++i) {
            auto &s = r.trig.slots[i];
            if (s.kind != skTimer)
                continue;
            auto &t = r.trig.timers[s.index];
            if (t.active && TickTimerExpired(t.start, t.ticks)) {
                t.active = false;
                trigger = i + FirstTrigger;
                LogAdd(r, ltTrigger, lsTimer, static_cast<std::uint16_t>(trigger));
            }
        }
    }
    if (!trigger)
        return false;
    // Delivered after the lock is released, since Deliver takes it itself.
    Deliver(r, cmTriggerTimer, static_cast<std::uint32_t>(trigger), static_cast<std::uint16_t>(trigger), trigger);
    return true;
}

// Example for stModem: value 0x10 and expected 0x10 hold while that line is high. A line error
// trigger with value 0 accepts any error bit; the buffer kinds compare byte counts with value.
bool StatusSatisfied(const PortRecord &r, StatusTrigger &s)
{
    switch (s.kind) {
    case stModem: return (r.modem & s.value) == s.expected;
    case stLineError: return (r.lineErrors & (s.value ? s.value : 0xFF)) != 0;
    case stOutBuffFree: return r.outSize - TxCount(r) >= s.value;
    case stOutBuffUsed: return TxCount(r) <= s.value;
    case stOutSent: return r.outSent;
    default: return false;
    }
}

// Same pattern as CheckTimers: the first satisfied status trigger is disarmed, logged and
// delivered outside the lock.
bool CheckStatus(PortRecord &r)
{
    int trigger = 0;
    {
        Lock l(r.m);
        for (int i = 0; i < TriggerSlots && !trigger; ++i) {
            auto &s = r.trig.slots[i];
            if (s.kind != skStatus)
                continue;
            auto &st = r.trig.status[s.index];
            if (st.active && StatusSatisfied(r, st)) {
                st.active = false;
                trigger = i + FirstTrigger;
                LogAdd(r, ltTrigger, lsStatus, static_cast<std::uint16_t>(trigger));
            }
        }
    }
    if (!trigger)
        return false;
    Deliver(r, cmTriggerStatus, static_cast<std::uint32_t>(trigger), static_cast<std::uint16_t>(trigger), trigger);
    return true;
}

// Advances the match one byte; on a mismatch it restarts at 1 if the byte equals the first pattern
// character, else at 0. Example: match "ab" on input "aab": a gives 1, a mismatches and restarts
// at 1, b reaches 2 and fires. With ignoreCase both sides are upper-cased; state returns to 0
// after a match.
bool Feed(DataTrigger &d, std::uint8_t b)
{
    auto fold = [&](unsigned char c) { return d.ignoreCase ? std::toupper(c) : c; };
    const auto c = fold(b);
    if (fold(static_cast<unsigned char>(d.match[d.state])) != c)
        d.state = fold(static_cast<unsigned char>(d.match[0])) == c ? 1 : 0;
    else
        ++d.state;
    if (d.state == d.match.size()) {
        d.state = 0;
        return true;
    }
    return false;
}

// Feeds waiting bytes, oldest first, to every active data trigger and stops at the first byte that
// completes one or more patterns; several triggers finishing on the same byte are all delivered.
// Returns true after such a match or after an avail that was taken, so CheckTriggers looks again.
bool CheckDataAndAvail(PortRecord &r)
{
    Lock l(r.m);
    if (r.closeRequested || r.stopping)
        return false;
    bool anyData = false;
    for (auto &d : r.trig.data)
        anyData = anyData || (d.used && d.active);
    while (anyData && r.unchecked > 0) {
        // Example: tail 10 with 3 unchecked bytes gives index 7, the oldest of them.
        const int idx = (r.tail - r.unchecked + RxRingSize) % RxRingSize;
        const std::uint8_t b = r.rx[idx];
        --r.unchecked;
        std::vector<int> matched;
        for (int i = 0; i < TriggerSlots; ++i) {
            auto &s = r.trig.slots[i];
            if (s.kind != skData)
                continue;
            auto &d = r.trig.data[s.index];
            if (d.active && Feed(d, b)) {
                d.matched = true;
                matched.push_back(i + FirstTrigger);
            }
        }
        if (matched.empty())
            continue;
        // Bytes up to and including the match, announced first when enough wait.
        const int upTo = (idx - r.head + RxRingSize) % RxRingSize + 1;
        const bool announce = r.threshold > 0 && r.newSinceAnnounce && upTo >= r.threshold;
        if (announce) {
            // newSinceAnnounce stays set only if bytes after the match are still unscanned.
            r.newSinceAnnounce = r.unchecked > 0;
            LogAdd(r, ltTrigger, lsAvail, static_cast<std::uint16_t>(upTo));
        }
        l.unlock();
        if (announce)
            Deliver(r, cmTriggerAvail, static_cast<std::uint32_t>(upTo), static_cast<std::uint16_t>(upTo));
        for (int trigger : matched) {
            {
                Lock l2(r.m);
                LogAdd(r, ltTrigger, lsData, static_cast<std::uint16_t>(trigger));
            }
            Deliver(r, cmTriggerData, static_cast<std::uint32_t>(trigger), static_cast<std::uint16_t>(trigger),
                    trigger);
        }
        return true;
    }
    // Without active data triggers the bytes need no scan, so none stay queued for one.
    if (!anyData)
        r.unchecked = 0;
    const int avail = RxCount(r);
    // Announces when enough bytes wait and something changed since the last time: new bytes, a
    // full ring, or a refused announcement.
    if (r.threshold > 0 && avail >= r.threshold && (r.newSinceAnnounce || r.full || r.reannounce)) {
        r.newSinceAnnounce = false;
        r.reannounce = false;
        LogAdd(r, ltTrigger, lsAvail, static_cast<std::uint16_t>(avail));
        l.unlock();
        const auto out = Deliver(r, cmTriggerAvail, static_cast<std::uint32_t>(avail),
                                 static_cast<std::uint16_t>(avail));
        // Look again only when the handlers took something; otherwise the
        // rest waits for new bytes (or the next idle pass when not taken).
        return out.consumed > 0;
    }
    return false;
}

// Read under the lock, though stopping is also atomic, so closeRequested is seen consistently.
bool CloseAsked(PortRecord &r)
{
    std::lock_guard lock(r.m);
    return r.closeRequested || r.stopping;
}

// One round of checks, repeated until nothing fires or a close is asked for.
void CheckTriggers(PortRecord &r, bool withData)
{
    // Bounds a round of checks to 100000 passes even if handlers keep re-arming triggers. Once one
    // check fires, the rest of that pass is skipped and the pass starts again with timers.
    for (int guard = 0; guard < 100000 && !CloseAsked(r); ++guard) {
        bool fired = CheckTimers(r);
        fired = fired || CheckStatus(r);
        if (withData)
            fired = fired || CheckDataAndAvail(r);
        if (!fired)
            break;
    }
}

// Sends at most one port-error notification per port, with EIO when no code was kept.
void ReportError(PortRecord &r)
{
    int code;
    {
        Lock l(r.m);
        if (r.errorReported || !r.hungUp)
            return;
        r.errorReported = true;
        code = r.hangupError ? r.hangupError : EIO;
        LogAdd(r, ltError, lsNone, static_cast<std::uint16_t>(code));
    }
    Deliver(r, cmTriggerPortError, static_cast<std::uint32_t>(code), 0);
}

// ---- threads ----

void MarkStarted(PortRecord &r)
{
    std::lock_guard lock(r.m);
    // StartThreads waits for this count to pass each thread's index.
    ++r.started;
    LogAdd(r, ltThread, lsStart, static_cast<std::uint16_t>(r.started));
    r.startedCv.notify_all();
}

// exited is atomic because PortReapClosed reads it without the record lock.
void MarkExited(PortRecord &r)
{
    {
        std::lock_guard lock(r.m);
        LogAdd(r, ltThread, lsExit, 0);
    }
    r.exited.fetch_add(1);
}

// Watches the device and the wake eventfd. After each event it waits for the dispatcher to finish,
// so at most one batch of bits is outstanding.
void EventThread(PortRecord *rp)
{
    PortRecord &r = *rp;
    try {
        MarkStarted(r);
        bool watching = true;
        // Entry 0 is the device, entry 1 the wake eventfd.
        pollfd fds[2] = {{r.dev, POLLIN | POLLPRI, 0}, {r.wakeFd, POLLIN, 0}};
        for (;;) {
            {
                Lock l(r.m);
                // A full ring reads nothing: wait for room instead of polling a
                // device that stays readable. A hung-up device polls ready for
                // ever: stop watching it.
                r.roomCv.wait(l, [&] { return r.stopping || (!r.full && watching && !r.hungUp); });
                if (r.stopping)
                    break;
            }
            fds[0].revents = fds[1].revents = 0;
            // No timeout: only the device or the eventfd wakes this poll.
            const int n = ::poll(fds, 2, -1);
            if (r.stopping)
                break;
            unsigned bits = 0;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                bits = evHangup;
            } else {
                // The eventfd fires on SignalStop: its counter is drained and the loop goes back
                // to test stopping.
                if (fds[1].revents & POLLIN) {
                    std::uint64_t v;
                    [[maybe_unused]] auto rd = ::read(r.wakeFd, &v, sizeof v);
                    continue;
                }
                if (fds[0].revents & (POLLIN | POLLPRI))
                    bits |= evRxChar;
                if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
                    bits |= evHangup;
            }
            if (!bits)
                continue;
            // After a hang-up the device is no longer polled; the wait above then holds until the
            // port stops.
            if (bits & evHangup)
                watching = false;
            Lock l(r.m);
            // Hang-up passes whatever the event mask is.
            r.pendingEvents |= bits & (r.eventMask | evHangup);
            r.evReady = true;
            r.evProcessed = false;
            r.evReadyCv.notify_all();
            r.evProcessedCv.wait(l, [&] { return r.stopping || r.evProcessed; });
        }
    } catch (...) {
    }
    MarkExited(r);
}

// Works through one batch of event bits: reads, marks a hang-up, refreshes status, then runs the
// trigger checks and the one-time error report.
void ProcessEvent(PortRecord &r, unsigned bits)
{
    if (bits & (evRxChar | evHangup))
        ReadIntoRing(r); // what arrived before a hang-up is still delivered
    if (bits & evHangup) {
        std::lock_guard lock(r.m);
        r.hungUp = true;
        if (!r.hangupError)
            r.hangupError = EIO;
    }
    if (bits & (evBreak | evErr))
        RefreshLineStatus(r);
    if (bits & evModemBits)
        RefreshModemStatus(r);
    CheckTriggers(r, true);
    ReportError(r);
}

// Runs when 50 ms pass without an event; this is when timers and output status triggers are
// checked without new input. A hung-up device is no longer asked for line or modem status.
void IdlePass(PortRecord &r)
{
    if (CloseAsked(r))
        return;
    bool hungUp;
    {
        std::lock_guard lock(r.m);
        hungUp = r.hungUp;
    }
    if (!hungUp) {
        RefreshLineStatus(r);
        RefreshModemStatus(r);
    }
    CheckTriggers(r, true);
    ReportError(r);
}

// Takes event batches from the waiter, or runs an idle pass after 50 ms without one.
void DispatcherThread(PortRecord *rp)
{
    PortRecord &r = *rp;
    try {
        {
            std::lock_guard lock(r.m);
            r.dispatcherId = std::this_thread::get_id();
        }
        MarkStarted(r);
        for (;;) {
            unsigned bits = 0;
            bool event = false;
            {
                Lock l(r.m);
                r.evReadyCv.wait_for(l, std::chrono::milliseconds(50),
                                     [&] { return r.stopping || r.evReady; });
                if (r.stopping)
                    break;
                if (r.evReady) {
                    bits = r.pendingEvents;
                    r.pendingEvents = 0;
                    r.evReady = false;
                    event = true;
                }
            }
            // Setting evProcessed releases the waiter to poll again.
            if (event) {
                ProcessEvent(r, bits);
                std::lock_guard lock(r.m);
                r.evProcessed = true;
                r.evProcessedCv.notify_all();
            } else {
                IdlePass(r);
            }
        }
    } catch (...) {
    }
    {
        // Never leave the event waiter waiting for an answer.
        std::lock_guard lock(r.m);
        r.evProcessed = true;
        r.evProcessedCv.notify_all();
    }
    MarkExited(r);
}

// Copies the contiguous part of the output ring, writes it without the lock and only then advances
// the head.
void OutputThread(PortRecord *rp)
{
    PortRecord &r = *rp;
    try {
        MarkStarted(r);
        std::vector<std::uint8_t> buf;
        for (;;) {
            unsigned gen;
            {
                Lock l(r.m);
                r.outCv.wait(l, [&] { return r.stopping || (TxCount(r) > 0 && !r.hungUp); });
                if (r.stopping)
                    break;
                // Example: outSize 16, head 12, tail 4 sends 4 bytes now and the other 4 on the
                // next loop; a full ring with head == tail also sends up to the ring's end.
                const int len = r.txHead < r.txTail ? r.txTail - r.txHead : r.outSize - r.txHead;
                buf.assign(r.tx.begin() + r.txHead, r.tx.begin() + r.txHead + len);
                // If CoreDiscardOutput emptied the ring during the write, the generation differs
                // and the head is left alone.
                gen = r.txGen;
            }
            const int n = PosixWriteRaw(r.dev, buf.data(), static_cast<int>(buf.size()));
            if (n > 0) {
                Lock l(r.m);
                if (gen == r.txGen) {
                    r.txHead = (r.txHead + n) % r.outSize;
                    r.txFull = false;
                    if (TxCount(r) == 0)
                        r.outSent = true;
                }
                LogAdd(r, ltDispatch, lsWriteCom, static_cast<std::uint16_t>(n), buf.data(), n);
            } else if (n == 0) {
                pollfd fds[2] = {{r.dev, POLLOUT, 0}, {r.wakeFd, POLLIN, 0}};
                ::poll(fds, 2, 60000);
                if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                    Lock l(r.m);
                    r.hungUp = true;
                    r.hangupError = r.hangupError ? r.hangupError : EIO;
                    r.pendingEvents |= evHangup;
                    r.evReady = true;
                    r.evReadyCv.notify_all();
                }
            } else {
                Lock l(r.m);
                r.hungUp = true;
                r.hangupError = -n;
                r.pendingEvents |= evHangup;
                r.evReady = true;
                r.evReadyCv.notify_all();
            }
        }
    } catch (...) {
    }
    MarkExited(r);
}

// Asks every thread to stop and wakes every wait; the lock is not held while
// the threads are joined.
void SignalStop(PortRecord &r)
{
    {
        // closeRequested is set too, so Deliver and the trigger loops end at their next check.
        std::lock_guard lock(r.m);
        r.stopping = true;
        r.closeRequested = true;
        r.evReadyCv.notify_all();
        r.evProcessedCv.notify_all();
        r.outCv.notify_all();
        r.roomCv.notify_all();
        r.startedCv.notify_all();
    }
    // Condition variables cannot break a poll; the eventfd write wakes both polling threads.
    if (r.wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto w = ::write(r.wakeFd, &one, sizeof one);
    }
}

// Joins the threads (which must be stopping), closes the device and frees the
// slot. Runs on a thread that is none of the port's.
void Finish(const RecPtr &rec)
{
    PortRecord &r = *rec;
    // Stopped in the order output writer, event waiter, dispatcher.
    for (int i : {2, 0, 1})
        if (r.threads[i].joinable())
            r.threads[i].join();
    {
        // Only after the threads are joined is it sound to empty the output ring without the lock
        // games of the writer.
        std::lock_guard lock(r.m);
        r.txHead = r.txTail = 0;
        r.txFull = false;
    }
    // Pending output is flushed; a device passed in at open is detached rather than closed.
    if (r.dev >= 0) {
        r.ops.Flush(r.dev, flushOutput);
        if (r.attached)
            r.ops.Attach(r.dev, false);
        else
            r.ops.CloseDevice(r.dev);
        r.dev = -1;
    }
    if (r.wakeFd >= 0) {
        ::close(r.wakeFd);
        r.wakeFd = -1;
    }
    {
        std::lock_guard lock(r.m);
        r.handlers.clear();
        r.kind = dkNone;
    }
    auto &t = T();
    std::lock_guard lock(t.m);
    auto &s = t.slots[r.handle - 1];
    // The slot is freed only if it still holds this record.
    if (s.rec == rec) {
        s.rec.reset();
        s.inUse = false;
    }
}

// True inside a callback scope for this port on this thread, or on the port's dispatcher thread
// itself, where window sends run.
bool CallerIsHandlerOf(const PortRecord &r)
{
    if (std::find(t_handlerOf.begin(), t_handlerOf.end(), r.handle) != t_handlerOf.end())
        return true;
    return r.dispatcherId == std::this_thread::get_id();
}

// Sentinel values keep the current setting: baud 0, parity 5, dataBits 9, stopBits 3. Stop bits 0
// becomes 1 and above 3 becomes 2, stored as 0 for one and 2 for two; with 5 data bits, two stop
// bits become 1. Example: stopBits 4 gives 2, then 1 when DataBits is 5. The cached state changes
// only if the device accepts it.
int ApplyLineParams(PortRecord &r, int baud, int parity, int dataBits, int stopBits)
{
    Lock l(r.m);
    TDeviceState st = r.st;
    if (baud != 0)
        st.Baud = baud;
    if (parity != 5)
        st.Parity = parity;
    if (dataBits != 9)
        st.DataBits = dataBits;
    if (stopBits != 3) {
        if (stopBits == 0)
            stopBits = 1;
        else if (stopBits > 3)
            stopBits = 2;
        st.StopBits = stopBits == 1 ? 0 : 2;
    }
    if (st.DataBits == 5 && st.StopBits != 0)
        st.StopBits = 1; // one and a half
    if (r.ops.SetState(r.dev, st) != 0)
        return ser::ecNotSupported;
    r.st = st;
    return 0;
}

// Pushes the cached state, which the flow-control calls just changed, to the device.
int ApplyState(PortRecord &r)
{
    // Record lock held by the caller.
    return r.ops.SetState(r.dev, r.st) == 0 ? 0 : ser::ecNotSupported;
}

// Holds the shared record for the whole call, so a concurrent close cannot free it under f.
int WithRecord(int handle, const std::function<int(PortRecord &)> &f)
{
    auto rec = Find(handle);
    if (!rec)
        return ser::ecBadHandle;
    return f(*rec);
}

// Fixed width, upper-case digits, higher digits dropped: Hex(0x1A3, 2) gives "A3".
std::string Hex(unsigned v, int digits)
{
    static const char *d = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = d[v & 15];
    return s;
}

// Printable bytes stand for themselves; others become a bracketed number, decimal or two hex
// digits, e.g. 10 gives "[10]" or "[0A]". In hex mode the space is bracketed too. width is the
// text's length for line wrapping.
std::string TraceByte(std::uint8_t b, bool hex, int &width)
{
    const std::uint8_t first = hex ? '!' : ' ';
    if (b >= first && b <= '~') {
        width = 1;
        return std::string(1, static_cast<char>(b));
    }
    const std::string s = "[" + (hex ? Hex(b, 2) : std::to_string(b)) + "]";
    width = static_cast<int>(s.size());
    return s;
}

// Maps errno to this library's negative file error codes; every unlisted errno shares the last
// code.
int FileError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return -3;
    case EACCES:
    case EPERM: return -5;
    case ENOSPC: return -101;
    case EROFS: return -150;
    default: return -160;
    }
}

// Appends only when asked and the file exists, otherwise creates or truncates it. errno is saved
// after fwrite so fclose cannot overwrite the write's error.
int WriteFile(const std::string &fileName, bool append, const std::string &text)
{
    const bool exists = PlainFileExists(fileName);
    FILE *f = std::fopen(fileName.c_str(), append && exists ? "ab" : "wb");
    if (!f)
        return FileError(errno);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int err = errno;
    if (std::fclose(f) != 0 || !ok)
        return FileError(ok ? errno : err);
    return 0;
}

// Lists the trace oldest first, starting a headed line whenever the kind changes and wrapping at
// 78 columns. Example: T, T, R gives a "Transmit: " line with two bytes, then a "Receive: " line.
std::string TraceText(const TraceState &tr, bool hex)
{
    std::vector<std::pair<char, std::uint8_t>> list;
    if (tr.wrapped)
        list.insert(list.end(), tr.entries.begin() + tr.pos, tr.entries.end());
    list.insert(list.end(), tr.entries.begin(), tr.entries.begin() + tr.pos);
    std::string out;
    char kind = 0;
    int col = 0;
    for (auto [k, b] : list) {
        if (k != kind || out.empty()) {
            if (!out.empty())
                out += "\r\n";
            std::string head = k == 'T' ? "Transmit: " : k == 'R' ? "Receive: " : std::string("Special-") + k + ": ";
            out += head;
            col = static_cast<int>(head.size());
            kind = k;
        }
        int w;
        std::string s = TraceByte(b, hex, w);
        if (col + w > 78) {
            out += "\r\n";
            col = 0;
        }
        out += s;
        col += w;
    }
    if (!out.empty())
        out += "\r\n";
    return out;
}

// Pads with spaces to n characters; a longer text is left as it is.
std::string Pad(std::string s, std::size_t n)
{
    if (s.size() < n)
        s.append(n - s.size(), ' ');
    return s;
}

// One line per entry: time zero-padded to 8 digits, padded type and subtype names, data as 4 hex
// digits, then the extra bytes wrapping at 79 columns onto lines indented 40. Modem status entries
// get a line naming each set bit i by modemBits[i].
std::string LogText(const LogState &lg, bool hex)
{
    static const char *types[] = {"no event", "dispatch", "trigger", "error", "thread"};
    static const char *subs[] = {"",      "readcom", "writecom", "line status", "modem status",
                                 "avail", "timer",   "data",     "status",      "start",
                                 "exit",  "sleep",   "wake"};
    static const char *modemBits[] = {"DCTS ", "DDSR ", "TERI ", "DDCD ", "CTS ", "DSR ", "RI ", "DCD "};
    std::string out = "Time      Type      SubType       Data  OtherData\r\n"
                      "----      ----      -------       ----  ---------\r\n";
    for (auto &e : lg.entries) {
        std::string time = std::to_string(e.time);
        if (time.size() < 8)
            time.insert(0, 8 - time.size(), '0');
        std::string line = time + "  " + Pad(e.type < 5 ? types[e.type] : "", 8) + "  " +
                           Pad(e.sub < 13 ? subs[e.sub] : "", 12) + "  " + Hex(e.data, 4) + "  ";
        int col = static_cast<int>(line.size());
        for (auto b : e.other) {
            int w;
            std::string s = TraceByte(b, hex, w);
            if (col + w > 79) {
                line += "\r\n" + std::string(40, ' ');
                col = 40;
            }
            line += s;
            col += w;
        }
        out += line + "\r\n";
        if (e.sub == lsModemStatus) {
            std::string names = "(";
            for (int i = 0; i < 8; ++i)
                if (e.data & (1u << i))
                    names += modemBits[i];
            out += names + ")\r\n";
        }
    }
    return out;
}

// Starts the three threads one at a time, waiting up to 3 s for each to report before the next. On
// failure the threads already running are left for the caller to stop and join.
int StartThreads(PortRecord &r)
{
    void (*bodies[3])(PortRecord *) = {EventThread, DispatcherThread, OutputThread};
    for (int i = 0; i < 3; ++i) {
        try {
            r.threads[i] = std::thread(bodies[i], &r);
        } catch (...) {
            return ser::ecOutOfMemory;
        }
        Lock l(r.m);
        if (!r.startedCv.wait_for(l, std::chrono::milliseconds(3000), [&] { return r.started > i; }))
            return ser::ecOutOfMemory;
    }
    r.kind = dkThreads;
    return 0;
}

// Reaps finished closes, reserves a free slot, allocates the rings, creates the wake eventfd,
// opens or attaches the device and sets it up. The record is put in its slot before the threads
// start; any failure undoes everything in reverse and frees the slot.
int OpenImpl(int &handle, const std::string &deviceName, TDevHandle existing, int outSize, int inSize,
             int stopBits, int dataBits, int parity, int baud)
{
    PortReapClosed(false);
    if (outSize <= 0 || inSize <= 0)
        return ser::ecBadArgument;
    auto &t = T();
    int slot = -1;
    {
        std::lock_guard lock(t.m);
        for (int i = 0; i < MaxPorts && slot < 0; ++i)
            if (!t.slots[i].inUse) {
                t.slots[i].inUse = true; // reserved before the record exists
                slot = i;
            }
    }
    if (slot < 0)
        return ser::ecNoHandles;
    RecPtr rec;
    int rc = 0;
    try {
        rec = std::make_shared<PortRecord>();
        rec->rx.assign(RxRingSize, 0);
        rec->tx.assign(static_cast<std::size_t>(outSize), 0);
    } catch (...) {
        std::lock_guard lock(t.m);
        t.slots[slot].inUse = false;
        return ser::ecOutOfMemory;
    }
    PortRecord &r = *rec;
    r.handle = slot + 1;
    r.ops = CurrentDeviceOps();
    r.name = deviceName;
    r.inSize = inSize;
    r.outSize = outSize;
    // Non-blocking, so draining it in the event waiter never blocks.
    r.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (r.wakeFd < 0)
        rc = ser::ecOutOfMemory;
    if (rc == 0) {
        if (existing >= 0) {
            r.dev = existing;
            r.attached = true;
            r.ops.Attach(existing, true);
        } else {
            const int d = r.ops.OpenDevice(deviceName);
            if (d < 0)
                rc = d;
            else
                r.dev = d;
        }
    }
    if (rc == 0 && !r.ops.QueueSizes(r.dev, inSize, outSize))
        rc = -162;
    if (rc == 0) {
        r.ops.GetState(r.dev, r.st);
        RefreshModemStatus(r);
        // A device passed in keeps its own line settings.
        if (!r.attached)
            rc = ApplyLineParams(r, baud, parity, dataBits, stopBits);
    }
    if (rc == 0) {
        RefreshLineStatus(r);
        r.openTick = MaskedTickCount();
        {
            std::lock_guard lock(t.m);
            t.slots[slot].rec = rec;
        }
        rc = StartThreads(r);
    }
    // Stopping and joining here is sound even with no thread started: join is only tried on
    // joinable threads.
    if (rc != 0) {
        SignalStop(r);
        for (auto &th : r.threads)
            if (th.joinable())
                th.join();
        if (r.dev >= 0) {
            if (r.attached)
                r.ops.Attach(r.dev, false);
            else
                r.ops.CloseDevice(r.dev);
        }
        if (r.wakeFd >= 0)
            ::close(r.wakeFd);
        std::lock_guard lock(t.m);
        t.slots[slot].rec.reset();
        t.slots[slot].inUse = false;
        return rc;
    }
    handle = r.handle;
    return 0;
}

} // namespace

// ---- opening and closing ----

int PortOpen(int &handle, int dispatcherMode, const std::string &deviceName, int outSize, int inSize,
             int stopBits, int dataBits, int parity, int baud)
{
    // An existing handle of -1 means the device is opened by name.
    return PortOpenEx(handle, dispatcherMode, deviceName, -1, outSize, inSize, stopBits, dataBits, parity, baud);
}

int PortOpenEx(int &handle, int /*dispatcherMode*/, const std::string &deviceName, TDevHandle existing,
               int outSize, int inSize, int stopBits, int dataBits, int parity, int baud)
{
    // Every open port is served by its threads, whatever mode is asked for.
    return OpenImpl(handle, deviceName, existing, outSize, inSize, stopBits, dataBits, parity, baud);
}

// Marks the record closing under the table lock, so a second close and new lookups fail at once,
// then stops the threads. Returns 0 even when the rest of the close is deferred.
int PortClose(int handle)
{
    RecPtr rec;
    {
        auto &t = T();
        std::lock_guard lock(t.m);
        if (handle < 1 || handle > MaxPorts)
            return ser::ecBadHandle;
        auto &s = t.slots[handle - 1];
        if (!s.inUse || !s.rec || s.rec->closing)
            return ser::ecBadHandle;
        rec = s.rec;
        rec->closing = true;
    }
    bool defer;
    {
        std::lock_guard lock(rec->m);
        // Inside a handler of this port's delivery, the delivery waits for us:
        // finish the close after it ends.
        defer = rec->dispatching && CallerIsHandlerOf(*rec);
    }
    // Stop is signalled even when deferring, so no further notifications go out.
    SignalStop(*rec);
    if (defer) {
        auto &t = T();
        std::lock_guard lock(t.m);
        t.zombies.push_back(rec);
        return 0;
    }
    Finish(rec);
    return 0;
}

// Finishes deferred closes whose three threads have exited, or all of them when wait is true, in
// which case Finish joins them. A close whose caller is still inside its delivery goes back in the
// list; returns how many remain.
int PortReapClosed(bool wait)
{
    std::vector<RecPtr> ready;
    int remaining = 0;
    {
        auto &t = T();
        std::lock_guard lock(t.m);
        for (auto it = t.zombies.begin(); it != t.zombies.end();) {
            if (wait || (*it)->exited.load() >= 3) {
                ready.push_back(*it);
                it = t.zombies.erase(it);
            } else {
                ++it;
            }
        }
        remaining = static_cast<int>(t.zombies.size());
    }
    for (auto &r : ready) {
        bool mine;
        {
            std::lock_guard lock(r->m);
            mine = CallerIsHandlerOf(*r);
        }
        if (mine) { // never join from inside its own delivery
            std::lock_guard lock(T().m);
            T().zombies.push_back(r);
            ++remaining;
            continue;
        }
        Finish(r);
    }
    return remaining;
}

// Scoped marker: while alive, this thread counts as a handler of the port.
TPortHandlerScope::TPortHandlerScope(int handle) { t_handlerOf.push_back(handle); }
TPortHandlerScope::~TPortHandlerScope() { t_handlerOf.pop_back(); }

// ---- line and modem ----

int PortSetLineParams(int handle, int baud, int parity, int dataBits, int stopBits)
{
    // Sentinel arguments keep the current setting, as in ApplyLineParams.
    return WithRecord(handle, [&](PortRecord &r) { return ApplyLineParams(r, baud, parity, dataBits, stopBits); });
}

// Reads the device's state, not the cached copy; stop bits read 1 for one and 2 otherwise, so one
// and a half reads as 2.
int PortGetLineParams(int handle, int &baud, int &parity, int &dataBits, int &stopBits)
{
    return WithRecord(handle, [&](PortRecord &r) {
        TDeviceState st;
        {
            std::lock_guard lock(r.m);
            if (r.ops.GetState(r.dev, st) != 0)
                return ser::ecNotSupported;
        }
        baud = st.Baud;
        parity = st.Parity;
        dataBits = st.DataBits;
        stopBits = st.StopBits == 0 ? 1 : 2;
        return 0;
    });
}

// Device escape failures go through the error hook as a bad argument.
static int Escape(int handle, int func)
{
    return WithRecord(handle, [&](PortRecord &r) {
        int rc;
        {
            std::lock_guard lock(r.m);
            rc = r.ops.Escape(r.dev, func);
        }
        return rc < 0 ? Hook(r, ser::ecBadArgument) : 0;
    });
}

int PortSetDtr(int handle, bool on) { return Escape(handle, on ? escSetDtr : escClrDtr); }
int PortSetRts(int handle, bool on) { return Escape(handle, on ? escSetRts : escClrRts); }

// The device's queue sizes change, not the ring sizes kept in the record.
int PortSetQueueSizes(int handle, int inSize, int outSize)
{
    return WithRecord(handle, [&](PortRecord &r) {
        if (!r.ops.QueueSizes(r.dev, inSize, outSize))
            return Hook(r, ser::ecBadArgument);
        return 0;
    });
}

// Reports one error kind in priority order (overrun 1, parity 2, framing 3, bit 8 gives 4, break
// 9) and clears every bit but break. Example: lineErrors 0x13 gives 1 and leaves 0x10.
int PortLineErrorKind(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        const unsigned e = r.lineErrors;
        int kind = 0;
        if (e & 1)
            kind = 1;
        else if (e & 2)
            kind = 2;
        else if (e & 4)
            kind = 3;
        else if (e & 8)
            kind = 4;
        else if (e & 16)
            kind = 9;
        r.lineErrors &= 16; // the break bit is cleared by PortBreakReceived
        return kind;
    });
}

// Returns 1 once per break seen and clears its bit.
int PortBreakReceived(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        const bool b = r.lineErrors & 16;
        r.lineErrors &= ~16u;
        return b ? 1 : 0;
    });
}

// Refreshes first, then returns the line states and change bits; reading clears the change bits
// and the trailing-ring flag.
int PortModemStatus(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        RefreshModemStatus(r);
        std::lock_guard lock(r.m);
        int v = r.modem;
        if (r.ringTrailing)
            v |= 0x04;
        r.modem &= 0xF0; // reading takes the delta bits
        r.ringTrailing = false;
        return v;
    });
}

// ---- flow control ----

int PortSetHwFlow(int handle, int full, int resume, unsigned options)
{
    // full is the fill level that stops the sender, stored as free room: inSize 4096, full 3000,
    // resume 500 gives XOffLim 1096 and XOnLim 500. Only the low four option bits become flow
    // flags.
    return WithRecord(handle, [&](PortRecord &r) {
        if (resume > full || full > r.inSize || resume < 0)
            return Hook(r, ser::ecBadArgument);
        std::lock_guard lock(r.m);
        r.st.Flow &= ~(devflow::DtrHandshake | devflow::RtsHandshake | devflow::OutxDsr | devflow::OutxCts);
        r.st.Flow |= options & 0x0F;
        r.st.XOffLim = r.inSize - full;
        r.st.XOnLim = resume;
        return ApplyState(r);
    });
}

int PortClearHwFlow(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.st.Flow &= ~(devflow::DtrHandshake | devflow::RtsHandshake | devflow::OutxDsr | devflow::OutxCts);
        return ApplyState(r);
    });
}

// Option bit 2 enables incoming and bit 1 outgoing XON/XOFF flow; the flow characters are reset to
// the ASCII XON (17) and XOFF (19), and the limits are set as in PortSetHwFlow.
int PortSetSwFlow(int handle, int full, int resume, unsigned options)
{
    return WithRecord(handle, [&](PortRecord &r) {
        if (resume > full || full > r.inSize || resume < 0)
            return Hook(r, ser::ecBadArgument);
        std::lock_guard lock(r.m);
        r.st.Flow &= ~(devflow::InX | devflow::OutX);
        if (options & 2)
            r.st.Flow |= devflow::InX;
        if (options & 1)
            r.st.Flow |= devflow::OutX;
        r.st.XOnChar = 17;
        r.st.XOffChar = 19;
        r.st.XOffLim = r.inSize - full;
        r.st.XOnLim = resume;
        return ApplyState(r);
    });
}

int PortClearSwFlow(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.st.Flow &= ~(devflow::InX | devflow::OutX);
        return ApplyState(r);
    });
}

// Changes only the flow characters; the flow mode stays as it is.
int PortSetFlowChars(int handle, char xon, char xoff)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.st.XOnChar = xon;
        r.st.XOffChar = xoff;
        return ApplyState(r);
    });
}

// ---- receiving and sending ----

int PortReadChar(int handle, char &c)
{
    // Outside a peek delivery, or with poConsumeOnRead, takes the byte at head; inside one, reads
    // ahead without consuming, and Deliver consumes afterwards. An empty result goes through the
    // error hook.
    auto rec = Find(handle);
    if (!rec)
        return ser::ecBadHandle;
    PortRecord &r = *rec;
    {
        std::lock_guard lock(r.m);
        if (!r.peek || (r.options & poConsumeOnRead)) {
            if (RxCount(r) > 0) {
                c = static_cast<char>(r.rx[r.head]);
                ConsumeRx(r, 1);
                TraceAdd(r, 'R', static_cast<std::uint8_t>(c));
                return 0;
            }
        } else {
            // The n-th read of a notification gives the byte at head + n - 1,
            // never beyond what was announced.
            const int limit = std::min(RxCount(r), r.peekLimit);
            if (r.readAhead < limit) {
                c = static_cast<char>(r.rx[(r.head + r.readAhead) % RxRingSize]);
                ++r.readAhead;
                TraceAdd(r, 'R', static_cast<std::uint8_t>(c));
                return 0;
            }
        }
    }
    return Hook(r, ser::ecBufferIsEmpty);
}

// Inside a peek delivery, counts only what this handler may still read ahead: 10 waiting, limit 6
// and 2 read give 4.
int PortCharsAvailable(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        int n = RxCount(r);
        if (r.peek && !(r.options & poConsumeOnRead))
            n = std::max(0, std::min(n, r.peekLimit) - r.readAhead);
        return n;
    });
}

// All or nothing: refuses when the output ring lacks room for the whole block, and a short write
// also counts as failure. Returns the byte count written.
int PortPutBlock(int handle, const void *data, int len)
{
    return WithRecord(handle, [&](PortRecord &r) {
        if (len < 0)
            return ser::ecBadArgument;
        bool fits;
        {
            std::lock_guard lock(r.m);
            fits = r.outSize - TxCount(r) >= len;
        }
        if (!fits)
            return Hook(r, ser::ecPutBlockFail);
        const int n = r.ops.WriteBlock(r.dev, static_cast<const std::uint8_t *>(data), len);
        if (n < 0)
            return n;
        if (n < len)
            return ser::ecPutBlockFail;
        return n;
    });
}

int PortOutBuffUsed(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        return TxCount(r);
    });
}

int PortOutBuffFree(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        return r.outSize - TxCount(r);
    });
}

// Empties the receive ring and the data scan queue, then the device's own input.
int PortFlushInBuffer(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        {
            std::lock_guard lock(r.m);
            ConsumeRx(r, RxCount(r));
            r.unchecked = 0;
        }
        return r.ops.Flush(r.dev, flushInput);
    });
}

int PortFlushOutBuffer(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) { return r.ops.Flush(r.dev, flushOutput); });
}

// Appends bytes to the output ring one by one with wrap-around and wakes the output thread;
// returns how many fit, which may be fewer than len.
int CoreQueueOutput(TDevHandle dev, const std::uint8_t *data, int len)
{
    auto rec = FindByDevice(dev);
    if (!rec)
        return ser::ecDeviceNotFound;
    PortRecord &r = *rec;
    std::lock_guard lock(r.m);
    // Never more than the room left: the rest would overwrite unsent bytes.
    const int n = std::min(len, r.outSize - TxCount(r));
    for (int i = 0; i < n; ++i) {
        r.tx[r.txTail] = data[i];
        r.txTail = (r.txTail + 1) % r.outSize;
        TraceAdd(r, 'T', data[i]);
    }
    if (n > 0) {
        if (r.txTail == r.txHead)
            r.txFull = true;
        r.outSent = false;
        r.outCv.notify_all();
    }
    return n;
}

int CoreOutputCount(TDevHandle dev)
{
    auto rec = FindByDevice(dev);
    if (!rec)
        return ser::ecDeviceNotFound;
    std::lock_guard lock(rec->m);
    return TxCount(*rec);
}

// Empties the output ring; the generation bump makes the output thread drop its advance for a
// write already under way.
int CoreDiscardOutput(TDevHandle dev)
{
    auto rec = FindByDevice(dev);
    if (!rec)
        return ser::ecDeviceNotFound;
    std::lock_guard lock(rec->m);
    rec->txHead = rec->txTail = 0;
    rec->txFull = false;
    ++rec->txGen;
    return 0;
}

// ---- trigger handlers and triggers ----

int PortAddTriggerHandler(int handle, TTriggerWindow *window, TTriggerCallback callback, bool enabled,
                          const void *callbackTag)
{
    // New handlers go to the front, so they hear notifications first; one added during a delivery
    // joins from the next delivery.
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        try {
            Handler h;
            h.window = window;
            h.callback = std::move(callback);
            h.tag = callbackTag;
            h.enabled = enabled;
            r.handlers.push_front(std::move(h));
        } catch (...) {
            return ser::ecOutOfMemory;
        }
        return 0;
    });
}

// Matches by window when one is given, else by tag; removes only the first match, and finding none
// still returns 0.
int PortRemoveTriggerHandler(int handle, TTriggerWindow *window, const void *callbackTag)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        for (auto it = r.handlers.begin(); it != r.handlers.end(); ++it) {
            if (it->deleted)
                continue;
            if ((window && it->window == window) || (!window && callbackTag && it->tag == callbackTag)) {
                if (r.dispatching) {
                    it->deleted = true; // freed when the delivery ends
                    r.removalPending = true;
                } else {
                    r.handlers.erase(it);
                }
                return 0;
            }
        }
        return 0;
    });
}

// Negative thresholds become 0, which turns avail announcements off.
int PortSetAvailThreshold(int handle, int threshold)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.threshold = std::max(0, threshold);
        return 0;
    });
}

// Takes the lowest free slot and returns its trigger handle.
static int TakeSlot(PortRecord &r, SlotKind kind, int index)
{
    for (int i = 0; i < TriggerSlots; ++i)
        if (r.trig.slots[i].kind == skNone) {
            r.trig.slots[i] = {kind, index};
            return i + FirstTrigger;
        }
    return ser::ecNoMoreTriggers;
}

// Patterns of 1 to 21 characters; the trigger is active as soon as it is added.
int PortAddDataTrigger(int handle, const std::string &match, bool ignoreCase)
{
    return WithRecord(handle, [&](PortRecord &r) {
        if (match.empty() || match.size() > 21)
            return ser::ecTriggerTooLong;
        std::lock_guard lock(r.m);
        for (int i = 0; i < MaxDataTriggers; ++i) {
            auto &d = r.trig.data[i];
            if (d.used)
                continue;
            const int h = TakeSlot(r, skData, i);
            if (h < 0)
                return h;
            d = DataTrigger{true, true, ignoreCase, false, match, 0};
            return h;
        }
        return ser::ecNoMoreTriggers;
    });
}

// A new timer is inactive until PortSetTimerTrigger arms it.
int PortAddTimerTrigger(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        for (int i = 0; i < MaxTimerTriggers; ++i) {
            auto &t = r.trig.timers[i];
            if (t.used)
                continue;
            const int h = TakeSlot(r, skTimer, i);
            if (h < 0)
                return h;
            t = TimerTrigger{true, false, 0, 0};
            return h;
        }
        return ser::ecNoMoreTriggers;
    });
}

// Null for a handle out of range or a free slot.
static SlotEntry *SlotOf(PortRecord &r, int trigger)
{
    if (trigger < FirstTrigger || trigger >= FirstTrigger + TriggerSlots)
        return nullptr;
    auto &s = r.trig.slots[trigger - FirstTrigger];
    return s.kind == skNone ? nullptr : &s;
}

// Restarts the count from now; negative ticks become 0.
int PortSetTimerTrigger(int handle, int trigger, int ticks, bool activate)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        auto *s = SlotOf(r, trigger);
        if (!s || s->kind != skTimer)
            return ser::ecBadTriggerHandle;
        auto &t = r.trig.timers[s->index];
        t.ticks = static_cast<std::uint32_t>(std::max(0, ticks));
        t.start = MaskedTickCount();
        t.active = activate;
        return 0;
    });
}

// Only kinds from stModem through stOutSent are accepted; the trigger starts inactive.
int PortAddStatusTrigger(int handle, int kind)
{
    return WithRecord(handle, [&](PortRecord &r) {
        if (kind < stModem || kind > stOutSent)
            return ser::ecBadArgument;
        std::lock_guard lock(r.m);
        for (int i = 0; i < MaxStatusTriggers; ++i) {
            auto &st = r.trig.status[i];
            if (st.used)
                continue;
            const int h = TakeSlot(r, skStatus, i);
            if (h < 0)
                return h;
            st = StatusTrigger{true, false, kind, 0, 0};
            return h;
        }
        return ser::ecNoMoreTriggers;
    });
}

// Arming an stOutSent trigger clears outSent, so it waits for the next time the output ring
// empties.
int PortSetStatusTrigger(int handle, int trigger, int value, int expected, bool activate)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        auto *s = SlotOf(r, trigger);
        if (!s || s->kind != skStatus)
            return ser::ecBadTriggerHandle;
        auto &st = r.trig.status[s->index];
        st.value = value;
        st.expected = expected;
        st.active = activate;
        if (st.kind == stOutSent)
            r.outSent = false;
        return 0;
    });
}

// Clears the trigger's own entry and its slot; a removal during its notification stops that
// delivery (see TriggerRemoved).
int PortRemoveTrigger(int handle, int trigger)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        auto *s = SlotOf(r, trigger);
        if (!s)
            return ser::ecBadTriggerHandle;
        switch (s->kind) {
        case skData: r.trig.data[s->index] = DataTrigger{}; break;
        case skTimer: r.trig.timers[s->index] = TimerTrigger{}; break;
        case skStatus: r.trig.status[s->index] = StatusTrigger{}; break;
        default: break;
        }
        *s = SlotEntry{};
        return 0;
    });
}

// 0 for a handle that is not a status trigger.
int PortStatusTriggerKind(int handle, int trigger)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        auto *s = SlotOf(r, trigger);
        if (!s || s->kind != skStatus)
            return 0;
        return r.trig.status[s->index].kind;
    });
}

// Copies the whole trigger state, match progress included, with the avail threshold.
std::shared_ptr<TSavedTriggers> PortSaveTriggers(int handle)
{
    auto rec = Find(handle);
    if (!rec)
        return nullptr;
    std::lock_guard lock(rec->m);
    auto saved = std::make_shared<TSavedTriggers>(rec->trig);
    saved->threshold = rec->threshold;
    return saved;
}

// Replaces the whole trigger state by the saved copy; a null copy is rejected.
int PortRestoreTriggers(int handle, const std::shared_ptr<TSavedTriggers> &saved)
{
    if (!saved)
        return ser::ecBadArgument;
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.trig = *saved;
        r.threshold = saved->threshold;
        return 0;
    });
}

// ---- options and dispatch ----

int PortSetOptions(int handle, unsigned mask)
{
    // Options are OR-ed in; PortClearOptions removes them.
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.options |= mask;
        return 0;
    });
}

int PortClearOptions(int handle, unsigned mask)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.options &= ~mask;
        return 0;
    });
}

int PortGetOptions(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        return static_cast<int>(r.options);
    });
}

// The level is not used; only the handle is checked.
int PortSetNotifyLevel(int handle, int) { return Find(handle) ? 0 : ser::ecBadHandle; }

// Every port here runs its own threads, so this only checks the handle.
int PortDispatchNow(int handle)
{
    // Passes on demand belong to the timer dispatcher, which no port uses:
    // every open port is served by its own threads.
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        return r.kind == dkTimer ? ser::ecNotSupported : 0;
    });
}

int PortDispatcherKind(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        return r.kind;
    });
}

// Without a record, the code is returned unchanged.
int PortErrorHook(int handle, int code)
{
    auto rec = Find(handle);
    return rec ? Hook(*rec, code) : code;
}

int PortSetErrorHook(int handle, std::function<int(int, int)> hook)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.errorHook = std::move(hook);
        return 0;
    });
}

// ---- trace ----

int PortInitTrace(int handle, int entries)
{
    // Accepts 1 to 32760 entries; any earlier trace is discarded and tracing starts at once.
    return WithRecord(handle, [&](PortRecord &r) {
        if (entries <= 0 || entries >= 32761)
            return Hook(r, ser::ecBadArgument);
        std::lock_guard lock(r.m);
        try {
            r.trace.entries.assign(static_cast<std::size_t>(entries), {0, 0});
        } catch (...) {
            return ser::ecOutOfMemory;
        }
        r.trace.pos = 0;
        r.trace.wrapped = false;
        r.trace.exists = true;
        r.trace.on = true;
        return 0;
    });
}

// Forgets the entries but keeps the ring's size and on/off state.
int PortClearTrace(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        if (!r.trace.exists)
            return ser::ecTracingNotEnabled;
        r.trace.pos = 0;
        r.trace.wrapped = false;
        return 0;
    });
}

// Discards the trace entirely; PortInitTrace must run again before tracing.
int PortAbortTrace(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.trace = TraceState{};
        return 0;
    });
}

int PortStartTrace(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        if (!r.trace.exists)
            return ser::ecTracingNotEnabled;
        r.trace.on = true;
        return 0;
    });
}

int PortStopTrace(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        if (!r.trace.exists)
            return ser::ecTracingNotEnabled;
        r.trace.on = false;
        return 0;
    });
}

// The text is taken and tracing ended under the lock, then the file is written without it; an
// empty trace writes nothing and returns 0.
static int DumpTrace(int handle, const std::string &fileName, bool inHex, bool append)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::string text;
        {
            std::lock_guard lock(r.m);
            if (!r.trace.exists)
                return ser::ecTracingNotEnabled;
            text = TraceText(r.trace, inHex);
            r.trace = TraceState{}; // written or not, tracing ends
        }
        if (text.empty())
            return 0;
        return WriteFile(fileName, append, text);
    });
}

int PortDumpTrace(int handle, const std::string &fileName, bool inHex)
{
    return DumpTrace(handle, fileName, inHex, false);
}

int PortAppendTrace(int handle, const std::string &fileName, bool inHex)
{
    return DumpTrace(handle, fileName, inHex, true);
}

int PortAddTraceEntry(int handle, char kind, std::uint8_t byte)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        TraceAdd(r, kind, byte);
        return 0;
    });
}

// ---- dispatch log ----

int PortInitDispatchLog(int handle, int bytes)
{
    // Any earlier log is discarded; the log starts on with a budget of bytes bytes.
    return WithRecord(handle, [&](PortRecord &r) {
        if (bytes <= 0)
            return Hook(r, ser::ecBadArgument);
        std::lock_guard lock(r.m);
        r.log = LogState{};
        r.log.size = bytes;
        r.log.exists = true;
        r.log.on = true;
        return 0;
    });
}

int PortClearDispatchLog(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        if (!r.log.exists)
            return ser::ecLoggingNotEnabled;
        r.log.entries.clear();
        r.log.used = 0;
        return 0;
    });
}

int PortAbortDispatchLog(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        r.log = LogState{};
        return 0;
    });
}

int PortStartDispatchLog(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        if (!r.log.exists)
            return ser::ecLoggingNotEnabled;
        r.log.on = true;
        return 0;
    });
}

int PortStopDispatchLog(int handle)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::lock_guard lock(r.m);
        if (!r.log.exists)
            return ser::ecLoggingNotEnabled;
        r.log.on = false;
        return 0;
    });
}

// Always writes at least the heading lines; the log is discarded whether or not the write
// succeeds.
static int DumpLog(int handle, const std::string &fileName, bool inHex, bool append)
{
    return WithRecord(handle, [&](PortRecord &r) {
        std::string text;
        {
            std::lock_guard lock(r.m);
            if (!r.log.exists)
                return ser::ecLoggingNotEnabled;
            text = LogText(r.log, inHex);
            r.log = LogState{};
        }
        return WriteFile(fileName, append, text);
    });
}

int PortDumpDispatchLog(int handle, const std::string &fileName, bool inHex)
{
    return DumpLog(handle, fileName, inHex, false);
}

int PortAppendDispatchLog(int handle, const std::string &fileName, bool inHex)
{
    return DumpLog(handle, fileName, inHex, true);
}

} // namespace bsv
