// Degree trigonometry, Julian day, normalisation and the angle/time texts.
#include "astro/Trigonom.h"

#include "base/DateTime.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace bsv;

namespace {
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double norm(double v, double range)
{
    NormalizeAngle(v, range);
    return v;
}
} // namespace

TEST(Trigonom, DegreeFunctionsAreExactAtRightAngles)
{
    EXPECT_EQ(CosD(90), 0.0);
    EXPECT_EQ(CosD(270), 0.0);
    EXPECT_EQ(CosD(-90), 0.0);
    EXPECT_EQ(SinD(180), 0.0);
    EXPECT_EQ(SinD(360), 0.0);
    EXPECT_EQ(SinD(-180), 0.0);
    EXPECT_FALSE(std::signbit(SinD(180))); // no -0 to flip a later atan
    EXPECT_EQ(SinD(90), 1.0);
    EXPECT_EQ(SinD(270), -1.0);
    EXPECT_EQ(CosD(180), -1.0);
    EXPECT_EQ(CosD(720), 1.0);
    // Symmetric arguments agree bit for bit, so "parallel" tests on slopes work.
    EXPECT_EQ(TanD(100), TanD(280));
    EXPECT_EQ(TanD(10), TanD(190));
    EXPECT_EQ(SinD(30 + 360.0 * 1000), SinD(30));
    EXPECT_NEAR(SinD(30), 0.5, 1e-15);
    EXPECT_NEAR(CosD(60), 0.5, 1e-15);
    EXPECT_NEAR(TanD(45), 1.0, 1e-15);
    EXPECT_NEAR(CotD(45), 1.0, 1e-15);
    EXPECT_NEAR(SinD(-30), -0.5, 1e-15);
}

TEST(Trigonom, FloatingPointFailuresThrow)
{
    EXPECT_THROW(TanD(90), MathError);
    EXPECT_THROW(TanD(-270), MathError);
    EXPECT_THROW(CotD(0), MathError);
    EXPECT_THROW(CotD(180), MathError);
    EXPECT_THROW(SinD(kNaN), MathError);
    EXPECT_THROW(CosD(kInf), MathError);
    EXPECT_THROW(ArcSinD(1.001), MathError);
    EXPECT_THROW(ArcCosD(-1 - 1e-9), MathError);
    EXPECT_THROW(ArcTan2D(0, 0), MathError);
    EXPECT_THROW(FMod(5, 0), MathError);
    try {
        TanD(90);
    } catch (const MathError &e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
}

TEST(Trigonom, InverseFunctionsClampRoundingErrorsPastOne)
{
    EXPECT_EQ(ArcCosD(1 + 1e-13), 0.0);
    EXPECT_EQ(ArcSinD(-1 - 1e-13), -90.0);
    EXPECT_EQ(ArcCosD(1), 0.0);
    EXPECT_EQ(ArcCosD(-1), 180.0);
    EXPECT_EQ(ArcCosD(0), 90.0);
    EXPECT_EQ(ArcSinD(1), 90.0);
    EXPECT_NEAR(ArcSinD(0.5), 30.0, 1e-12);
    EXPECT_NEAR(ArcCosD(-0.5), 120.0, 1e-12);
    EXPECT_NEAR(ArcCosR(0), M_PI / 2, 1e-15);
    EXPECT_NEAR(ArcSinRad(-1), -M_PI / 2, 1e-15);
    EXPECT_NEAR(ArcTanD(1), 45.0, 1e-13);
}

TEST(Trigonom, ArcTan2DCoversEveryQuadrantAndTheAxis)
{
    struct Case {
        double y, x, deg;
    } cases[] = {
        {1, 1, 45},      {1, -1, 135},   {-1, -1, 225}, {-1, 1, 315},
        {0, 1, 0},       {0, -1, 180},   {-0.0, 1, 0},  {1, 0, 90},
        {-1, 0, 270},    {1e-300, 0, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "y=" << c.y << " x=" << c.x);
        const double r = ArcTan2D(c.y, c.x);
        EXPECT_NEAR(r, c.deg, 1e-12);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 360.0);
        EXPECT_FALSE(std::signbit(r));
    }
    // A tiny negative y below the x axis stays inside [0, 360).
    EXPECT_LT(ArcTan2D(-1e-300, 1), 360.0);
}

TEST(Trigonom, NormalizeAngleKeepsTheClosedInterval)
{
    struct Case {
        double in, range, out;
    } cases[] = {
        {360, 360, 360}, {720, 360, 360}, {-360, 360, 0}, {-10, 360, 350},
        {0, 360, 0},     {725, 360, 5},   {-725, 360, 355}, {25, 24, 1},
        {-1, 24, 23},    {1e17 + 360 * 3, 360, std::fmod(1e17 + 360 * 3, 360.0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(norm(c.in, c.range), c.out);
    }
    // The closed form finishes at once however far out the value is.
    EXPECT_LE(norm(1e300, 360), 360.0);
    EXPECT_THROW(norm(kNaN, 360), MathError);
    EXPECT_THROW(norm(kInf, 360), MathError);
    EXPECT_THROW(norm(-kInf, 24), MathError);
    double a = 370;
    Normalize360(a);
    EXPECT_EQ(a, 10.0);
    double h = -1.5;
    Normalize24(h);
    EXPECT_EQ(h, 22.5);
}

TEST(Trigonom, QuadrantFModSignAndJulianDay)
{
    EXPECT_EQ(Quadrant(360), 5);
    EXPECT_EQ(Quadrant(0), 1);
    EXPECT_EQ(Quadrant(90), 2);
    EXPECT_EQ(Quadrant(-10), 4);
    EXPECT_EQ(FMod(-360, 360), 360.0);
    EXPECT_EQ(FMod(725, 360), 5.0);
    EXPECT_EQ(FMod(-10, 360), 350.0);
    EXPECT_EQ(FMod(0, 360), 0.0);
    EXPECT_EQ(Sign(0), 1.0);
    EXPECT_EQ(Sign(-3), -1.0);
    EXPECT_EQ(JulianDay(2000, 1, 1, 12), 2451545.0);
    EXPECT_EQ(JulianCenturies(2000, 1, 1, 12), 0.0);
    EXPECT_EQ(JulianDay(1987, 4, 10, 0), 2446895.5);
    EXPECT_EQ(JulianDay(1900, 1, 1, 0), 2415020.5);
    EXPECT_NEAR(JulianCenturies(1987, 4, 10, 0), -0.127296372348, 1e-12);
}

namespace {
// The 367-times-year count, written out as the hand reference: exact from
// 1801-03-01 to 2099-12-31 only.
double JulianDay367(double y, double m, double d, double ut)
{
    return 367.0 * y - std::trunc(7.0 * (y + std::trunc((m + 9.0) / 12.0)) / 4.0) +
           std::trunc(275.0 * m / 9.0) + d + 1721013.5 + ut / 24.0 - 0.5 * Sign(100.0 * y + m - 190002.5) +
           0.5;
}
} // namespace

// Inside 1801-03-01 .. 2099-12-31 the Julian day is the 367-times-year count
// bit for bit, at any hour; every day of the range is swept.
TEST(Trigonom, JulianDayIsTheOldCountInsideItsRange)
{
    const double hours[] = {0, 12, 7.3, 23.999999, 1.0 / 3600, -6, 30.5, -24, 48};
    int days = 0;
    for (int y = 1801; y <= 2099; ++y)
        for (int m = (y == 1801 ? 3 : 1); m <= 12; ++m)
            for (int d = 1; d <= DaysInMonth(y, m); ++d, ++days)
                for (double h : hours)
                    ASSERT_EQ(JulianDay(y, m, d, h), JulianDay367(y, m, d, h))
                        << y << "-" << m << "-" << d << " " << h;
    EXPECT_EQ(days, 109149); // 1801-03-01 is JD 2378920.5, 2099-12-31 is JD 2488068.5
}

// Outside that range the day is exact for every date of the proleptic
// Gregorian calendar. Expected values: Python's date.toordinal() + 1721424.5,
// confirmed by ERFA's cal2jd (1582-10-15, the first Gregorian day, is the
// well-known 2299160.5). The old count was a day out before March 1800 and
// after February 2100 (1750-06-01 gave 2360384.5, 2100-03-01 2488127.5).
TEST(Trigonom, JulianDayOfEveryGregorianDate)
{
    const struct {
        int y, m, d;
        double hours, jd;
    } cases[] = {
        {2100, 3, 1, 0, 2488128.5},   {2100, 2, 28, 0, 2488127.5},
        {1750, 6, 1, 0, 2360385.5},   {1800, 2, 28, 0, 2378554.5},
        {1800, 3, 1, 0, 2378555.5},   {1801, 2, 28, 0, 2378919.5},
        {1582, 10, 15, 0, 2299160.5}, {1, 1, 1, 0, 1721425.5},
        {9999, 12, 31, 0, 5373483.5}, {1862, 9, 8, 1, 2401391.5 + 1.0 / 24},
        {2400, 2, 29, 12, 2597701.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JulianDay(c.y, c.m, c.d, c.hours), c.jd) << c.y << "-" << c.m << "-" << c.d;
    // A day past the end of its month runs on into the next.
    EXPECT_EQ(JulianDay(2100, 2, 29, 0), 2488128.5);
    for (double bad : {kNaN, kInf, 1.5})
        EXPECT_THROW(JulianDay(bad, 1, 1, 0), MathError);
    EXPECT_THROW(JulianDay(2000, 13, 1, 0), MathError);
    EXPECT_THROW(JulianDay(2000, 0, 1, 0), MathError);
    EXPECT_THROW(JulianDay(2000, 1, 1.5, 0), MathError);
}

TEST(Trigonom, AngleTexts)
{
    struct Case {
        double angle;
        const char *pair;
        bool twoDecimals;
        const char *text;
    } cases[] = {
        {5.12083, "NS", true, " 5°07.25'N"},
        {-0.5, "NS", true, " 0°30.00'S"},
        {12.25, "WE", false, "12°15.0'W"},
        {-12.25, "WE", false, "12°15.0'E"},
        {-1.5, " -", false, " 1°30.0'-"},
        {1.5, " -", false, " 1°30.0' "},
        {123.5, "WE", true, "123°30.00'W"},
        // Minutes are rounded before they carry: never "60.00".
        {5.999999, "NS", true, " 6°00.00'N"},
        {12.99917, "NS", false, "13°00.0'N"},
        {-0.999999, "NS", false, " 1°00.0'S"},
        // 5.12083 is 7.2498 minutes: one decimal shows 07.2.
        {5.12083, "NS", false, " 5°07.2'N"},
        // A value shown as zero has no sign; a shown non-zero keeps it.
        {-0.0, " -", false, " 0°00.0' "},
        {-0.0001, " -", false, " 0°00.0' "},
        {-0.0001, "NS", true, " 0°00.01'S"},
        {-0.00001, "WE", true, " 0°00.00'W"},
        {-0.001, " -", false, " 0°00.1'-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        double dm = 0;
        EXPECT_EQ(c.twoDecimals ? AngleToStrDM2(c.angle, c.pair) : AngleToStrDM1(c.angle, c.pair, dm),
                  c.text);
    }
    double dm = 0;
    AngleToStrDM1(12.25, "WE", dm);
    EXPECT_NEAR(dm, 12.15, 1e-12);
    AngleToStrDM1(5.5, "NS", dm);
    EXPECT_NEAR(dm, 5.30, 1e-12);
    AngleToStrDM1(-5.5, "NS", dm);
    EXPECT_NEAR(dm, -5.30, 1e-12);
    // The D.MM value comes from the unrounded minutes.
    AngleToStrDM1(5.999999, "NS", dm);
    EXPECT_NEAR(dm, 5.5999994, 1e-9);
    EXPECT_THROW(AngleToStrDM2(kNaN, "NS"), MathError);
}

TEST(Trigonom, TimeTexts)
{
    double hms = 0;
    EXPECT_EQ(HoursToHMS(12.0858, hms), "12:05:09  ");
    EXPECT_NEAR(hms, 12.0509, 1e-12);
    EXPECT_EQ(HoursToHMS(-3, hms), " 3:00:00 O");
    EXPECT_NEAR(hms, -3.0, 1e-12);
    EXPECT_EQ(HoursToHMS(-1.5, hms), " 1:30:00 O");
    EXPECT_NEAR(hms, -1.3, 1e-12);
    // 59.6 seconds round up and carry through minutes into the hours.
    EXPECT_EQ(HoursToHMS(1 + 59.0 / 60 + 59.6 / 3600), " 2:00:00  ");
    EXPECT_EQ(HoursToHM(12.0858), "12:05  ");
    EXPECT_EQ(HoursToHM(-2.5), " 2:30 *");
    EXPECT_EQ(HoursToHM(1.9999), " 2:00  ");
    // Zero hours carry no sign, however they were reached.
    EXPECT_EQ(HoursToHMS(-0.0), " 0:00:00  ");
    EXPECT_EQ(HoursToHMS(-0.1 / 3600), " 0:00:00  ");
    EXPECT_EQ(HoursToHMS(-1.0 / 3600), " 0:00:01 O");
    EXPECT_EQ(HoursToHM(-0.1 / 60), " 0:00  ");
}

// A time is rounded to the unit shown before its day is decided; the hours
// are those of that day. Hand computed: 23:59:59.6 is 86399.6 s, which
// rounds to 86400 s, 0 s of the next day.
TEST(Trigonom, RoundedTimeOfDay)
{
    const double second = 1.0 / 3600, minute = 1.0 / 60;
    struct Case {
        double hours;
        int unit, days;
        double expected;
    } cases[] = {
        {23 + 59 * minute + 59.6 * second, 1, 1, 0},
        {23 + 59 * minute + 59.4 * second, 1, 0, 23 + 59 * minute + 59 * second},
        {24, 1, 1, 0},
        {-0.3 * second, 1, 0, 0},
        {-0.7 * second, 1, -1, 23 + 59 * minute + 59 * second},
        {-1.5, 1, -1, 22.5},
        {25 + 0.2 * second, 1, 1, 1},
        {23 + 59 * minute + 40 * second, 60, 1, 0},
        {23 + 59 * minute + 20 * second, 60, 0, 23 + 59 * minute},
        {-20 * second, 60, 0, 0},
        {-40 * second, 60, -1, 23 + 59 * minute},
    };
    for (const Case &c : cases) {
        const TTimeOfDay t = RoundedTimeOfDay(c.hours, c.unit);
        EXPECT_EQ(t.Days, c.days) << c.hours << " " << c.unit;
        EXPECT_NEAR(t.Hours, c.expected, 1e-12) << c.hours << " " << c.unit;
    }
    EXPECT_THROW(RoundedTimeOfDay(kNaN, 1), MathError);
    // Right ascension wraps at 24 h: 359.999 degrees is 23:59:59.76.
    EXPECT_EQ(RightAscensionToHMS(359.999), " 0:00:00  ");
    EXPECT_EQ(RightAscensionToHMS(359.99), "23:59:58  ");   // 23:59:57.6
    EXPECT_EQ(RightAscensionToHMS(279.2347), "18:36:56  "); // 18:36:56.33
}

TEST(Trigonom, AlmanacTexts)
{
    EXPECT_EQ(AngleToAlmanacStr(12.0883), " 12 05.3");
    EXPECT_EQ(AngleToAlmanacStr(99.9642), " 99 57.9");
    EXPECT_EQ(AngleToAlmanacStr(359.5), "359 30.0");
    EXPECT_EQ(AngleToAlmanacStr(12.99917), " 13 00.0");
    EXPECT_EQ(AngleToAlmanacStr(0), "  0 00.0");
    // An hour angle reads 0 00.0 to 359 59.9: one that rounds to 360 is 0.
    EXPECT_EQ(AngleToAlmanacStr(359.9993), "  0 00.0"); // 359°59.958'
    EXPECT_EQ(AngleToAlmanacStr(360), "  0 00.0");
    EXPECT_EQ(AngleToAlmanacStr(359.9990), "359 59.9"); // 359°59.94'
    EXPECT_EQ(DeclToAlmanacStr(5.0533), "N 5 03.2");
    EXPECT_EQ(DeclToAlmanacStr(-12.5), "S12 30.0");
    EXPECT_EQ(DeclToAlmanacStr(-0.99999), "S 1 00.0");
    EXPECT_EQ(DeclToAlmanacStr(-0.0001), "N 0 00.0"); // a zero has no sign
    EXPECT_EQ(DeclToAlmanacStr(-0.001), "S 0 00.1");
}

// GHA, LHA and SHA run 0..360: a value that rounds to 360°00.0' reads
// 0°00.0'. Other angles keep their text, the carry at 59.95' included.
TEST(Trigonom, HourAngleTexts)
{
    const struct {
        double angle;
        const char *text;
    } cases[] = {
        {359.9993, " 0°00.0' "}, {360.0, " 0°00.0' "},     {359.999, "359°59.9' "},
        {12.99917, "13°00.0' "}, {359.9166, "359°55.0' "}, {0.0, " 0°00.0' "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HourAngleToStrDM1(c.angle), c.text) << c.angle;
    // An angle of another kind keeps its 360, as it always did.
    EXPECT_EQ(AngleToStrDM1(359.9993, " -"), "360°00.0' ");
}

TEST(Trigonom, StrToAngleReadsTheSystemsAngleText)
{
    struct Case {
        const char *text;
        double deg;
    } cases[] = {
        {"12°30.5'S", -12.508333333333},
        {"12°30,5 W", 12.508333333333},
        {"°30", 0.5},
        {" 5°07.25'N", 5.1208333333333},
        {"123°30.00'E", -123.5},
        {"\t 0°30.00's \r", -0.5},
        {"12\xB0" "30.5'S", -12.508333333333}, // a Latin-1 degree byte
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(StrToAngle(c.text), c.deg, 1e-9);
    }
    // What the angle texts write reads back to the shown precision.
    for (double a : {0.0, 5.12083, -47.99, 89.5, -179.25}) {
        EXPECT_NEAR(StrToAngle(AngleToStrDM2(a, "NS")), a, 0.01 / 60 / 2 + 1e-12);
        EXPECT_NEAR(StrToAngle(AngleToStrDM2(a, "WE")), a, 0.01 / 60 / 2 + 1e-12);
    }
}

TEST(Trigonom, StrToAngleRejectsBadTextByName)
{
    auto message = [](const char *text) {
        try {
            StrToAngle(text);
        } catch (const ConvertError &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("12 30"), "\"Invalid angle format (missing °): 12 30");
    EXPECT_EQ(message(""), "\"Invalid angle format (missing °): ");
    // The text is cut to 20 characters, the message to 54.
    EXPECT_EQ(message("123456789012345678901234567890"),
              "\"Invalid angle format (missing °): 1234567890123456789");
    EXPECT_NE(message("12.5°30'N").find("12.5"), std::string::npos);   // fraction in degrees
    EXPECT_NE(message("x°30'N").find("'x'"), std::string::npos);       // letters in degrees
    EXPECT_NE(message("12°N").find("not a valid"), std::string::npos); // no minutes
    EXPECT_NE(message("12°30.5.1'N").find("30.5.1"), std::string::npos);
}
