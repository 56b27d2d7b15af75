// The NMEA interpreter fed character by character: framing, GLL and RMC
// parsing, the sentences it must not take, dates of GLL fixes, the history,
// and the position's own text.
#include "NmeaText.h"
#include "astro/Trigonom.h"
#include "base/DateTime.h"
#include "gps/Gpsxf.h"

#include <gtest/gtest.h>

using namespace bsv;
using bsvtest::Nmea;

namespace {

class GpsxfTest : public testing::Test {
protected:
    void SetUp() override
    {
        oldBeep = TGpsInterface::BeepFunction();
        TGpsInterface::BeepFunction() = [this] { ++beeps; };
        gps.AcceptedMessages = NmeaSet(nmGLL) | NmeaSet(nmRMC);
        gps.NowUTCSource = [this] { return now; };
        gps.OnNewPosition = [this](QObject *sender) {
            EXPECT_EQ(sender, &gps);
            ++events;
        };
    }
    void TearDown() override { TGpsInterface::BeepFunction() = oldBeep; }

    void Feed(const std::string &text)
    {
        for (char c : text)
            gps.ProcessChar(c);
    }
    // The time of day of a date-time, in seconds.
    static int Seconds(TDateTime t)
    {
        const auto tp = DecodeTime(t);
        return tp.hour * 3600 + tp.min * 60 + tp.sec;
    }
    static std::string Date(TDateTime t)
    {
        const auto d = DecodeDate(t);
        return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
    }

    TGpsInterface gps;
    TDateTime now = EncodeDate(1994, 11, 19) + EncodeTime(23, 0, 0, 0);
    int events = 0;
    int beeps = 0;
    std::function<void()> oldBeep;
};

const char *const GllExample = "$GPGLL,4916.45,N,12311.12,W,225444,A\r\n";
const char *const RmcExample = "$GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E\r\n";

} // namespace

TEST_F(GpsxfTest, GllFix)
{
    struct Case {
        std::string sentence;
        double lon;
        bool valid;
    };
    const Case cases[] = {
        {GllExample, 123.185333, true},
        {"$GPGLL,4916.45,N,12311.12,E,225444,A\r\n", -123.185333, true},
        {"$GPGLL,4916.45,N,12311.12,W,225444,V\r\n", 123.185333, false},
        {"$GPGLL,4916.45,N,12311.12,W,225444,\r\n", 123.185333, false},
        {Nmea("GPGLL,4916.45,N,12311.12,W,225444,A"), 123.185333, true}, // checksum on the status
        {Nmea("IIGLL,4916.45,S,12311.12,W,225444.00,A,A"), 123.185333, true}, // any talker, 2.3 field
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sentence);
        gps.SetPosition(TGpsPosition{});
        const int before = events;
        Feed(c.sentence);
        EXPECT_EQ(events, before + 1);
        EXPECT_NEAR(std::fabs(gps.Position().Lat), 49.274167, 1e-6);
        EXPECT_NEAR(gps.Position().Lon, c.lon, 1e-6);
        EXPECT_EQ(gps.Position().Valid, c.valid);
        EXPECT_EQ(Seconds(gps.Position().GMTTime), 22 * 3600 + 54 * 60 + 44);
        EXPECT_EQ(gps.LastMessage, nmGLL);
    }
    EXPECT_LT(gps.Position().Lat, 0); // "S"
}

TEST_F(GpsxfTest, RmcFix)
{
    Feed(RmcExample);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Date(gps.Position().GMTTime), "1994-11-19");
    EXPECT_EQ(Seconds(gps.Position().GMTTime), 22 * 3600 + 54 * 60 + 46);
    EXPECT_DOUBLE_EQ(gps.SpeedOverGround, 0.5);
    EXPECT_DOUBLE_EQ(gps.CourseOverGround, 54.7);
    EXPECT_TRUE(gps.CourseOverGroundValid);
    EXPECT_EQ(gps.LastMessage, nmRMC);
    EXPECT_TRUE(gps.Position().Valid);
    EXPECT_NEAR(gps.Position().Lon, 123.185333, 1e-6);

    const std::pair<const char *, const char *> years[] = {{"191179", "2079-11-19"}, {"191180", "1980-11-19"}};
    for (auto [field, date] : years) {
        Feed(Nmea(std::string("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,") + field + ",020.3,E"));
        EXPECT_EQ(Date(gps.Position().GMTTime), date);
    }
}

// Many receivers send no speed or course at rest: the fix is taken, the course
// marked missing.
TEST_F(GpsxfTest, RmcWithoutSpeedOrCourseIsTaken)
{
    Feed(Nmea("GPRMC,101010,A,1000.00,S,02000.00,E,,,010203,,"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_NEAR(gps.Position().Lat, -10.0, 1e-9);
    EXPECT_NEAR(gps.Position().Lon, -20.0, 1e-9);
    EXPECT_EQ(Date(gps.Position().GMTTime), "2003-2-1");
    EXPECT_TRUE(gps.Position().Valid);
    EXPECT_EQ(gps.SpeedOverGround, 0);
    EXPECT_FALSE(gps.CourseOverGroundValid);
}

// A receiver that loses its fix: the position stays, marked invalid.
TEST_F(GpsxfTest, NoFixSentenceMakesThePositionInvalid)
{
    const std::string noFix[] = {Nmea("GPRMC,225500,V,,,,,,,191194,,"), Nmea("GPGLL,,,,,,V"),
                                 Nmea("GPRMC,,V,,,,,,,,,"), Nmea("GPGLL,,,,,225500,")};
    for (const auto &s : noFix) {
        SCOPED_TRACE(s);
        Feed(RmcExample);
        ASSERT_TRUE(gps.Position().Valid);
        const int before = events;
        Feed(s);
        EXPECT_EQ(events, before + 1);
        EXPECT_FALSE(gps.Position().Valid);
        EXPECT_NEAR(gps.Position().Lat, 49.274167, 1e-6);
    }
    // A broken field with a good status keeps the previous fix, yet fires.
    Feed(RmcExample);
    Feed(Nmea("GPRMC,256000,A,5000.00,N,00100.00,W,1.0,2.0,191194,,"));
    EXPECT_TRUE(gps.Position().Valid);
    EXPECT_NEAR(gps.Position().Lat, 49.274167, 1e-6);
    Feed(Nmea("GPRMC,225446,A,49x6.45,N,12311.12,W,1.0,2.0,191194,,"));
    EXPECT_NEAR(gps.Position().Lat, 49.274167, 1e-6);
}

// Sentences that must leave no trace: no event, no beep, no history entry.
TEST_F(GpsxfTest, IgnoredSentences)
{
    std::string rmcWrongSum = Nmea("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E");
    rmcWrongSum[rmcWrongSum.size() - 3] ^= 1; // one checksum digit changed
    const std::string cases[] = {
        Nmea("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"),
        rmcWrongSum,
        Nmea("PGRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"), // proprietary
        "$GPGL\r\n",
        "$\r\n",
    };
    for (const auto &s : cases) {
        SCOPED_TRACE(s);
        Feed(s);
    }
    gps.AcceptedMessages = NmeaSet(nmGLL);
    Feed(RmcExample);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(gps.SpeedAverage()->Positions.empty());
}

// The checksum is an XOR, so two digits swapped keep it: a position no
// receiver writes makes the sentence damaged, dropped like one with a wrong
// checksum and counted with them. The limits themselves are positions.
TEST_F(GpsxfTest, PositionsOffTheGlobeAreDamaged)
{
    // 4916.45 read as 9416.45: the same characters, so the same XOR.
    EXPECT_EQ(bsvtest::Checksum("GPRMC,140900.00,A,4916.45,N,12311.12,W,0.5,54.7,121226,,,A"), "7F");
    const std::string swapped = "$GPRMC,140900.00,A,9416.45,N,12311.12,W,0.5,54.7,121226,,,A*7F\r\n";
    std::string wrongSum = Nmea("GPGLL,4916.45,N,12311.12,W,140900,A,A");
    wrongSum[wrongSum.size() - 3] ^= 1;
    const std::string damaged[] = {
        swapped,
        Nmea("GPRMC,140900.00,A,4916.45,N,21311.12,W,9.9,99.9,121226,,,A"), // 213 degrees
        Nmea("GPRMC,140900.00,A,4976.45,N,12311.12,W,9.9,99.9,121226,,,A"), // 76 minutes
        Nmea("GPGLL,9000.01,S,12311.12,W,140900,A,A"),                      // past the pole
        Nmea("GPGLL,4916.45,N,18000.01,E,140900,A,A"),                      // past the date line
        Nmea("GPGLL,4916.45,N,12360.00,W,140900,A,A"),                      // 60 minutes
        Nmea("GPGLL,04916.45,N,12311.12,W,140900,A,A"),                     // three latitude degree digits
        Nmea("GPGLL,4916.45,N,012311.12,W,140900,A,A"),                     // four longitude degree digits
        Nmea("GPGLL,-4916.45,N,12311.12,W,140900,A,A"),
        Nmea("GPGLL,4.91645e3,N,12311.12,W,140900,A,A"),
        Nmea("GPGLL,4916.45,W,12311.12,N,140900,A,A"), // hemisphere letters swapped
        Nmea("GPGLL,4916.45,,12311.12,W,140900,A,A"),  // no hemisphere
        Nmea("GPGLL,9416.45,N,12311.12,W,140900,V,V"), // damaged even without a fix
        wrongSum,
    };
    Feed(RmcExample);
    ASSERT_EQ(events, 1);
    int count = 0;
    for (const auto &s : damaged) {
        SCOPED_TRACE(s);
        Feed(s);
        EXPECT_EQ(gps.DamagedSentences, ++count);
        EXPECT_EQ(events, 1);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(gps.SpeedAverage()->Positions.size(), 1u);
        // RmcExample's fix, whole: 49°16.45'N 123°11.12'W, 19/11/1994 22:54:46.
        EXPECT_NEAR(gps.Position().Lat, 49 + 16.45 / 60, 1e-9);
        EXPECT_NEAR(gps.Position().Lon, 123 + 11.12 / 60, 1e-9);
        EXPECT_TRUE(gps.Position().Valid);
        EXPECT_EQ(Date(gps.Position().GMTTime), "1994-11-19");
        EXPECT_EQ(Seconds(gps.Position().GMTTime), 22 * 3600 + 54 * 60 + 46);
        EXPECT_DOUBLE_EQ(gps.SpeedOverGround, 0.5);
        EXPECT_DOUBLE_EQ(gps.CourseOverGround, 54.7);
    }

    const struct {
        std::string sentence;
        double lat, lon;
    } taken[] = {
        {Nmea("GPGLL,9000.00,N,18000.00,W,225450,A,A"), 90, 180},
        {Nmea("GPGLL,9000.00,S,18000.00,E,225451,A,A"), -90, -180},
        {Nmea("GPGLL,8959.9999,n,17959.9999,e,225452,A,A"), 89 + 59.9999 / 60, -(179 + 59.9999 / 60)},
        {Nmea("GPGLL,0000.00,N,00000.00,W,225453,A,A"), 0, 0},
    };
    for (const auto &c : taken) {
        SCOPED_TRACE(c.sentence);
        const int before = events;
        Feed(c.sentence);
        EXPECT_EQ(events, before + 1);
        EXPECT_NEAR(gps.Position().Lat, c.lat, 1e-9);
        EXPECT_NEAR(gps.Position().Lon, c.lon, 1e-9);
        EXPECT_LE(std::fabs(gps.Position().Lat), 90);
        EXPECT_LE(std::fabs(gps.Position().Lon), 180);
    }
    EXPECT_EQ(gps.DamagedSentences, count);
}

TEST_F(GpsxfTest, Framing)
{
    // Noise and line feeds before "$" are dropped; a "$" inside restarts.
    Feed("\n\x01garbage$GPRMC,12$$GPGLL,4916.45,N,12311.12,W,225444,A\r");
    EXPECT_EQ(events, 1);
    EXPECT_EQ(gps.InSentence(), 0);
    // Split anywhere: the state persists between pieces.
    const std::string s = Nmea("GPGLL,0100.00,N,00200.00,W,010101,A");
    for (std::size_t cut = 0; cut <= s.size(); ++cut) {
        Feed(s.substr(0, cut));
        Feed(s.substr(cut));
    }
    EXPECT_EQ(events, 1 + static_cast<int>(s.size()) + 1);
    // Without a carriage return the sentence is dropped at its length limit.
    Feed("$GPGLL," + std::string(300, '1'));
    EXPECT_EQ(gps.InSentence(), 0);
    Feed(GllExample);
    EXPECT_EQ(events, 1 + static_cast<int>(s.size()) + 2);
    EXPECT_LE(gps.Sentence().size(), TGpsInterface::MaxSentenceLength);
}

// A GLL fix carries no date: it takes the last RMC's, moved on by the time
// since, across midnight too; without a recent RMC, the system's UTC date.
TEST_F(GpsxfTest, GllTakesItsDateFromTheLastRmcOrTheClock)
{
    now = EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0, 0);
    Feed(Nmea("GPGLL,4916.45,N,12311.12,W,115959,A"));
    EXPECT_EQ(Date(gps.Position().GMTTime), "2024-3-5");
    Feed(Nmea("GPRMC,235950,A,4916.45,N,12311.12,W,0.5,54.7,191194,,"));
    now += 20.0 / 86400;
    Feed(Nmea("GPGLL,4916.45,N,12311.12,W,000005,A"));
    EXPECT_EQ(Date(gps.Position().GMTTime), "1994-11-20");
    EXPECT_EQ(Seconds(gps.Position().GMTTime), 5);
    now += 2; // the RMC is two days old: the clock's date
    Feed(Nmea("GPGLL,4916.45,N,12311.12,W,115959,A"));
    EXPECT_EQ(Date(gps.Position().GMTTime), "2024-3-7");
}

TEST_F(GpsxfTest, HistoryKeepsTheLastThousand)
{
    for (int i = 0; i < 1001; ++i) {
        TGpsPosition p;
        p.Lat = i;
        gps.SpeedAverage()->AddPosition(p);
    }
    auto &h = gps.SpeedAverage()->Positions;
    ASSERT_EQ(h.size(), 1000u);
    EXPECT_EQ(h.front()->Lat, 1);
    EXPECT_EQ(h.back()->Lat, 1000);
    EXPECT_EQ(gps.SpeedAverage()->Speed(), 0);
    EXPECT_EQ(gps.SpeedAverage()->ETA(), 0);
}

TEST_F(GpsxfTest, PositionTextAndCopies)
{
    TGpsPosition p;
    p.Lat = 5.12083;
    p.Lon = -0.5;
    p.GMTTime = EncodeDate(2001, 1, 2) + EncodeTime(3, 4, 5, 0);
    p.Valid = true;
    p.SetText(std::string(300, 'x'));
    EXPECT_EQ(p.Text().size(), 255u);
    EXPECT_EQ(p.LatStr(), AngleToStrDM1(5.12083, "NS"));
    EXPECT_NE(p.LonStr().find('E'), std::string::npos);
    EXPECT_EQ(p.GMTTimeStr(), "03:04:05");
    TGpsPosition q;
    q.CopyFrom(&p);
    q.CopyFrom(nullptr);
    EXPECT_EQ(q.Lat, p.Lat);
    EXPECT_EQ(q.Text(), p.Text());
    const auto c = p.Clone();
    EXPECT_EQ(c->GMTTime, p.GMTTime);
    EXPECT_TRUE(c->Valid);
    p.SetText("");
    EXPECT_TRUE(p.Text().empty());
}

TEST_F(GpsxfTest, ConstructionAndPortFailures)
{
    EXPECT_EQ(gps.BaudRate(), 4800);
    EXPECT_EQ(gps.ComNumber(), 1);
    EXPECT_FALSE(gps.ComOpen());
    EXPECT_FALSE(gps.ComAutoOpen());
    EXPECT_EQ(gps.ComPort()->Parity(), pNone);
    EXPECT_EQ(gps.ComPort()->DataBits(), 8);
    EXPECT_EQ(gps.ComPort()->StopBits(), 1);
    TGpsInterface fresh;
    EXPECT_EQ(fresh.AcceptedMessages, NmeaSet(nmGLL));
    EXPECT_TRUE(fresh.Beep);
    EXPECT_EQ(fresh.LastMessage, nmNONE);
    setenv("BSV_COM9", "/nonexistent/ttyGPS9", 1);
    gps.SetComNumber(9);
    try {
        gps.SetComOpen(true);
        ADD_FAILURE() << "no exception";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Comm error: port 9\r\n in use by other device.");
    }
    EXPECT_FALSE(gps.ComOpen());
    unsetenv("BSV_COM9");
}
