// The port core over pseudo-terminals, with callback handlers (which run on
// the dispatcher thread): announcements and peek reads, the full ring, the
// slot limit, closing from inside a handler, triggers, output, trace and log
// files, and hang-up.
#include "PtyPair.h"
#include "serial/SerCore.h"
#include "serial/SerExcept.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <vector>

using namespace bsv;
using bsvtest::PtyPair;

namespace {

// Collects notifications from the dispatcher thread.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::uint32_t> msgs;   // message (low word)
    std::vector<std::uint32_t> params; // first parameter
    std::string received;

    void Add(std::uint32_t msg, std::uint32_t w)
    {
        std::lock_guard lock(m);
        msgs.push_back(msg & 0xFFFF);
        params.push_back(w);
        cv.notify_all();
    }
    // Text the handlers collect, guarded like the rest.
    void Append(std::string &s, char c)
    {
        std::lock_guard lock(m);
        s += c;
    }
    template <class P> bool WaitFor(P pred, int ms = 5000)
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }
    // N: for WaitFor's predicates (the lock is held); Count: elsewhere.
    int N(std::uint32_t msg) const { return static_cast<int>(std::count(msgs.begin(), msgs.end(), msg)); }
    int Count(std::uint32_t msg)
    {
        std::lock_guard lock(m);
        return N(msg);
    }
};

// Polls a condition that changes without a notification.
template <class P> bool Eventually(P pred, int ms = 5000)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

int OpenOn(const PtyPair &pty, int outSize = 4096)
{
    int h = 0;
    const int rc = PortOpen(h, 4, pty.SlavePath(), outSize, 4096, 1, 8, 0, 4800);
    EXPECT_EQ(rc, 0);
    return h;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Each read of a notification returns the next unread byte, starting with the
// first; a read past the announced count fails; what the handler read is
// consumed once however many handlers read it.
TEST(SerCore, PeekReadsStartAtTheFirstUnreadByteAndConsumeOnce)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    ASSERT_GT(h, 0);
    ASSERT_EQ(PortClearOptions(h, poConsumeOnRead), 0);
    Recorder rec;
    std::string first, second;
    int pastEnd = 0;
    std::atomic<bool> reading{true};
    // What a handler read, the failed read past the end and the message are
    // recorded together, so a waiter never sees the text without the rest.
    auto reader = [&](std::string &into, bool tryPast) {
        return [&, tryPast](std::uint32_t msg, std::uint32_t count, std::int32_t lParam) {
            EXPECT_EQ(static_cast<int>(msg >> 16), h);
            EXPECT_EQ(lParam >> 16, h);
            if ((msg & 0xFFFF) != cmTriggerAvail)
                return;
            std::string got;
            int past = 0;
            char c;
            const bool reads = reading;
            if (reads) {
                for (std::uint32_t i = 0; i < count; ++i)
                    if (PortReadChar(h, c) == 0)
                        got += c;
                if (tryPast)
                    past = PortReadChar(h, c);
            }
            std::lock_guard lock(rec.m);
            into += got;
            if (tryPast && reads)
                pastEnd = past;
            rec.msgs.push_back(msg & 0xFFFF);
            rec.params.push_back(count);
            rec.cv.notify_all();
        };
    };
    // Handlers run newest first: "first" is the last of each delivery.
    ASSERT_EQ(PortAddTriggerHandler(h, nullptr, reader(first, true), true, &first), 0);
    ASSERT_EQ(PortAddTriggerHandler(h, nullptr, reader(second, false), true, &second), 0);
    ASSERT_EQ(PortSetAvailThreshold(h, 1), 0);
    pty.Write("$GPGLL,1*00\r");
    ASSERT_TRUE(rec.WaitFor([&] { return first.size() >= 12; }));
    std::size_t delivered;
    {
        std::lock_guard lock(rec.m);
        EXPECT_EQ(first, "$GPGLL,1*00\r");
        EXPECT_EQ(second, first);
        EXPECT_EQ(pastEnd, ser::ecBufferIsEmpty);
        delivered = rec.params.size();
    }
    // What was consumed shows in the next announcement, which the dispatcher
    // makes only after the delivery above has ended: one new byte and
    // nothing left of the twelve (12 consumed, not 24 or none).
    reading = false;
    pty.Write("X");
    ASSERT_TRUE(rec.WaitFor([&] { return rec.params.size() >= delivered + 2; }));
    {
        std::lock_guard lock(rec.m);
        EXPECT_EQ(rec.params[delivered], 1u);
        EXPECT_EQ(rec.params[delivered + 1], 1u);
    }
    EXPECT_EQ(PortCharsAvailable(h), 1);
    EXPECT_EQ(PortClose(h), 0);
}

// A handler that reads fewer than announced leaves the rest for the next
// announcement, which new bytes bring.
TEST(SerCore, UnreadBytesAreAnnouncedAgainWithNewOnes)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    PortClearOptions(h, poConsumeOnRead);
    Recorder rec;
    std::string got;
    PortAddTriggerHandler(
        h, nullptr,
        [&](std::uint32_t msg, std::uint32_t count, std::int32_t) {
            char c;
            if (PortReadChar(h, c) == 0) // one byte per announcement
                rec.Append(got, c);
            rec.Add(msg, count);
        },
        true);
    PortSetAvailThreshold(h, 1);
    pty.Write("abc");
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.msgs.empty(); }));
    ASSERT_TRUE(Eventually([&] { return PortCharsAvailable(h) == 2; }));
    pty.Write("d");
    ASSERT_TRUE(rec.WaitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got, "ab");
    {
        std::lock_guard lock(rec.m);
        EXPECT_EQ(rec.params.back(), 3u); // "bcd"
    }
    PortClose(h);
}

// 8192 unread bytes fill the ring: reading from the device stops, the full
// ring is still announced, and once bytes are taken the rest arrives intact.
TEST(SerCore, FullRingIsAnnouncedAndNothingIsLost)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    PortClearOptions(h, poConsumeOnRead);
    std::atomic<bool> take{false};
    std::atomic<int> announcements{0};
    std::string got;
    std::mutex gm;
    PortAddTriggerHandler(
        h, nullptr,
        [&](std::uint32_t, std::uint32_t count, std::int32_t) {
            ++announcements;
            if (!take)
                return;
            char c;
            std::lock_guard lock(gm);
            for (std::uint32_t i = 0; i < count && PortReadChar(h, c) == 0; ++i)
                got += c;
        },
        true);
    PortSetAvailThreshold(h, 1);
    std::string data;
    for (int i = 0; i < RxRingSize + 3000; ++i)
        data += static_cast<char>('A' + i % 23);
    std::thread writer([&] { pty.Write(data); });
    for (int i = 0; i < 250 && PortCharsAvailable(h) < RxRingSize; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(PortCharsAvailable(h), RxRingSize);
    const int before = announcements;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(announcements.load(), before); // the full ring keeps being announced
    take = true;
    for (int i = 0; i < 250; ++i) {
        {
            std::lock_guard lock(gm);
            if (got.size() >= data.size())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    writer.join();
    PortClose(h);
    EXPECT_EQ(got, data);
}

TEST(SerCore, FiftyFirstOpenFindsNoSlot)
{
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur < 400)
        GTEST_SKIP() << "too few file descriptors";
    std::vector<std::unique_ptr<PtyPair>> ptys;
    std::vector<int> handles;
    for (int i = 0; i < MaxPorts; ++i) {
        ptys.push_back(std::make_unique<PtyPair>());
        int h = 0;
        ASSERT_EQ(PortOpen(h, 4, ptys.back()->SlavePath(), 64, 64, 1, 8, 0, 4800), 0) << i;
        handles.push_back(h);
    }
    PtyPair extra;
    int h = 0;
    EXPECT_EQ(PortOpen(h, 4, extra.SlavePath(), 64, 64, 1, 8, 0, 4800), ser::ecNoHandles);
    for (int x : handles)
        EXPECT_EQ(PortClose(x), 0);
    EXPECT_EQ(PortOpen(h, 4, extra.SlavePath(), 64, 64, 1, 8, 0, 4800), 0);
    PortClose(h);
}

// A close asked for by a handler waits for the delivery to end; the record is
// finished afterwards by the reaper, never by its own thread.
TEST(SerCore, CloseFromInsideAHandlerFinishesAfterIt)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    Recorder rec;
    std::atomic<int> readAfterClose{0};
    PortAddTriggerHandler(
        h, nullptr,
        [&](std::uint32_t msg, std::uint32_t count, std::int32_t) {
            EXPECT_EQ(PortClose(h), 0);
            char c;
            readAfterClose = PortReadChar(h, c); // the handle is gone for callers
            rec.Add(msg, count);
        },
        true);
    PortSetAvailThreshold(h, 1);
    pty.Write("x");
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.msgs.empty(); }));
    EXPECT_EQ(readAfterClose.load(), ser::ecBadHandle);
    int left = 1;
    for (int i = 0; i < 200 && left > 0; ++i) {
        left = PortReapClosed(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(left, 0);
    // The device is free again.
    int h2 = 0;
    EXPECT_EQ(PortOpen(h2, 4, pty.SlavePath(), 64, 64, 1, 8, 0, 4800), 0);
    PortClose(h2);
    EXPECT_EQ(rec.Count(cmTriggerAvail), 1);
}

TEST(SerCore, DataTriggerFollowsTheAnnouncementOfTheBytesBeforeIt)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    PortClearOptions(h, poConsumeOnRead);
    const int trig = PortAddDataTrigger(h, "*4c", true);
    ASSERT_GE(trig, 2);
    Recorder rec;
    PortAddTriggerHandler(
        h, nullptr,
        [&](std::uint32_t msg, std::uint32_t w, std::int32_t) {
            if ((msg & 0xFFFF) == cmTriggerAvail) { // take what was announced
                char c;
                for (std::uint32_t i = 0; i < w; ++i)
                    PortReadChar(h, c);
            }
            rec.Add(msg, w);
        },
        true);
    PortSetAvailThreshold(h, 1);
    pty.Write("$GPGLL*4Cxyz");
    ASSERT_TRUE(rec.WaitFor([&] { return rec.N(cmTriggerData) >= 1; }));
    ASSERT_TRUE(Eventually([&] { return PortCharsAvailable(h) == 0; }));
    EXPECT_EQ(PortClose(h), 0); // before looking: a late handler must not wait for our lock
    std::lock_guard lock(rec.m);
    ASSERT_GE(rec.msgs.size(), 2u);
    EXPECT_EQ(rec.msgs[0], cmTriggerAvail);
    EXPECT_EQ(rec.params[0], 9u); // up to and including the match
    EXPECT_EQ(rec.msgs[1], cmTriggerData);
    EXPECT_EQ(rec.params[1], static_cast<std::uint32_t>(trig));
}

TEST(SerCore, TimerAndStatusTriggersFireOnceEach)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    Recorder rec;
    PortAddTriggerHandler(
        h, nullptr, [&](std::uint32_t msg, std::uint32_t w, std::int32_t) { rec.Add(msg, w); }, true);
    const int timer = PortAddTimerTrigger(h);
    const int sent = PortAddStatusTrigger(h, stOutSent);
    ASSERT_GE(timer, 2);
    ASSERT_GE(sent, 2);
    EXPECT_EQ(PortStatusTriggerKind(h, sent), stOutSent);
    EXPECT_EQ(PortStatusTriggerKind(h, timer), 0);
    EXPECT_EQ(PortSetTimerTrigger(h, timer, 2, true), 0);
    EXPECT_EQ(PortSetStatusTrigger(h, sent, 0, 0, true), 0);
    EXPECT_EQ(PortPutBlock(h, "hello", 5), 5);
    EXPECT_EQ(pty.Read(5, 3000), "hello");
    ASSERT_TRUE(rec.WaitFor([&] { return rec.N(cmTriggerTimer) == 1 && rec.N(cmTriggerStatus) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.Count(cmTriggerTimer), 1);
    EXPECT_EQ(rec.Count(cmTriggerStatus), 1);
    EXPECT_EQ(PortRemoveTrigger(h, timer), 0);
    EXPECT_EQ(PortRemoveTrigger(h, timer), ser::ecBadTriggerHandle);
    PortClose(h);
}

// More than the output ring holds is refused whole; flushing discards what
// waits without any handshake with the writer.
TEST(SerCore, OutputRingLimitsAndFlush)
{
    PtyPair pty;
    const int h = OpenOn(pty, 16);
    EXPECT_EQ(PortPutBlock(h, "0123456789abcdefX", 17), ser::ecPutBlockFail);
    EXPECT_EQ(PortPutBlock(h, "0123456789", 10), 10);
    EXPECT_EQ(pty.Read(10, 3000), "0123456789");
    EXPECT_EQ(PortFlushOutBuffer(h), 0);
    EXPECT_EQ(PortOutBuffUsed(h), 0);
    EXPECT_EQ(PortOutBuffFree(h), 16);
    PortClose(h);
}

TEST(SerCore, TraceDumpGroupsBytesByDirection)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    ASSERT_EQ(PortInitTrace(h, 100), 0);
    EXPECT_EQ(PortInitTrace(h, 32761), ser::ecBadArgument);
    PortPutBlock(h, "AT\r", 3);
    pty.Read(3, 2000);
    pty.Write("OK\r\n");
    ASSERT_TRUE(Eventually([&] { return PortCharsAvailable(h) == 4; }));
    char c;
    for (int i = 0; i < 4; ++i)
        PortReadChar(h, c);
    const std::string file = testing::TempDir() + "ser_trace.trc";
    ASSERT_EQ(PortDumpTrace(h, file, true), 0);
    EXPECT_EQ(ReadFile(file), "Transmit: AT[0D]\r\nReceive: OK[0D][0A]\r\n");
    EXPECT_EQ(PortStartTrace(h), ser::ecTracingNotEnabled); // dumping ended the trace
    ASSERT_EQ(PortInitTrace(h, 3), 0);                      // wraps: keeps the last three
    PortPutBlock(h, "12345", 5);
    ASSERT_EQ(PortDumpTrace(h, file, false), 0);
    EXPECT_EQ(ReadFile(file), "Transmit: 345\r\n");
    PortClose(h);
}

TEST(SerCore, DispatchLogDumpHasHeaderAndReadEntries)
{
    PtyPair pty;
    const int h = OpenOn(pty);
    ASSERT_EQ(PortInitDispatchLog(h, 4096), 0);
    pty.Write("hi");
    ASSERT_TRUE(Eventually([&] { return PortCharsAvailable(h) == 2; }));
    const std::string file = testing::TempDir() + "ser_log.log";
    ASSERT_EQ(PortDumpDispatchLog(h, file, true), 0);
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.rfind("Time      Type      SubType       Data  OtherData\r\n"
                         "----      ----      -------       ----  ---------\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("dispatch  readcom       0002  hi\r\n"), std::string::npos) << text;
    EXPECT_EQ(PortStartDispatchLog(h), ser::ecLoggingNotEnabled);
    // An unwritable file gives a negated file error.
    ASSERT_EQ(PortInitDispatchLog(h, 64), 0);
    EXPECT_LT(PortDumpDispatchLog(h, "/nonexistent-dir/x.log", false), 0);
    PortClose(h);
}

// The other side going away is reported once; the threads then sit still.
TEST(SerCore, HangUpIsReportedOnceAndThePortGoesQuiet)
{
    auto pty = std::make_unique<PtyPair>();
    const int h = OpenOn(*pty);
    Recorder rec;
    PortAddTriggerHandler(
        h, nullptr,
        [&](std::uint32_t msg, std::uint32_t w, std::int32_t) {
            if ((msg & 0xFFFF) == cmTriggerAvail) {
                char c;
                for (std::uint32_t i = 0; i < w; ++i)
                    if (PortReadChar(h, c) == 0)
                        rec.Append(rec.received, c);
            }
            rec.Add(msg, w);
        },
        true);
    PortSetAvailThreshold(h, 1);
    pty->Write("last words");
    ASSERT_TRUE(rec.WaitFor([&] { return rec.received.size() == 10; }));
    pty->CloseMaster();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.N(cmTriggerPortError) == 1; }));
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    getrusage(RUSAGE_SELF, &after);
    const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                       (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                       (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 0.2);
    EXPECT_EQ(rec.Count(cmTriggerPortError), 1);
    EXPECT_EQ(rec.received, "last words");
    EXPECT_EQ(PortClose(h), 0);
}

TEST(SerCore, OpenFailuresAndBadHandles)
{
    int h = 0;
    EXPECT_EQ(PortOpen(h, 4, "/nonexistent/ttyX", 64, 64, 1, 8, 0, 4800), -2);
    EXPECT_EQ(PortOpen(h, 4, "/dev/null", 64, 64, 1, 8, 0, 4800), -2); // not a terminal
    PtyPair pty;
    const int first = OpenOn(pty);
    EXPECT_EQ(PortOpen(h, 4, pty.SlavePath(), 64, 64, 1, 8, 0, 4800), -5); // held
    EXPECT_EQ(PortSetLineParams(first, 12345, 5, 9, 3), ser::ecNotSupported);
    int baud, parity, bits, stop;
    // A pseudo-terminal keeps the rate and stop bits (it forces 8 bits, no parity).
    EXPECT_EQ(PortSetLineParams(first, 9600, 5, 9, 2), 0);
    ASSERT_EQ(PortGetLineParams(first, baud, parity, bits, stop), 0);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(stop, 2);
    PortClose(first);
    char c;
    EXPECT_EQ(PortReadChar(first, c), ser::ecBadHandle);
    EXPECT_EQ(PortClose(first), ser::ecBadHandle);
    EXPECT_EQ(PortReadChar(0, c), ser::ecBadHandle);
}
