// Plane, great-circle and rhumb-line sailings.
#include "astro/Trigonom.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace bsv;

namespace {
// Haversine distance in nautical miles, written independently of the
// spherical law of cosines the program uses.
double haversineNM(double lat1, double lon1, double lat2, double lon2)
{
    const double r = M_PI / 180;
    const double dlat = (lat2 - lat1) * r, dlon = (lon2 - lon1) * r;
    const double h = std::pow(std::sin(dlat / 2), 2)
                     + std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin(dlon / 2), 2);
    return 2 * std::asin(std::min(1.0, std::sqrt(h))) / r * 60;
}

// Initial great-circle course with longitudes positive west.
double atan2Course(double lat1, double lon1, double lat2, double lon2)
{
    const double r = M_PI / 180;
    const double dlonEast = (lon1 - lon2) * r;
    const double y = std::sin(dlonEast) * std::cos(lat2 * r);
    const double x = std::cos(lat1 * r) * std::sin(lat2 * r)
                     - std::sin(lat1 * r) * std::cos(lat2 * r) * std::cos(dlonEast);
    return std::fmod(std::atan2(y, x) / r + 360, 360);
}

double angleDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}
} // namespace

TEST(Sailings, GreatCircleWorkedCases)
{
    struct Case {
        double lat1, lon1, lat2, lon2, course, dist;
        int status;
    } cases[] = {
        {0, 0, 0, -90, 90, 5400, 0},   // 90 degrees east
        {0, 0, 0, 90, 270, 5400, 0},   // 90 degrees west
        {10, 20, 30, 20, 0, 1200, 0},  // north along a meridian: 0, not 180
        {30, 20, 10, 20, 180, 1200, 0},
        {10, 20, 90, 0, 0, 4800, 1},   // to the pole: no course, valid distance
        {-30, 0, -90, 0, 0, 3600, 1},
        {40, 10, 40 + 1e-13, 10, 0, 0, 0}, // a point to itself: no failure past +-1
        // Opposite meridians: the path runs over the nearer pole, so the
        // course is 0 or 180 and the distance the two colatitudes (or the
        // two polar distances) added up.
        {70, 0, 60, 180, 0, (20 + 30) * 60, 0},      // over the north pole
        {70, 0, 60, -180, 0, (20 + 30) * 60, 0},     // the same meridian, written east
        {20, 0, 10, 180, 0, (70 + 80) * 60, 0},      // north: 70 + 80 < 110 + 100
        {-70, 0, -60, 180, 180, (20 + 30) * 60, 0},  // over the south pole, also going "up"
        {-60, 10, -70, -170, 180, (30 + 20) * 60, 0},
        {10, 170, -30, -10, 180, (100 + 60) * 60, 0}, // south: 100 + 60 < 80 + 120
        {-20, 10, 30, -170, 0, (110 + 60) * 60, 0},   // north: 110 + 60 < 70 + 120
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
        double course = -1, dist = -1;
        int status = -1;
        GreatCircle(c.lat1, c.lon1, c.lat2, c.lon2, course, dist, status);
        EXPECT_EQ(status, c.status);
        EXPECT_NEAR(dist, c.dist, 1e-6);
        if (c.dist > 0) {
            EXPECT_NEAR(course, c.course, 1e-9);
        }
    }
    double course, dist;
    int status = 0;
    GreatCircle(std::numeric_limits<double>::quiet_NaN(), 0, 10, 10, course, dist, status);
    EXPECT_EQ(status, 1);
}

TEST(Sailings, GreatCircleAgreesWithHaversineAndAtan2)
{
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
    for (int i = 0; i < 2000; ++i) {
        const double a = lat(rng), b = lon(rng), c = lat(rng), d = lon(rng);
        double course, dist;
        int status;
        GreatCircle(a, b, c, d, course, dist, status);
        ASSERT_EQ(status, 0);
        const double h = haversineNM(a, b, c, d);
        EXPECT_NEAR(dist, h, 1e-6 * std::max(1.0, h)) << a << "," << b << " " << c << "," << d;
        if (h > 1 && h < 10700) {
            EXPECT_LT(angleDiff(course, atan2Course(a, b, c, d)), 1e-6) << a << "," << b << " " << c << "," << d;
        }
    }
}

TEST(Sailings, GreatCircleLatAt)
{
    double lat = 123;
    int status = -1;
    // The equator-crossing circle through (0,0) and (45,-90) rises to 45 at lon -90.
    GreatCircleLatAt(0, 0, 45, -90, -45, lat, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(lat, std::atan(std::sin(M_PI / 4)) * 180 / M_PI, 1e-9);
    GreatCircleLatAt(0, 0, 45, -90, 0, lat, status);
    EXPECT_NEAR(lat, 0, 1e-12);
    // Same meridian: zero divisor, latitude untouched.
    lat = 123;
    GreatCircleLatAt(10, 20, 30, 20, 25, lat, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lat, 123);
}

TEST(Sailings, RhumbLineWorkedCases)
{
    struct Case {
        double lat1, lon1, lat2, lon2, course, dist;
    } cases[] = {
        {0, 10, 0, -10, 90, 1200},           // same parallel, eastward
        {0, -10, 0, 10, 270, 1200},
        {10, 20, 30, 20, 0, 1200},           // one meridian, no logarithm
        {30, 20, 10, 20, 180, 1200},
        // Southward off a meridian: the distance is positive.
        {10, 0, 0, -5, 153.551720, 670.138900},
        {0, 179, 0, -179, 270, 120},         // across the date line the short way
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
        double course = -1, dist = -1;
        int status = -1;
        RhumbLine(c.lat1, c.lon1, c.lat2, c.lon2, course, dist, status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(course, c.course, 1e-4);
        EXPECT_NEAR(dist, c.dist, 1e-3);
    }
    double course, dist;
    int status = 0;
    RhumbLine(90, 0, 10, 10, course, dist, status); // from the pole
    EXPECT_EQ(status, 2);
    RhumbLine(10, 0, -90, 10, course, dist, status);
    EXPECT_EQ(status, 2);
    RhumbLine(std::numeric_limits<double>::quiet_NaN(), 10, 20, 10, course, dist, status);
    EXPECT_EQ(status, 2);
    // The same meridian needs no meridional parts, even at the pole.
    RhumbLine(80, 10, 90, 10, course, dist, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(dist, 600, 1e-9);
}

TEST(Sailings, RhumbLineDest)
{
    double lat2 = 0, lon2 = 0;
    int status = -1;
    RhumbLineDest(0, 179, 120, 270, lat2, lon2, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(lat2, 0, 1e-12);
    EXPECT_NEAR(lon2, -179, 1e-9);
    RhumbLineDest(10, 5, 600, 0, lat2, lon2, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(lat2, 20, 1e-12);
    EXPECT_NEAR(lon2, 5, 1e-12);
    // Past the pole: no position.
    lat2 = 7;
    RhumbLineDest(80, 0, 1200, 10, lat2, lon2, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lat2, 7);
    RhumbLineDest(80, 0, 600, 0, lat2, lon2, status); // exactly to the pole
    EXPECT_EQ(status, 1);
    // Onto the meridian of 180 from either side: 600 NM along the equator is
    // 10 degrees, and 180 is written west (positive) as everywhere else.
    RhumbLineDest(0, 170, 600, 270, lat2, lon2, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lon2, 180.0);
    RhumbLineDest(0, -170, 600, 90, lat2, lon2, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lon2, 180.0);
}

// The throwing form says why a rhumb line has no end.
TEST(Sailings, RhumbLinePositionNamesItsFailure)
{
    auto failure = [](double lat1, double lon1, double dist, double course) {
        double lat2 = 7, lon2 = 7;
        try {
            RhumbLinePosition(lat1, lon1, dist, course, lat2, lon2);
        } catch (const MathError &e) {
            EXPECT_EQ(lat2, 7);
            EXPECT_EQ(lon2, 7);
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(80, 0, 1200, 10), "Invalid floating point operation"); // beyond the pole
    EXPECT_EQ(failure(90, 0, 60, 180), "Division by zero");                  // from the pole
    EXPECT_EQ(failure(89.5, 0, 1e308, 90), "Floating point overflow");
    double lat2 = 0, lon2 = 0;
    RhumbLinePosition(0, 179, 120, 270, lat2, lon2);
    EXPECT_NEAR(lon2, -179, 1e-9);
}

TEST(Sailings, RhumbLineAndDestinationRoundTrip)
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> lat(-70, 70), lon(-179, 179), step(0.5, 20);
    std::bernoulli_distribution sign;
    for (int i = 0; i < 2000; ++i) {
        const double a = lat(rng), b = lon(rng);
        // Keep a real change of latitude: on nearly east-west legs the
        // distance formula divides by a vanishing cosine.
        const double c = std::clamp(a + (sign(rng) ? 1 : -1) * step(rng), -75.0, 75.0);
        const double d = lon(rng);
        double course, dist, la2, lo2;
        int s1, s2;
        RhumbLine(a, b, c, d, course, dist, s1);
        ASSERT_EQ(s1, 0);
        EXPECT_GT(dist, 0);
        RhumbLineDest(a, b, dist, course, la2, lo2, s2);
        ASSERT_EQ(s2, 0);
        EXPECT_NEAR(la2, c, 1e-7) << a << "," << b << " -> " << c << "," << d;
        EXPECT_LT(angleDiff(lo2, d), 1e-7) << a << "," << b << " -> " << c << "," << d;
    }
}

TEST(Sailings, PlaneSailing)
{
    EXPECT_NEAR(PlaneSailingDist(0, 0, 1, 0), 60, 1e-12);
    EXPECT_NEAR(PlaneSailingDist(60, 0, 60, 1), 30, 1e-9); // departure at the first latitude
    EXPECT_NEAR(PlaneSailingDist(0, 0, 3.0 / 60, 4.0 / 60), 5, 1e-9);
    // Across 180: 179.5 W to 179.5 E is one degree of longitude, not 359.
    // departure = cos 10 x 60' = 59.0885, dlat = 120', sqrt(59.0885^2 + 120^2) = 133.759
    EXPECT_NEAR(PlaneSailingDist(10, 179.5, 12, -179.5), 133.759, 1e-3);
    EXPECT_NEAR(PlaneSailingDist(10, -179.5, 12, 179.5), 133.759, 1e-3);
    // 40 N, 179 E to 179 W: cos 40 x 120' = 91.925
    EXPECT_NEAR(PlaneSailingDist(40, -179, 40, 179), 91.925, 1e-3);
    EXPECT_NEAR(PlaneSailingDist(40, 539, 40, 179), 0, 1e-9); // whole turns count for nothing
}

TEST(Sailings, LongitudesTheShorterWayRound)
{
    const struct {
        double lon1, lon2, difference;
    } cases[] = {{179, -179, -2}, {-179, 179, 2}, {10, 5, 5}, {180, -180, 0}, {90, -90, 180},
                 {-90, 90, 180}, {540, 0, 180}, {-720.5, 0, -0.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon1 << " - " << c.lon2);
        EXPECT_DOUBLE_EQ(LonDifference(c.lon1, c.lon2), c.difference);
    }
    EXPECT_DOUBLE_EQ(WrapLongitude(190), -170);
    EXPECT_DOUBLE_EQ(WrapLongitude(-180), 180);
    EXPECT_DOUBLE_EQ(WrapLongitude(-179.9), -179.9);
}

// The meridian of 180 is written one way, west as WrapLongitude keeps it,
// also when rounding left a longitude a hair east of it; a longitude that
// shows any minutes east keeps its letter.
TEST(Sailings, TheMeridianOf180IsWrittenWest)
{
    EXPECT_EQ(AngleToStrDM2(180, "WE"), "180°00.00'W");
    EXPECT_EQ(AngleToStrDM2(-180, "WE"), "180°00.00'W");
    EXPECT_EQ(AngleToStrDM2(-179.99999999999994, "WE"), "180°00.00'W");
    EXPECT_EQ(AngleToStrDM1(-179.9999, "WE"), "180°00.0'W");
    EXPECT_EQ(AngleToStrDM2(-179.9999, "WE"), "179°59.99'E");
    EXPECT_EQ(AngleToStrDM1(-179.99, "WE"), "179°59.4'E");
}

TEST(Sailings, TheCopyOfALongitudeNearestAnother)
{
    const struct {
        double lon, ref, nearest;
    } cases[] = {
        {-179, 179, 181},   {179, -179, -181},  {10, 0, 10},     {370, 0, 10},    {-721, 0, -1},
        {899, 900, 899},    {-100, 300, 260},   // a view centred past 180
        // Half a turn from ref: the copy on lon's side of it.
        {-180, 0, -180},    {180, 0, 180},      {-90, 90, -90},  {270, 90, 270},  {540, 0, 180},
        {-540, 0, -180},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LonNear(c.lon, c.ref), c.nearest) << c.lon << " near " << c.ref;
    // A longitude that is already the nearest comes back bit for bit.
    for (double lon : {0.1, 179.99999, -33.3, 1e-300})
        EXPECT_EQ(LonNear(lon, 0.7), lon);
    EXPECT_TRUE(std::isnan(LonNear(std::nan(""), 0)));
    EXPECT_EQ(LonNear(10, INFINITY), 10);
}

namespace {
// The rhumb line's end by its closed form, in long double and with the
// meridional part written as ln tan(45 + lat / 2), not as the program
// takes it: lat2 = lat1 + d cos C, lon2 = lon1 - dpsi tan C (west positive),
// or along a parallel lon2 = lon1 - d sin C / cos lat1.
void closedFormRhumbEnd(long double lat1, long double lon1, long double distance, long double course,
                        long double &lat2, long double &lon2)
{
    const long double r = M_PIl / 180;
    const long double f = distance / 60;
    lat2 = lat1 + f * std::cos(course * r);
    auto psi = [&](long double lat) { return std::log(std::tan(M_PIl / 4 + lat * r / 2)); };
    const long double dlon = std::fabs(std::cos(course * r)) < 1e-12L
                                 ? f * std::sin(course * r) / std::cos(lat1 * r)
                                 : (psi(lat2) - psi(lat1)) / r * std::tan(course * r);
    lon2 = std::fmod(lon1 - dlon + 180, 360.0L);
    if (lon2 < 0)
        lon2 += 360;
    lon2 -= 180;
}
} // namespace

// Moves that start within 10' of either pole stay on the rhumb line to
// 0.01 NM at their end, in the south as in the north. 1 + sin lat loses the
// digits of the meridional part near the South Pole: 10800 NM on 273 from
// 89 59.99' S ended 0.10 NM off the line.
TEST(Sailings, RhumbLineDestNextToEitherPole)
{
    const double offPole[] = {0.01, 0.5, 1, 5, 10}; // minutes of arc from the pole
    const double courses[] = {3, 45, 87, 90, 93, 177, 180, 183, 225, 267, 270, 273, 315, 357};
    const double distances[] = {0.5, 30, 600, 5400, 10800};
    double worst = 0;
    for (int hemisphere : {1, -1})
        for (double off : offPole)
            for (double course : courses)
                for (double dist : distances) {
                    const double lat1 = hemisphere * (90 - off / 60);
                    const double lon1 = -10;
                    long double eLat = 0, eLon = 0;
                    closedFormRhumbEnd(lat1, lon1, dist, course, eLat, eLon);
                    if (std::fabs(eLat) > 90 - 1e-9)
                        continue; // onto or past the pole: no rhumb line
                    double lat2 = 0, lon2 = 0;
                    int status = -1;
                    RhumbLineDest(lat1, lon1, dist, course, lat2, lon2, status);
                    SCOPED_TRACE(testing::Message() << lat1 << " " << dist << " NM on " << course);
                    ASSERT_EQ(status, 0);
                    long double dLon = std::fabs(lon2 - eLon);
                    dLon = std::min(dLon, 360 - dLon);
                    const double missNM =
                        double(std::hypot((lat2 - eLat) * 60, dLon * 60 * std::cos(eLat * M_PIl / 180)));
                    worst = std::max(worst, missNM);
                    EXPECT_LT(missNM, 0.01);
                }
    RecordProperty("WorstMissNM", std::to_string(worst));
}
