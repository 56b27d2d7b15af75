// The interpreter on a real port: a recorded receiver log written into a
// pseudo-terminal at the pace of a 4800-baud line, in pieces that split and
// join sentences, with no-fix sentences, bad checksums, garbage and binary
// noise; then the other side hanging up while data flows.
#include "../serial/PtyPair.h"
#include "NmeaText.h"
#include "base/DateTime.h"
#include "gps/Gpsxf.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace bsv;
using bsvtest::Nmea;
using bsvtest::PtyPair;

namespace {

struct Fix {
    double lat, lon;
    bool valid;
    int seconds; // time of day
};

std::string Deg(double deg, int degWidth)
{
    const int d = static_cast<int>(deg);
    const double m = (deg - d) * 60;
    std::string ds = std::to_string(d);
    while (static_cast<int>(ds.size()) < degWidth)
        ds.insert(0, "0");
    const int hundredths = static_cast<int>(m * 100 + 0.5);
    std::string ms = std::to_string(hundredths / 100);
    if (ms.size() < 2)
        ms.insert(0, "0");
    std::string frac = std::to_string(hundredths % 100);
    if (frac.size() < 2)
        frac.insert(0, "0");
    return ds + ms + "." + frac;
}

std::string Hms(int s)
{
    char buf[8];
    const int h = s / 3600, m = s / 60 % 60, sec = s % 60;
    buf[0] = static_cast<char>('0' + h / 10);
    buf[1] = static_cast<char>('0' + h % 10);
    buf[2] = static_cast<char>('0' + m / 10);
    buf[3] = static_cast<char>('0' + m % 10);
    buf[4] = static_cast<char>('0' + sec / 10);
    buf[5] = static_cast<char>('0' + sec % 10);
    return std::string(buf, 6);
}

// A receiver log and the positions it must give, in order.
struct Log {
    std::string bytes;
    std::vector<Fix> expected;
};

Log MakeLog()
{
    Log log;
    std::mt19937 rng(4800);
    Fix last{0, 0, false, 0};
    for (int i = 0; i < 24; ++i) {
        const int t = 36000 + i;
        const double lat = 38.5 + i * 0.01, lon = 9.25 + i * 0.02; // west
        const std::string pos = Deg(lat, 2) + ",N," + Deg(lon, 3) + ",W";
        std::string s;
        switch (i % 6) {
        case 0:
        case 3:
            s = Nmea("GPRMC," + Hms(t) + ",A," + pos + ",5.2,181.0,140324,,,A");
            last = {lat, lon, true, t};
            log.expected.push_back(last);
            break;
        case 1:
            s = Nmea("GPGLL," + pos + "," + Hms(t) + ",A,A");
            last = {lat, lon, true, t};
            log.expected.push_back(last);
            break;
        case 2: { // a bad checksum: nothing
            s = Nmea("GPRMC," + Hms(t) + ",A," + pos + ",5.2,181.0,140324,,,A");
            s[s.size() - 3] = s[s.size() - 3] == '0' ? '1' : '0';
            break;
        }
        case 4: // lost fix: the last position, invalid
            s = Nmea("GPRMC," + Hms(t) + ",V,,,,,,,140324,,,N");
            last.valid = false;
            log.expected.push_back(last);
            break;
        case 5: // other sentences, then binary noise
            s = Nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") + Nmea("PGRME,15.0,M,45.0,M,25.0,M");
            for (int k = 0; k < 40; ++k) {
                char c = static_cast<char>(rng() % 256);
                if (c == '$')
                    c = '#';
                s += c;
            }
            s += "\r\n";
            break;
        }
        // Some sentences end with a bare CR, joined to the next.
        if (i % 4 == 1 && s.size() > 2 && s.back() == '\n')
            s.pop_back();
        log.bytes += s;
    }
    return log;
}

struct Seen {
    Fix fix;
    bool onMain;
};

// The interpreter taking GLL and RMC from a fresh pseudo-terminal as COM1
// (the port is opened by the test).
struct GpsOnPty {
    PtyPair pty;
    TGpsInterface gps;
    GpsOnPty()
    {
        pty.SetEnv(1);
        TGpsInterface::BeepFunction() = [] {};
        gps.AcceptedMessages = NmeaSet(nmGLL) | NmeaSet(nmRMC);
    }
};

} // namespace

TEST(GpsPort, RecordedLogAtFourThousandEightHundredBaud)
{
    GpsOnPty port;
    auto &[pty, gps] = port;
    std::vector<Seen> seen;
    gps.OnNewPosition = [&](QObject *) {
        const auto &p = gps.Position();
        const auto tp = DecodeTime(p.GMTTime);
        seen.push_back({{p.Lat, p.Lon, p.Valid, tp.hour * 3600 + tp.min * 60 + tp.sec},
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
    };
    gps.SetComOpen(true);
    ASSERT_TRUE(gps.ComOpen());
    const Log log = MakeLog();
    std::thread writer([&] {
        std::mt19937 rng(11);
        std::size_t i = 0;
        while (i < log.bytes.size()) {
            const std::size_t n = 1 + rng() % 37;
            pty.WritePaced(log.bytes.substr(i, n), 4800, n);
            i += n;
        }
    });
    const bool all = QTest::qWaitFor([&] { return seen.size() >= log.expected.size(); }, 20000);
    writer.join();
    QTest::qWait(200); // nothing more may come
    ASSERT_TRUE(all) << seen.size() << " of " << log.expected.size();
    ASSERT_EQ(seen.size(), log.expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].onMain);
        EXPECT_NEAR(seen[i].fix.lat, log.expected[i].lat, 1e-6);
        EXPECT_NEAR(seen[i].fix.lon, log.expected[i].lon, 1e-6);
        EXPECT_EQ(seen[i].fix.valid, log.expected[i].valid);
        EXPECT_EQ(seen[i].fix.seconds, log.expected[i].seconds);
    }
    EXPECT_EQ(gps.Sentence().size() <= TGpsInterface::MaxSentenceLength, true);
    gps.SetComOpen(false);
    EXPECT_FALSE(gps.ComOpen());
}

TEST(GpsPort, HangUpWhileReadingIsReportedAndThePortReopens)
{
    auto pty = std::make_unique<PtyPair>();
    pty->SetEnv(1);
    TGpsInterface::BeepFunction() = [] {};
    TGpsInterface gps;
    gps.AcceptedMessages = NmeaSet(nmRMC);
    int fixes = 0;
    std::vector<int> errors;
    gps.OnNewPosition = [&](QObject *) { ++fixes; };
    gps.OnPortError = [&](QObject *sender, int code) {
        EXPECT_EQ(sender, &gps);
        errors.push_back(code);
    };
    gps.SetComOpen(true);
    const std::string fix = Nmea("GPRMC,100000,A,3830.00,N,00915.00,W,5.2,181.0,140324,,,A");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            try {
                pty->WritePaced(fix, 4800, 7);
            } catch (...) {
                return; // the master is gone
            }
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixes >= 2; }, 5000));
    stop = true;
    writer.join();
    pty->CloseMaster(); // hang up while the port reads
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(gps.ComOpen());

    pty = std::make_unique<PtyPair>();
    pty->SetEnv(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                gps.SetComOpen(true);
            } catch (const Error &) {
            }
            return gps.ComOpen();
        },
        3000));
    const int before = fixes;
    pty->Write(fix);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixes == before + 1; }, 3000));
    unsetenv("BSV_COM1");
}

// A damaged checksum field must not let a sentence through as if it had none:
// each damaged fix (20 degrees off) is followed by a good one, and only the
// good ones may arrive. A sentence without any "*" is still taken.
TEST(GpsPort, SentencesWithADamagedChecksumAreDropped)
{
    GpsOnPty port;
    auto &[pty, gps] = port;
    std::vector<double> lats;
    gps.OnNewPosition = [&](QObject *) { lats.push_back(gps.Position().Lat); };
    gps.SetComOpen(true);
    ASSERT_TRUE(gps.ComOpen());

    const std::string off = "GPGLL,1830.00,N,02915.00,W,100000,A"; // 18.5 N
    const std::string sum = bsvtest::Checksum(off);
    const std::string damaged[] = {
        "$" + off + "*G5\r\n",                   // not hexadecimal
        "$" + off + "*" + sum.substr(0, 1) + "\r\n", // cut to one digit
        "$" + off + "*" + sum + "~\r\n",         // a stray byte before CR
        "$" + off + "*" + sum + "0\r\n",         // three digits
        "$" + off + "*\r\n",                     // no digits
        "$" + off.substr(0, 16) + "*" + off.substr(16) + "*" + sum + "\r\n", // a "*" inside
    };
    std::string bytes;
    std::vector<double> expected;
    int i = 0;
    for (const auto &d : damaged) {
        bytes += d;
        const double lat = 38.5 + ++i * 0.01;
        const std::string good =
            "GPGLL," + Deg(lat, 2) + ",N,00915.00,W,1000" + std::to_string(10 + i) + ",A";
        bytes += i % 2 ? Nmea(good) : "$" + good + "\r\n"; // with and without a checksum
        expected.push_back(lat);
    }
    pty.Write(bytes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lats.size() >= expected.size(); }, 5000)) << lats.size();
    QTest::qWait(100);
    ASSERT_EQ(lats.size(), expected.size());
    for (std::size_t k = 0; k < lats.size(); ++k)
        EXPECT_NEAR(lats[k], expected[k], 1e-6) << k;
    gps.SetComOpen(false);
    unsetenv("BSV_COM1");
}
