// The LOP record: stored form, text line and crossing.
#include "astro/NavCalc.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"

#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace bsv;

namespace {

std::string fromHex(const char *hex)
{
    std::string out;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
    return out;
}

// One record as the file holds it, laid out by hand: Sirius, 15/03/2001
// 13.75 h GMT, comments in Windows-1252 ("é" = E9, "í" = ED).
const std::string kGolden = fromHex(
    "01065369726975730000000000000000000f00000003000000d1070000000000"
    "0000802b4000000000b00ce2400000000000000840f4ffffff000000000000f8"
    "3f0000000000000ac0000000000090414000000000008037c00000000000a045"
    "4000000000000012c03333333333b330c00000000000446f400000000000dc69"
    "4033333333337341401b43e975206c696d706f3b20686f72697a6f6e7465206e"
    "ed7469646f000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000403040010000000000000004c06666666666"
    "e65e40");

// The golden record not calculated, as from a LOP list line: its values
// need not be in step with a calculation.
const std::string kListed = std::string(1, '\0') + kGolden.substr(1);

TRetaDeAltura goldenRecord()
{
    TRetaDeAltura r;
    r.Calculated = true;
    r.Astro = "Sirius";
    r.GMTDay = 15;
    r.GMTMonth = 3;
    r.GMTYear = 2001;
    r.GMTHours = 13.75;
    r.LocalDateTime = 36965.5;
    r.TimeZone = 3;
    r.WatchError = -12;
    r.IndexError = 1.5;
    r.Dip = -3.25;
    r.InstrumentAltitude = 35.125;
    r.APLat = -23.5;
    r.APLon = 43.25;
    r.TotalCorrection = -4.5;
    r.Dec = -16.7;
    r.GHA = 250.125;
    r.LHA = 206.875;
    r.Hc = 34.9;
    r.Comments = "Céu limpo; horizonte nítido";
    r.SemiDiameterCorr = 16.25;
    r.LowerLimb = true;
    r.ArtificialHorizon = false;
    r.Intercept = -2.5;
    r.Zn = 123.6;
    return r;
}

void expectSame(const TRetaDeAltura &a, const TRetaDeAltura &b)
{
    EXPECT_EQ(a.Calculated, b.Calculated);
    EXPECT_EQ(a.Astro, b.Astro);
    EXPECT_EQ(a.GMTDay, b.GMTDay);
    EXPECT_EQ(a.GMTMonth, b.GMTMonth);
    EXPECT_EQ(a.GMTYear, b.GMTYear);
    EXPECT_EQ(a.GMTHours, b.GMTHours);
    EXPECT_EQ(a.LocalDateTime, b.LocalDateTime);
    EXPECT_EQ(a.TimeZone, b.TimeZone);
    EXPECT_EQ(a.WatchError, b.WatchError);
    EXPECT_EQ(a.IndexError, b.IndexError);
    EXPECT_EQ(a.Dip, b.Dip);
    EXPECT_EQ(a.InstrumentAltitude, b.InstrumentAltitude);
    EXPECT_EQ(a.APLat, b.APLat);
    EXPECT_EQ(a.APLon, b.APLon);
    EXPECT_EQ(a.TotalCorrection, b.TotalCorrection);
    EXPECT_EQ(a.Dec, b.Dec);
    EXPECT_EQ(a.GHA, b.GHA);
    EXPECT_EQ(a.LHA, b.LHA);
    EXPECT_EQ(a.Hc, b.Hc);
    EXPECT_EQ(a.Comments, b.Comments);
    EXPECT_EQ(a.SemiDiameterCorr, b.SemiDiameterCorr);
    EXPECT_EQ(a.LowerLimb, b.LowerLimb);
    EXPECT_EQ(a.ArtificialHorizon, b.ArtificialHorizon);
    EXPECT_EQ(a.Intercept, b.Intercept);
    EXPECT_EQ(a.Zn, b.Zn);
}

const std::uint8_t *bytesOf(const std::string &s) { return reinterpret_cast<const std::uint8_t *>(s.data()); }

TRetaDeAltura lop(double apLat, double apLon, double intercept, double zn)
{
    TRetaDeAltura r;
    r.APLat = apLat;
    r.APLon = apLon;
    r.Intercept = intercept;
    r.Zn = zn;
    return r;
}

} // namespace

TEST(LOPRecord, GoldenRecordRoundTripsByteForByte)
{
    ASSERT_EQ(kGolden.size(), RetaDeAlturaSize);
    TRetaDeAltura r;
    ASSERT_TRUE(DecodeRetaDeAltura(bytesOf(kGolden), r));
    expectSame(r, goldenRecord());
    const auto bytes = EncodeRetaDeAltura(goldenRecord());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kGolden);
}

TEST(LOPRecord, StringFieldsFitTheirFields)
{
    TRetaDeAltura r;
    // Longer than 15 characters: cut to 15 (Windows-1252, one byte each).
    r.Astro = "Kaus Australis Major";
    // Characters outside Windows-1252: UTF-8, cut at a character boundary.
    r.Comments = std::string(130, 'x') + "ΔΔ";
    TRetaDeAltura name2;
    name2.Astro = "ΔΔΔΔΔΔΔΔ"; // 8 characters, 16 bytes in UTF-8
    const auto b1 = EncodeRetaDeAltura(r), b2 = EncodeRetaDeAltura(name2);
    EXPECT_EQ(b1[1], 15);
    EXPECT_EQ(b1[137], 134);
    EXPECT_EQ(b2[1], 14); // seven whole characters; the eighth would straddle the field
    TRetaDeAltura back;
    ASSERT_TRUE(DecodeRetaDeAltura(b1.data(), back));
    EXPECT_EQ(back.Astro, "Kaus Australis ");
    EXPECT_EQ(back.Comments, r.Comments);
    ASSERT_TRUE(DecodeRetaDeAltura(b2.data(), back));
    EXPECT_EQ(back.Astro, "ΔΔΔΔΔΔΔ");
    // "€" is in Windows-1252 (byte 80): stored as one byte, read back as "€".
    name2.Astro = "€ and °";
    const auto b3 = EncodeRetaDeAltura(name2);
    EXPECT_EQ(b3[1], 7);
    EXPECT_EQ(b3[2], 0x80);
    ASSERT_TRUE(DecodeRetaDeAltura(b3.data(), back));
    EXPECT_EQ(back.Astro, "€ and °");
    // "Ã©" as Windows-1252 bytes (C3 A9) would read back as UTF-8 "é".
    name2.Comments = "CÃ©u limpo";
    ASSERT_TRUE(DecodeRetaDeAltura(EncodeRetaDeAltura(name2).data(), back));
    EXPECT_EQ(back.Comments, "CÃ©u limpo");
}

TEST(LOPRecord, DamagedRecordsAreRefused)
{
    TRetaDeAltura r;
    std::string bad = kGolden;
    bad[1] = 16; // name length beyond its field
    EXPECT_FALSE(DecodeRetaDeAltura(bytesOf(bad), r));
    for (std::size_t off : {29u, 113u, 411u}) {
        bad = kGolden;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::memcpy(&bad[off], &nan, 8);
        EXPECT_FALSE(DecodeRetaDeAltura(bytesOf(bad), r)) << off;
    }
    bad = kGolden;
    const double inf = std::numeric_limits<double>::infinity();
    std::memcpy(&bad[81], &inf, 8);
    EXPECT_FALSE(DecodeRetaDeAltura(bytesOf(bad), r));

    // The golden record's values are laid out by hand, not a calculation's:
    // as a list of records it is read as a LOP list line leaves it.
    std::vector<TRetaDeAltura> list;
    EXPECT_TRUE(DecodeRetaDeAlturaList("", list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(DecodeRetaDeAlturaList(kListed + kListed, list));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(EncodeRetaDeAlturaList(list), kListed + kListed);
    EXPECT_FALSE(DecodeRetaDeAlturaList(kListed + kListed.substr(0, 100), list)); // truncated
    EXPECT_EQ(list.size(), 1u);
    bad = kListed;
    bad[1] = static_cast<char>(200);
    EXPECT_FALSE(DecodeRetaDeAlturaList(kListed + bad + kListed, list)); // damaged second record
    EXPECT_EQ(list.size(), 1u);
}

// One damaged record costs only itself; a tail shorter than a record is not
// read.
TEST(LOPRecord, EachRecordOfAListIsReadOnItsOwn)
{
    std::string bad = kListed;
    bad[1] = static_cast<char>(200); // name length beyond its field
    const auto records = DecodeRetaDeAlturaRecords(kListed + bad + kListed + "tail");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].has_value());
    EXPECT_FALSE(records[1].has_value());
    ASSERT_TRUE(records[2].has_value());
    TRetaDeAltura listed = goldenRecord();
    listed.Calculated = false;
    expectSame(*records[2], listed);
    EXPECT_TRUE(DecodeRetaDeAlturaRecords("").empty());
    EXPECT_TRUE(DecodeRetaDeAlturaRecords(kListed.substr(0, 418)).empty());
}

// An earlier build moved a LOP across 180 without wrapping and stored its
// assumed longitude as -181.05 (+W), which is 178 57 W. Both readers bring
// a longitude past 180 and within 360 into (-180, 180]; one within 180 is
// kept as it stands, one beyond 360 is still refused.
TEST(LOPRecord, LongitudesPast180AreReducedByBothReaders)
{
    const struct Case {
        double stored;
        bool possible;
        double read; // by hand
    } cases[] = {
        {-181.05, true, 178.95}, // 360 - 181.05
        {181.05, true, -178.95},
        {359.5, true, -0.5},
        {-360, true, 0},
        {-180, true, -180},
        {179.999, true, 179.999},
        {360.5, false, 0},
        {-401.7, false, 0},
    };
    FormatSettings fs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        std::string bytes = kGolden;
        std::memcpy(&bytes[89], &c.stored, 8); // the AP longitude, as the writer lays it
        TRetaDeAltura back;
        ASSERT_EQ(DecodeRetaDeAltura(bytesOf(bytes), back), c.possible);
        if (c.possible) {
            EXPECT_NEAR(back.APLon, c.read, 1e-12);
            EXPECT_EQ(back.Intercept, -2.5);
        }
        TRetaDeAltura r = goldenRecord();
        r.APLon = c.stored;
        const std::string line = LOPToLine(r, fs);
        ASSERT_NE(line, LOPToLineError);
        ASSERT_EQ(LineToLOP(line, back, fs), c.possible) << line;
        if (c.possible) {
            EXPECT_NEAR(back.APLon, c.read, 1e-9);
        }
    }
}

TEST(LOPLine, WritesTheNineteenFields)
{
    FormatSettings fs; // dd/mm/yyyy hh:mm:ss
    EXPECT_EQ(LOPToLine(goldenRecord(), fs),
              "Sirius;15/03/2001 13:45:00;15/03/2001 12:00:00;  3.0;-12;  1.5; -3.2;    35.12500;"
              "   -23.50000;    43.25000; -4.5;   -16.70000;   250.12500;   206.87500;    34.90000;"
              " 16.2; -2.5;123.6;Céu limpo, horizonte nítido");
    // A line break or ";" in a name or comment never breaks the line.
    TRetaDeAltura r = goldenRecord();
    r.Astro = "A;b\nc";
    r.Comments = "one\r\ntwo\rthree\nfour;five";
    const std::string line = LOPToLine(r, fs);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.substr(0, 10), "A,b / c;15");
    EXPECT_EQ(line.substr(line.rfind(';') + 1), "one / two / three / four,five");
    TRetaDeAltura back;
    ASSERT_TRUE(LineToLOP(line, back, fs));
    EXPECT_EQ(back.Astro, "A,b / c");
    EXPECT_EQ(back.Comments, "one / two / three / four,five");
}

TEST(LOPLine, FieldsThatCannotBeWrittenFailTheWholeLine)
{
    FormatSettings fs;
    TRetaDeAltura r = goldenRecord();
    r.GMTMonth = 13;
    EXPECT_EQ(LOPToLine(r, fs), "Error saving LOP");
    r = goldenRecord();
    r.Zn = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(LOPToLine(r, fs), "Error saving LOP");
}

// Line breaks become " / " before the name and the comments are cut to their
// limits, so the written fields stay within them and read back as written.
TEST(LOPLine, LineBreaksDoNotStretchTheFieldsPastTheirLimits)
{
    FormatSettings fs;
    TRetaDeAltura r = goldenRecord();
    r.Astro = "Si\r\r\r\rrius";
    r.Comments = std::string(250, 'c') + "\n\n\n";
    const std::string line = LOPToLine(r, fs);
    TRetaDeAltura back;
    ASSERT_TRUE(LineToLOP(line, back, fs));
    EXPECT_EQ(back.Astro, "Si /  /  /  / r");
    EXPECT_EQ(back.Comments.size(), 255u);
    EXPECT_EQ(LOPToLine(back, fs), line);
}

TEST(LOPLine, ReadsBackWhatWasWritten)
{
    FormatSettings fs;
    const TRetaDeAltura r = goldenRecord();
    TRetaDeAltura back;
    back.Calculated = true;
    back.ArtificialHorizon = true;
    ASSERT_TRUE(LineToLOP(LOPToLine(r, fs), back, fs));
    EXPECT_FALSE(back.Calculated); // the line does not carry the flags
    EXPECT_FALSE(back.LowerLimb);
    EXPECT_FALSE(back.ArtificialHorizon);
    EXPECT_EQ(back.Astro, r.Astro);
    EXPECT_EQ(back.GMTDay, 15);
    EXPECT_EQ(back.GMTMonth, 3);
    EXPECT_EQ(back.GMTYear, 2001);
    EXPECT_NEAR(back.GMTHours, 13.75, 1e-9);
    EXPECT_NEAR(back.LocalDateTime, r.LocalDateTime, 1e-9);
    EXPECT_EQ(back.WatchError, -12);
    EXPECT_EQ(back.InstrumentAltitude, r.InstrumentAltitude);
    EXPECT_EQ(back.APLat, r.APLat);
    EXPECT_EQ(back.APLon, r.APLon);
    EXPECT_EQ(back.Dec, r.Dec);
    EXPECT_EQ(back.GHA, r.GHA);
    EXPECT_EQ(back.LHA, r.LHA);
    EXPECT_EQ(back.Hc, r.Hc);
    // The "%5.1f" fields come back rounded to 0.1.
    EXPECT_EQ(back.Dip, -3.2);
    EXPECT_EQ(back.SemiDiameterCorr, 16.2);
    EXPECT_EQ(back.Intercept, -2.5);
    EXPECT_EQ(back.Zn, 123.6);
    EXPECT_EQ(back.Comments, "Céu limpo, horizonte nítido");
    // With another date format both ways (LOP lists follow the user's settings).
    FormatSettings us;
    us.ShortDateFormat = "mm/dd/yyyy";
    const std::string usLine = LOPToLine(r, us);
    EXPECT_NE(usLine.find("03/15/2001 13:45:00"), std::string::npos);
    ASSERT_TRUE(LineToLOP(usLine, back, us));
    EXPECT_EQ(back.GMTDay, 15);
}

TEST(LOPLine, RejectsLinesThatDoNotParse)
{
    FormatSettings fs;
    const std::string good = LOPToLine(goldenRecord(), fs);
    struct Case {
        std::string line;
        bool ok;
    } cases[] = {
        {LOPListHeader, false},
        {"", false},
        {good.substr(0, good.rfind(';')), false},          // 18 fields
        {good + ";extra;fields", true},                      // beyond the 19th: ignored
        {"Sun;15/03/2001;15/03/2001; x ;0;0;0;1;1;1;0;0;0;0;0;0;0;0;", false},
        {"Sun;15/03/2001;15/03/2001;0;1.5;0;0;1;1;1;0;0;0;0;0;0;0;0;", false}, // watch error
        {"Sun;31/02/2001;15/03/2001;0;0;0;0;1;1;1;0;0;0;0;0;0;0;0;", false},
        {"Sun;15/03/2001;15/03/2001;0;0;0;0;1;1;1;0;0;0;0;0;0;0;0;", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TRetaDeAltura r = goldenRecord();
        EXPECT_EQ(LineToLOP(c.line, r, fs), c.ok);
        if (!c.ok)
            expectSame(r, goldenRecord()); // a rejected line leaves the record alone
    }
}

TEST(LOPCrossing, AngleBetweenLOPs)
{
    struct Case {
        double zn1, zn2, angle;
    } cases[] = {{10, 190, 0}, {0, 90, 90}, {30, 150, 60}, {350, 10, 20}, {0, 360, 0}, {45, 45, 0}, {100, 10, 90}};
    for (const auto &c : cases)
        EXPECT_NEAR(LOPCrossingAngle(lop(0, 0, 0, c.zn1), lop(0, 0, 0, c.zn2)), c.angle, 1e-12)
            << c.zn1 << " " << c.zn2;
}

TEST(LOPCrossing, IntersectLOPs)
{
    double lat = 99, lon = 99;
    // East-west line (Zn 0) with a north-south one (Zn 90): latitude of the
    // first intercept point, longitude of the second.
    ASSERT_TRUE(IntersectLOPs(lop(40, 10, 6, 0), lop(40, 10, 12, 90), lat, lon));
    EXPECT_NEAR(lat, 40.1, 1e-12);
    EXPECT_NEAR(lon, 10 - 0.2 / std::cos(40 * M_PI / 180), 1e-12);
    ASSERT_TRUE(IntersectLOPs(lop(40, 10, 12, 90), lop(40, 10, 6, 0), lat, lon));
    EXPECT_NEAR(lat, 40.1, 1e-12);

    // Parallel: outputs untouched.
    lat = lon = 99;
    EXPECT_FALSE(IntersectLOPs(lop(40, 10, 5, 10), lop(40, 10, -3, 190), lat, lon));
    EXPECT_FALSE(IntersectLOPs(lop(40, 10, 5, 0), lop(41, 11, -3, 180), lat, lon));   // both east-west
    EXPECT_FALSE(IntersectLOPs(lop(40, 10, 5, 90), lop(41, 11, -3, 270), lat, lon));  // both north-south
    // Parallel up to rounding: opposite azimuths read back from a list file.
    EXPECT_FALSE(IntersectLOPs(lop(40, 10, 5, 47.1), lop(40, 10, 2, 227.1), lat, lon));
    EXPECT_EQ(lat, 99);
    EXPECT_EQ(lon, 99);

    // Two oblique lines through the AP itself cross at the AP.
    ASSERT_TRUE(IntersectLOPs(lop(-33, 70, 0, 47.1), lop(-33, 70, 0, 151.3), lat, lon));
    EXPECT_NEAR(lat, -33, 1e-9);
    EXPECT_NEAR(lon, 70, 1e-9);
    // An oblique line crossed with a meridian line.
    ASSERT_TRUE(IntersectLOPs(lop(0, 0, 0, 45), lop(0, 0, 60, 90), lat, lon));
    EXPECT_NEAR(lon, -1, 1e-12);
    EXPECT_NEAR(lat, -1, 1e-12); // across azimuth 45 the line runs NW-SE: lat = lon (west positive)

    // A crossing of oblique LOPs from different APs lies on both lines: seen
    // from each intercept point it is square to that LOP's azimuth.
    const TRetaDeAltura a = lop(38.5, 71.25, 7.3, 61.8), b = lop(38.75, 70.5, -4.1, 299.4);
    ASSERT_TRUE(IntersectLOPs(a, b, lat, lon));
    for (const auto &r : {a, b}) {
        const double d2r = M_PI / 180, c = std::cos(r.APLat * d2r);
        const double latP = r.APLat + r.Intercept / 60 * std::cos(r.Zn * d2r);
        const double lonP = r.APLon - r.Intercept / 60 * std::sin(r.Zn * d2r) / c;
        const double north = lat - latP, east = -(lon - lonP) * c;
        EXPECT_NEAR(north * std::cos(r.Zn * d2r) + east * std::sin(r.Zn * d2r), 0, 1e-12);
    }

    // No longitude at the pole.
    EXPECT_THROW(IntersectLOPs(lop(90, 0, 5, 30), lop(40, 10, 5, 100), lat, lon), MathError);
}

TEST(LOPCrossing, AcrossTheDateLine)
{
    // Each LOP is made to pass through a chosen true position T: its
    // intercept is T's offset from the AP along the azimuth, in the plane of
    // the LOP lines (north in degrees of latitude, east in degrees of
    // longitude times cos(AP latitude)), with the longitude offset taken the
    // shorter way round. The crossing must come back at T, within 0.5' and
    // with its longitude in (-180, 180].
    struct Sight {
        double apLat, apLon, zn;
    };
    const struct Case {
        const char *what;
        double lat, lon; // T, longitude west-positive
        Sight a, b;
    } cases[] = {
        {"APs 179 54 E and 179 54 W, stars at 60 and 300", 40, 180, {40, -179.9, 60}, {40, 179.9, 300}},
        {"a meridian LOP on 180 and a parallel one", 40, 180, {40, -179.9, 90}, {40, 179.9, 0}},
        {"both APs west, crossing east of 180", -35, -179.88, {-35, 179.8, 120}, {-35.2, 179.9, 230}},
        {"both APs east, crossing west of 180", 10, 179.95, {10, -179.7, 45}, {10.3, -179.8, 150}},
        {"APs written as 180 W and 180 E", 0, 179.99, {0, 180, 80}, {0, -180, 200}},
        {"by Greenwich", 51.5, -0.05, {51.4, 0.1, 20}, {51.6, -0.2, 250}},
    };
    auto westOf = [](double lon, double from) { return std::fmod(lon - from + 540.0, 360.0) - 180.0; };
    auto through = [&](const Sight &s, double lat, double lon) {
        const double d2r = M_PI / 180;
        const double north = lat - s.apLat;
        const double east = -westOf(lon, s.apLon) * std::cos(s.apLat * d2r);
        return lop(s.apLat, s.apLon, 60 * (north * std::cos(s.zn * d2r) + east * std::sin(s.zn * d2r)), s.zn);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double lat = 99, lon = 999;
        ASSERT_TRUE(IntersectLOPs(through(c.a, c.lat, c.lon), through(c.b, c.lat, c.lon), lat, lon));
        EXPECT_NEAR(lat, c.lat, 0.5 / 60);
        EXPECT_NEAR(westOf(lon, c.lon) * std::cos(c.lat * M_PI / 180), 0, 0.5 / 60);
        EXPECT_GT(lon, -180);
        EXPECT_LE(lon, 180);
    }
}

TEST(LOPCrossing, LinesThatMeetOnlyBeyondAPoleDoNotCross)
{
    // A meridian LOP on 0 (AP 80 N 0, Zn 90, intercept 0) and a LOP through
    // 80 N 10 W tilted 1 degree from the meridian. At longitude 0 the second
    // lies 10 cos 80 = 1.7365 degrees east of its AP, and
    // north = -east tan(Zn) = -1.7365 x 57.290 = -99.49 for Zn 89: latitude
    // 80 - 99.49 = -19.49; for Zn 91 it is +99.49: latitude 179.49, past the pole.
    double lat = 99, lon = 99;
    ASSERT_TRUE(IntersectLOPs(lop(80, 0, 0, 90), lop(80, 10, 0, 89), lat, lon));
    EXPECT_NEAR(lat, 80 - 10 * std::cos(80 * M_PI / 180) * std::tan(89 * M_PI / 180), 1e-9);
    EXPECT_NEAR(lat, -19.49, 0.01);
    EXPECT_NEAR(lon, 0, 1e-9);
    lat = lon = 99;
    EXPECT_FALSE(IntersectLOPs(lop(80, 0, 0, 90), lop(80, 10, 0, 91), lat, lon));
    EXPECT_EQ(lat, 99);
    EXPECT_EQ(lon, 99);
}

TEST(LOPRecord, ValuesNoSightCanHaveAreRefusedByBothReaders)
{
    // Each case changes one field of a good record. The limits: AP within
    // +-90 / +-180, index error within 60', Hs within 0..90 (stored halved
    // for an artificial horizon), intercept within 90 degrees = 5400 NM.
    const struct Case {
        const char *what;
        void (*change)(TRetaDeAltura &);
        bool possible;
    } cases[] = {
        {"the good record", [](TRetaDeAltura &) {}, true},
        {"intercept 99999999953.5 NM", [](TRetaDeAltura &r) { r.Intercept = 99999999953.5; }, false},
        {"intercept -5400.1 NM", [](TRetaDeAltura &r) { r.Intercept = -5400.1; }, false},
        {"intercept -5400 NM", [](TRetaDeAltura &r) { r.Intercept = -5400; }, true},
        {"index error 1999'", [](TRetaDeAltura &r) { r.IndexError = 1999; }, false},
        {"index error -60'", [](TRetaDeAltura &r) { r.IndexError = -60; }, true},
        {"Hs 120", [](TRetaDeAltura &r) { r.InstrumentAltitude = 120; }, false},
        {"Hs 90", [](TRetaDeAltura &r) { r.InstrumentAltitude = 90; }, true},
        {"Hs -1", [](TRetaDeAltura &r) { r.InstrumentAltitude = -1; }, false},
        {"AP latitude 267.7", [](TRetaDeAltura &r) { r.APLat = 267.7; }, false},
        {"AP latitude -90", [](TRetaDeAltura &r) { r.APLat = -90; }, true},
        {"AP longitude 401.7", [](TRetaDeAltura &r) { r.APLon = 401.7; }, false},
        {"AP longitude -180", [](TRetaDeAltura &r) { r.APLon = -180; }, true},
    };
    FormatSettings fs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TRetaDeAltura r = goldenRecord();
        c.change(r);
        EXPECT_EQ(LOPIsPossible(r), c.possible);
        TRetaDeAltura back;
        EXPECT_EQ(DecodeRetaDeAltura(EncodeRetaDeAltura(r).data(), back), c.possible);
        const std::string line = LOPToLine(r, fs);
        ASSERT_NE(line, LOPToLineError);
        EXPECT_EQ(LineToLOP(line, back, fs), c.possible);
    }
}

namespace {

std::string le32(std::int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

std::string f64(double v)
{
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

} // namespace

// Every record the program stores is laid out as its writer lays one,
// whatever made it; a block whose flag, string padding, date or times no
// writer lays out so is not. Each case puts bytes into the golden record,
// which is laid out by hand.
TEST(LOPRecord, RecordsLaidOutAsWritten)
{
    FormatSettings fs;
    TRetaDeAltura fromLine;
    ASSERT_TRUE(LineToLOP(LOPToLine(goldenRecord(), fs), fromLine, fs));
    TRetaDeAltura past180 = goldenRecord(), unicode = goldenRecord(), impossible = goldenRecord(), bare;
    past180.APLon = -181.05; // an earlier build's transport across 180
    unicode.Astro = "\xEF\xBB\xBF\xCE\x94\xCE\x94\xCE\x94\xCE\x94\xCE\x94\xCE\x94"; // U+FEFF and six deltas
    unicode.Comments = std::string(300, 'x');
    impossible.Intercept = 99999999953.5; // LOPIsPossible's affair, not the layout's
    bare.GMTDay = bare.GMTMonth = bare.GMTYear = 1;
    for (const TRetaDeAltura &r : {goldenRecord(), fromLine, past180, unicode, impossible, bare})
        EXPECT_TRUE(RetaDeAlturaLaidOutAsWritten(EncodeRetaDeAltura(r).data())) << r.Astro;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case {
        const char *what;
        std::size_t off;
        std::string bytes;
        bool laidOut;
    } cases[] = {
        {"computed flag 2", 0, "\x02", false},
        {"lower-limb flag FF", 401, "\xFF", false},
        {"artificial-horizon flag 40", 402, "\x40", false},
        {"name length 16", 1, "\x10", false},
        {"name length 15, the name's bytes all set", 1, "\x0F" "Sirius Sirius S", true},
        {"a byte after the name's 6", 8, "a", false},
        {"the field's last byte after the name", 16, "\x01", false},
        {"a byte after the comments", 392, "\x01", false},
        {"GMT 29/02/2000", 17, le32(29) + le32(2) + le32(2000), true},
        {"GMT 29/02/2001", 17, le32(29) + le32(2) + le32(2001), false},
        {"GMT day 0", 17, le32(0), false},
        {"GMT month 13", 21, le32(13), false},
        {"GMT year 0", 25, le32(0), false},
        {"GMT year 9999", 25, le32(9999), true},
        {"GMT year 10000", 25, le32(10000), false},
        {"GMT hours 0", 29, f64(0), true},
        {"GMT hours 24", 29, f64(24), true},
        {"GMT hours -0.5", 29, f64(-0.5), false},
        {"GMT hours 24.5", 29, f64(24.5), false},
        {"local time 01/01/0001 00:00", 37, f64(-693593), true},  // days before 30/12/1899
        {"local time 01/01/0001 06:00", 37, f64(-693593.25), true}, // the time counts away from zero
        {"local time 01/01/0001 23:59:59", 37, f64(-693593 - 86399.0 / 86400), true},
        {"local time in 0000", 37, f64(-693594), false},
        {"local time 31/12/0000 06:00", 37, f64(-693594.25), false},
        {"local time 31/12/9999 23:59", 37, f64(2958465.999), true},
        {"local time in 10000", 37, f64(2958466), false},
        {"declination not a number", 105, f64(nan), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = kGolden;
        bytes.replace(c.off, c.bytes.size(), c.bytes);
        ASSERT_EQ(bytes.size(), RetaDeAlturaSize);
        EXPECT_EQ(RetaDeAlturaLaidOutAsWritten(bytesOf(bytes)), c.laidOut);
    }
}

// The part of a record a file ends in is judged as far as it goes: each
// field wholly within it as in a whole record, each part of the date on
// its own range.
TEST(LOPRecord, TheFirstBytesOfARecord)
{
    std::size_t everyLength = 0;
    for (std::size_t n = 0; n <= RetaDeAlturaSize; ++n)
        everyLength += RetaDeAlturaLaidOutAsWritten(bytesOf(kGolden), n);
    EXPECT_EQ(everyLength, RetaDeAlturaSize + 1);
    const std::string zeros(RetaDeAlturaSize, '\0');
    const struct Case {
        const char *what;
        std::string bytes;
        std::size_t size;
        bool laidOut;
    } cases[] = {
        {"a flag of 2", "\x02", 1, false},
        {"zeros up to the day", zeros, 17, true},
        {"day 0", zeros, 21, false},
        {"a name longer than its field, cut in its field", "\x01\x10Sirius", 8, true},
        {"a name longer than its field", std::string("\x01\x10") + std::string(15, 'a'), 17, false},
        {"day 31, month 2", kGolden.substr(0, 17) + le32(31) + le32(2), 25, true},
        {"day 31, month 2, year 2001", kGolden.substr(0, 17) + le32(31) + le32(2) + le32(2001), 29, false},
        {"month 13", kGolden.substr(0, 17) + le32(1) + le32(13), 25, false},
        {"the record one byte on", kGolden.substr(1), 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        bytes.resize(RetaDeAlturaSize, '\x55'); // what lies beyond is not read
        EXPECT_EQ(RetaDeAlturaLaidOutAsWritten(bytesOf(bytes), c.size), c.laidOut);
    }
}

// A name or comments that begin with U+FEFF read back as they were stored,
// store after store. Where the byte-order mark that keeps a leading U+FEFF
// leaves no room for the whole text, the invisible U+FEFF goes, once, and
// not the text's end.
TEST(LOPRecord, TextsThatBeginWithUFEFFReadBackAsStored)
{
    const std::string mark = "\xEF\xBB\xBF";
    const struct Case {
        const char *what;
        std::string name, comments;         // stored
        std::string nameBack, commentsBack; // read back, every time
    } cases[] = {
        {"one mark", mark + "Vega", mark + "noon sight", mark + "Vega", mark + "noon sight"},
        {"two marks", mark + mark + "Vega", mark + mark, mark + mark + "Vega", mark + mark},
        {"no room for the mark", mark + "Alpha Centauri", mark + std::string(250, 'x'), "Alpha Centauri",
         std::string(250, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TRetaDeAltura r = goldenRecord();
        r.Astro = c.name;
        r.Comments = c.comments;
        for (int store = 1; store <= 4; ++store) {
            SCOPED_TRACE(store);
            TRetaDeAltura back;
            ASSERT_TRUE(DecodeRetaDeAltura(EncodeRetaDeAltura(r).data(), back));
            EXPECT_EQ(back.Astro, c.nameBack);
            EXPECT_EQ(back.Comments, c.commentsBack);
            r = back;
        }
    }
}

namespace {

// A LOP as the window calculates it: the sight reduced from the AP, Ho the
// instrument altitude plus the total correction (minutes).
TRetaDeAltura calculated(double dec, double gha, double apLat, double apLon, double hs, double ie = 0,
                         double dip = 0, double sd = 0)
{
    TRetaDeAltura r = goldenRecord();
    r.Dec = dec;
    r.GHA = gha;
    r.APLat = apLat;
    r.APLon = apLon;
    r.InstrumentAltitude = hs;
    r.IndexError = ie;
    r.Dip = dip;
    r.SemiDiameterCorr = sd;
    r.LowerLimb = sd >= 0;
    r.TotalCorrection = ie + dip + sd + RefractionCorrection(hs);
    bool above = false;
    SightReduction(dec, gha, apLat, apLon, hs + r.TotalCorrection / 60, r.Hc, r.LHA, r.Intercept, above, r.Zn);
    return r;
}

} // namespace

// A calculated LOP holds together: its intercept follows from Hs, the total
// correction and Hc, its azimuth from Dec, LHA and Hc at the latitude it was
// reduced from, also after a transport moved its AP. One whose intercept,
// azimuth or Hc is out of step fails, unless the value reads as a user
// typed it in an earlier build's dialog; zero never does.
TEST(LOPRecord, CalculatedLopsInStep)
{
    // The window's Aries sight: GHA 99.9642 from 30N 60W, LHA 39.9642; by
    // hand Hc = asin(cos 30 cos 39.9642) = 41.587392; refraction at 41:
    // R0 = cot(41 + 7.31/45.4) = 1.143860', less 0.06 sin(14.7 R0 + 13) gives
    // -1.114028'; intercept 60 (41 - 1.114028/60 - Hc) = -36.35754',
    // Zn = 180 + atan2(sin LHA, sin 30 cos LHA) = 239.17828.
    TRetaDeAltura aries = calculated(0, 99.9642, 30, 60, 41);
    ASSERT_NEAR(aries.TotalCorrection, -1.114028, 1e-6);
    ASSERT_NEAR(aries.Hc, 41.587392, 1e-6);
    ASSERT_NEAR(aries.Intercept, -36.35754, 1e-5);
    ASSERT_NEAR(aries.Zn, 239.17828, 1e-5);
    TRetaDeAltura transported = aries;
    transported.APLat = 31.2; // 72 NM north-east, as the LOP dialog moves it
    transported.APLon = 58.6;
    transported.Comments = "LOP transported 72.0 NM in direction 45.0 T"; // the dialog's note
    TRetaDeAltura movedSilently = transported;
    movedSilently.Comments.clear();
    TRetaDeAltura south = calculated(-52.7, 264.3, -33.9, -151.2, 58.4, 1.5, -2.7); // Canopus off Sydney
    TRetaDeAltura zenith = calculated(38.78, 80.2, 38.7, 80.1, 89.9, -0.5);           // Vega all but overhead
    TRetaDeAltura meridian = calculated(-16.72, 100.0, 40.0, 100.0, 33.2, 0, -3.1);   // Sirius due south: Zn 180
    ASSERT_EQ(meridian.Zn, 180);
    TRetaDeAltura eastern = calculated(7.41, 300.5, 12.0, -10.0, 20.0, 0, -2.9, -15.9); // the Sun's upper limb
    ASSERT_LT(eastern.Zn, 180); // LHA past 180
    // The Moon's lower limb, semidiameter 15.1' (906"): 358473400 / 906 =
    // 395666.0 km away, horizontal parallax asin(6378.14 / 395666.0) = 55.4189'.
    const double moonParallax = std::asin(6378.14 / (358473400.0 / 906)) * 180 / M_PI * 60 * CosD(48.6);
    ASSERT_NEAR(moonParallax / CosD(48.6), 55.4189, 1e-4);
    TRetaDeAltura moon = calculated(-21.3, 40.2, 10.0, 30.0, 48.6, 0, -2.9, 15.1);
    moon.TotalCorrection += moonParallax;
    moon.Intercept += moonParallax;
    ASSERT_LT(eastern.Zn, 180);

    TRetaDeAltura zeroSight = aries;
    for (double TRetaDeAltura::*field :
         {&TRetaDeAltura::TimeZone, &TRetaDeAltura::IndexError, &TRetaDeAltura::Dip,
          &TRetaDeAltura::InstrumentAltitude, &TRetaDeAltura::APLat, &TRetaDeAltura::APLon,
          &TRetaDeAltura::TotalCorrection, &TRetaDeAltura::Dec, &TRetaDeAltura::GHA, &TRetaDeAltura::LHA,
          &TRetaDeAltura::Hc, &TRetaDeAltura::SemiDiameterCorr, &TRetaDeAltura::Intercept, &TRetaDeAltura::Zn})
        zeroSight.*field = 0;
    auto with = [](TRetaDeAltura r, double TRetaDeAltura::*field, double v) {
        r.*field = v;
        return r;
    };
    const struct Case {
        const char *what;
        TRetaDeAltura r;
        bool inStep;
    } cases[] = {
        {"Aries from 30N 60W", aries, true},
        {"transported", transported, true},
        {"southern sky", south, true},
        {"near the zenith", zenith, true},
        {"on the meridian", meridian, true},
        {"east of the meridian", eastern, true},
        {"the Moon", moon, true},
        {"the Moon, total correction off by 0.01'", with(moon, &TRetaDeAltura::TotalCorrection,
                                                         moon.TotalCorrection + 0.01), false},
        {"total correction off by 0.001'", with(aries, &TRetaDeAltura::TotalCorrection, aries.TotalCorrection + 0.001),
         false},
        {"index error zeroed", with(south, &TRetaDeAltura::IndexError, 0), false},
        {"dip zeroed", with(south, &TRetaDeAltura::Dip, 0), false},
        {"upper limb added", with(eastern, &TRetaDeAltura::SemiDiameterCorr, 15.9), false},
        {"intercept zeroed", with(aries, &TRetaDeAltura::Intercept, 0), false},
        {"intercept off by 0.001 NM", with(aries, &TRetaDeAltura::Intercept, aries.Intercept + 0.001), false},
        {"azimuth zeroed", with(aries, &TRetaDeAltura::Zn, 0), false},
        {"azimuth off by 0.01 degree", with(aries, &TRetaDeAltura::Zn, aries.Zn + 0.01), false},
        {"transported, azimuth off by 0.01", with(transported, &TRetaDeAltura::Zn, aries.Zn + 0.01), false},
        {"AP moved with no transport noted", movedSilently, false},
        {"AP longitude zeroed", with(aries, &TRetaDeAltura::APLon, 0), false},
        {"AP latitude off by 1e-6 degree", with(aries, &TRetaDeAltura::APLat, aries.APLat + 1e-6), false},
        {"AP longitude as an earlier build left it past 180", with(aries, &TRetaDeAltura::APLon, aries.APLon - 360),
         true},
        {"Hc zeroed", with(aries, &TRetaDeAltura::Hc, 0), false},
        {"LHA zeroed", with(aries, &TRetaDeAltura::LHA, 0), false},
        {"declination zeroed", with(south, &TRetaDeAltura::Dec, 0), false},
        {"Hs zeroed", with(aries, &TRetaDeAltura::InstrumentAltitude, 0), false},
        {"every value after the date zeroed", zeroSight, false}, // in step: 0 = 60 (0 - 0), Zn 0 from 90S
        {"azimuth typed 240", with(aries, &TRetaDeAltura::Zn, 240), true},
        {"intercept typed -21.5", with(aries, &TRetaDeAltura::Intercept, -21.5), true},
        {"intercept typed 0.25", with(aries, &TRetaDeAltura::Intercept, 0.25), true},
        {"azimuth of 7 significant digits", with(aries, &TRetaDeAltura::Zn, 239.1234), false},
        {"intercept far too small to type", with(aries, &TRetaDeAltura::Intercept, 1.5e-300), false},
        {"azimuth beyond a turn", with(aries, &TRetaDeAltura::Zn, 1e20), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RetaDeAlturaInStep(c.r), c.inStep);
    }

    // A LOP not calculated is not held to a calculation, unless it holds
    // one's intercept and azimuth to the digit: then it is a calculated LOP
    // whose flag was zeroed.
    auto notCalculated = [](TRetaDeAltura r) {
        r.Calculated = false;
        return r;
    };
    FormatSettings fs;
    TRetaDeAltura fromLine;
    ASSERT_TRUE(LineToLOP(LOPToLine(aries, fs), fromLine, fs));
    EXPECT_TRUE(RetaDeAlturaInStep(fromLine));
    EXPECT_TRUE(RetaDeAlturaInStep(notCalculated(goldenRecord())));
    EXPECT_TRUE(RetaDeAlturaInStep(notCalculated(with(aries, &TRetaDeAltura::Zn, 240))));
    EXPECT_TRUE(RetaDeAlturaInStep(notCalculated(with(transported, &TRetaDeAltura::Intercept, -30))));
    EXPECT_FALSE(RetaDeAlturaInStep(notCalculated(aries)));
    EXPECT_FALSE(RetaDeAlturaInStep(notCalculated(transported)));
}
