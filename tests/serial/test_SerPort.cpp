// The port component on a pseudo-terminal: opening and its failures, line
// settings, flow and trace sizes, events on the main thread, a failing
// handler, users told of opening and closing, and the device going away.
#include "PtyPair.h"
#include "serial/SerPort.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace bsv;
using bsvtest::PtyPair;

namespace {

class SerPortTest : public testing::Test {
protected:
    void TearDown() override
    {
        TSerCustomComPort::SetExceptionHandler({});
        unsetenv("BSV_COM1");
        unsetenv("BSV_COM2");
        unsetenv("BSV_COM9");
        // Let closes that waited for a delivery finish.
        QTest::qWait(50);
    }
};

template <class E, class F> std::string Throws(F f)
{
    try {
        f();
    } catch (const E &e) {
        return e.what();
    } catch (const std::exception &e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST_F(SerPortTest, OpenFailuresRaiseTheirClasses)
{
    TSerComPort port;
    EXPECT_EQ(Throws<ENoPortSelected>([&] { port.SetOpen(true); }),
              "The ComNumber property of the TSerComPort has not been set");
    setenv("BSV_COM9", "/nonexistent/ttyGPS9", 1);
    port.SetComNumber(9);
    EXPECT_EQ(Throws<EBadId>([&] { port.SetOpen(true); }), "ie_BadId - Specified comport doesn't exist");
    EXPECT_FALSE(port.Open());

    PtyPair pty;
    pty.SetEnv(1);
    TSerComPort first, second;
    first.SetComNumber(1);
    second.SetComNumber(1);
    first.SetOpen(true);
    EXPECT_TRUE(first.Open());
    EXPECT_EQ(Throws<EAlreadyOpen>([&] { second.SetOpen(true); }), "ie_Open - device already open");
    EXPECT_FALSE(second.Open());
    port.SetDeviceLayer(dlNone);
    port.SetComNumber(1);
    EXPECT_EQ(Throws<ENullApi>([&] { port.SetOpen(true); }), "No device layer specified");
}

TEST_F(SerPortTest, LineSettingsReachAnOpenPortOnly)
{
    PtyPair pty;
    pty.SetEnv(1);
    TSerComPort port;
    EXPECT_EQ(port.Baud(), 19200);
    port.SetBaud(4800); // closed: stored
    EXPECT_EQ(port.Baud(), 4800);
    port.SetComNumber(1);
    port.SetOpen(true);
    int baud, parity, bits, stop;
    ASSERT_EQ(PortGetLineParams(port.Handle(), baud, parity, bits, stop), 0);
    EXPECT_EQ(baud, 4800);
    port.SetBaud(9600);
    ASSERT_EQ(PortGetLineParams(port.Handle(), baud, parity, bits, stop), 0);
    EXPECT_EQ(baud, 9600);
    EXPECT_THROW(port.SetBaud(12345), ENotSupported);
    EXPECT_EQ(port.Baud(), 9600); // a refused rate is not kept

    // The same number again does nothing, open or not.
    const int handle = port.Handle();
    port.SetComNumber(1);
    EXPECT_EQ(port.Handle(), handle);
    EXPECT_TRUE(port.Open());

    // Another number on an open port: closed and opened on the new device.
    PtyPair other;
    other.SetEnv(2);
    port.SetComNumber(2);
    EXPECT_TRUE(port.Open());
    other.Write("z");
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.CharsAvailable() == 1; }, 3000));
    port.SetOpen(false);
    EXPECT_EQ(port.Handle(), 0);
}

TEST_F(SerPortTest, StoredLimits)
{
    TSerComPort port;
    port.SetSWFlowOptions(swfBoth);
    port.SetBufferFull(10000); // above InSize 4096: 90% of itself, then 75% of InSize
    EXPECT_EQ(port.BufferFull(), 3072);
    EXPECT_EQ(port.BufferResume(), 1024);
    port.SetTraceSize(40000);
    EXPECT_EQ(port.TraceSize(), 32760);
    port.SetLogSize(65535);
    EXPECT_EQ(port.LogSize(), 65520);
    port.SetTracing(tlDump); // closed: only tlOn stays
    EXPECT_EQ(port.Tracing(), tlOff);
    port.SetTracing(tlOn);
    EXPECT_EQ(port.Tracing(), tlOn);
    EXPECT_EQ(port.property("TraceSize").toInt(), 32760);
    EXPECT_TRUE(port.setProperty("Baud", 2400));
    EXPECT_EQ(port.Baud(), 2400);
}

// Received data reaches OnTriggerAvail on the main thread, every byte once.
// A failing handler's error is shown while no further announcement enters it,
// and the port keeps running.
TEST_F(SerPortTest, DataEventOnMainThreadSurvivesAFailingHandler)
{
    PtyPair pty;
    pty.SetEnv(1);
    TSerComPort port;
    port.SetComNumber(1);
    std::string got;
    int depth = 0, maxDepth = 0, errors = 0;
    bool offMain = false;
    bool failNext = true;
    port.OnTriggerAvail = [&](QObject *cp, unsigned count) {
        offMain = offMain || QThread::currentThread() != QCoreApplication::instance()->thread();
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        auto *p = static_cast<TSerComPort *>(cp);
        for (unsigned i = 0; i < count; ++i)
            got += p->ReadChar();
        --depth;
        if (failNext) {
            failNext = false;
            throw Error("handler failed");
        }
    };
    TSerCustomComPort::SetExceptionHandler([&](const std::exception &e) {
        EXPECT_STREQ(e.what(), "handler failed");
        ++errors;
        // The error box: a nested event loop while more bytes arrive.
        pty.Write("second ");
        QTest::qWait(400);
    });
    port.SetOpen(true);
    pty.Write("first ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == "first second "; }, 5000)) << got;
    pty.Write("third");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == "first second third"; }, 5000)) << got;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(offMain);
}

TEST_F(SerPortTest, UsersHearOfOpeningAndClosingLastFirst)
{
    PtyPair pty;
    pty.SetEnv(1);
    TSerComPort port;
    port.SetComNumber(1);
    std::vector<std::string> heard;
    struct Listener : QObject {
        std::vector<std::string> *log;
        bool event(QEvent *e) override
        {
            if (e->type() == PortOpenEventType)
                log->push_back("window open");
            else if (e->type() == PortClosingEventType)
                log->push_back("window closing");
            return QObject::event(e);
        }
    } listener;
    listener.log = &heard;
    int tag = 0;
    port.RegisterUser(&listener);
    port.RegisterUser(nullptr, [&](void *data, TSerCustomComPort *p, bool opening) {
        EXPECT_EQ(data, &tag);
        EXPECT_EQ(p, &port);
        heard.push_back(opening ? "callback open" : "callback closing");
    }, &tag);
    port.OnPortOpen = [&](QObject *) { heard.push_back("OnPortOpen"); };
    port.OnPortClose = [&](QObject *) { heard.push_back("OnPortClose"); };
    port.SetOpen(true);
    port.SetOpen(false);
    const std::vector<std::string> expected = {"callback open",    "window open",    "OnPortOpen",
                                               "callback closing", "window closing", "OnPortClose"};
    EXPECT_EQ(heard, expected);
}

TEST_F(SerPortTest, TraceIsWrittenWhenThePortCloses)
{
    PtyPair pty;
    pty.SetEnv(1);
    TSerComPort port;
    port.SetComNumber(1);
    port.TraceName = testing::TempDir() + "port_close.trc";
    std::remove(port.TraceName.c_str());
    port.SetTracing(tlOn);
    port.SetOpen(true);
    port.PutString("PING");
    EXPECT_EQ(pty.Read(4, 3000), "PING");
    port.SetOpen(false);
    EXPECT_EQ(ReadFile(port.TraceName), "Transmit: PING\r\n");
    EXPECT_EQ(port.Tracing(), tlOff);
}

// The other side hanging up while data flows: reported once through
// OnPortError, the port is closed, and it opens again on a new device.
TEST_F(SerPortTest, HangUpIsReportedAndThePortOpensAgain)
{
    auto pty = std::make_unique<PtyPair>();
    pty->SetEnv(1);
    TSerComPort port;
    port.SetComNumber(1);
    std::string got;
    std::vector<int> errors;
    port.OnTriggerAvail = [&](QObject *, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            got += port.ReadChar();
    };
    port.OnPortError = [&](QObject *cp, int code) {
        EXPECT_EQ(cp, &port);
        EXPECT_FALSE(port.Open());
        errors.push_back(code);
    };
    port.SetOpen(true);
    pty->Write("before");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == "before"; }, 3000));
    pty->CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(errors, std::vector<int>{EIO});
    EXPECT_FALSE(port.Open());

    pty = std::make_unique<PtyPair>();
    pty->SetEnv(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                port.SetOpen(true);
            } catch (const EAlreadyOpen &) {
            }
            return port.Open();
        },
        3000));
    pty->Write("after");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == "beforeafter"; }, 3000)) << got;
}

// While loading, Open only marks the port; Loaded opens it. Assign copies the
// settings but never an open state.
TEST_F(SerPortTest, LoadingDefersOpeningAndAssignCopiesClosed)
{
    PtyPair pty;
    pty.SetEnv(1);
    TSerComPort port;
    port.BeginLoading();
    port.SetComNumber(1);
    port.SetBaud(9600);
    port.SetOpen(true);
    EXPECT_TRUE(port.Open());
    EXPECT_EQ(port.Handle(), 0);
    port.Loaded();
    EXPECT_TRUE(port.Open());
    EXPECT_GT(port.Handle(), 0);

    TSerComPort copy;
    copy.Assign(port);
    EXPECT_FALSE(copy.Open());
    EXPECT_EQ(copy.Baud(), 9600);
    EXPECT_EQ(copy.ComNumber(), 1);
    port.SetOpen(false);
    copy.SetOpen(true);
    EXPECT_TRUE(copy.Open());
}
