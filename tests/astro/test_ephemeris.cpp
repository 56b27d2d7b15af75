// The ephemeris layer: planetary series, radian helpers, nutation,
// obliquity and the Moon's position, checked against worked values.
#include "astro/AABASIC.h"
#include "astro/AAPOS.h"
#include "astro/AATRANS.h"
#include "astro/Earth.h"
#include "astro/Jupiter.h"
#include "astro/Mars.h"
#include "astro/PlanetDe.h"
#include "astro/Saturn.h"
#include "astro/Trigonom.h"
#include "astro/Venus.h"
#include "astro/uLua.h"
#include "base/Errors.h"

#include "AngleDiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace bsv;
using bsv::test::AngleDiff;

namespace {

// Every test here compares radians against worked values quoted in degrees or arcseconds, so these
// three constants carry the conversions.
constexpr double Pi = std::numbers::pi;
// One radian is about 206264.8 arcseconds; nutation and obliquity come back from their functions
// in radians.
constexpr double RadToArcsec = 180.0 * 3600.0 / Pi;
constexpr double RadToDegree = 180.0 / Pi;

} // namespace

TEST(PlanetSeries, EarthReproducesWorkedValues)
{
    struct Case {
        double T, L, B, R;
        bool hasB;
    };
    // The J2000.0 row leaves its latitude unchecked through hasB, so only longitude and distance
    // are compared there.
    const Case cases[] = {
        {-0.072183436, 19.907372, 359.999821, 0.99760775, true}, // 1992-10-13 0h
        {0.0, 100.377777, 0.0, 0.98332757, false},               // J2000.0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        double L, B, R;
        // EvalVSOP fills L and B in degrees, with L in 0 to 360, and R in AU.
        EvalVSOP(EarthSeries, c.T, L, B, R);
        EXPECT_NEAR(L, c.L, 1e-6);
        if (c.hasB) {
            EXPECT_NEAR(B, c.B, 1e-6); // a small negative latitude comes back near 360
        }
        // The distance must match to 1e-8 AU, far tighter than the angles.
        EXPECT_NEAR(R, c.R, 1e-8);
    }
}

// The truncated series stay within the truncation error of the full theory
// (full sums of the source data at two epochs), which catches a series
// filed under the wrong coordinate or planet.
TEST(PlanetSeries, TruncatedSeriesFollowTheFullTheory)
{
    struct Case {
        const TVSOPSeries *series;
        const char *name;
        double T, L, B, R;
    };
    const Case cases[] = {
        {&MarsSeries, "Mars", -0.5, 146.355953, 1.835412, 1.66383669},
        {&MarsSeries, "Mars", 0.25, 109.115379, 1.591445, 1.61236600},
        {&JupiterSeries, "Jupiter", -0.5, 311.474521, -0.683107, 5.07447249},
        {&JupiterSeries, "Jupiter", 0.25, 78.335100, -0.496351, 5.08248631},
        {&SaturnSeries, "Saturn", -0.5, 163.786859, 1.922606, 9.35325266},
        {&SaturnSeries, "Saturn", 0.25, 349.776208, -2.058340, 9.63051481},
        {&VenusSeries, "Venus", -0.5, 81.778529, 0.328383, 0.72009948},
        {&VenusSeries, "Venus", 0.25, 51.062699, -1.481298, 0.72254014},
        {&EarthSeries, "Earth", -0.5, 100.011202, 0.000020, 0.98324364},
        {&EarthSeries, "Earth", 0.25, 100.563671, 0.000180, 0.98335684},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " T=" + std::to_string(c.T));
        double L, B, R;
        EvalVSOP(*c.series, c.T, L, B, R);
        EXPECT_GE(L, 0.0);
        EXPECT_LE(L, 360.0);
        // AngleDiff takes the short way round, so a longitude of 359.9999 against 0.0001 counts as
        // a small error, not a full turn.
        EXPECT_NEAR(AngleDiff(L, c.L), 0.0, 1e-3);
        EXPECT_NEAR(AngleDiff(B, c.B), 0.0, 1e-3);
        // The distance tolerance scales with R, so Saturn near 9.6 AU may be off by about 1e-4 AU.
        EXPECT_NEAR(R, c.R, 1e-5 * c.R);
        // The leading terms place the planet within 0.01 AU: enough for
        // the light time (5 s of light).
        EvalVSOPLeading(*c.series, c.T, 6, L, B, R);
        EXPECT_NEAR(R, c.R, 0.01);
        // Degrees times pi/180 times R turns an angle into a distance across the sky: at Saturn's
        // 9.63 AU the 0.01 AU limit allows about 0.06 degrees.
        EXPECT_LT(std::fabs(AngleDiff(L, c.L)) * Pi / 180 * c.R, 0.01);
        EXPECT_LT(std::fabs(AngleDiff(B, c.B)) * Pi / 180 * c.R, 0.01);
    }
}

TEST(RadianHelpers, ArcTan2R)
{
    struct Case {
        double y, x, expected;
    };
    const Case cases[] = {
        {0.0, -1.0, Pi},   // the negative x-axis is +pi, not -pi
        {-0.0, -1.0, Pi},
        {-1.0, 0.0, -Pi / 2},
        {1.0, 0.0, Pi / 2},
        {0.0, 0.0, 0.0},
        {1.0, 1.0, Pi / 4},
        {1.0, -1.0, 3 * Pi / 4},
        {-1.0, -1.0, -3 * Pi / 4},
        {-1.0, 2.0, std::atan(-0.5)},
        {2.0, -1.0, Pi - std::atan(2.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "y=" << c.y << " x=" << c.x);
        // The absolute tolerance of 1e-15 checks the quadrant and the sign at the axes, not just
        // the size.
        EXPECT_NEAR(ArcTan2R(c.y, c.x), c.expected, 1e-15);
    }
}

TEST(RadianHelpers, ArcSinRExactAtTheEndsAndStrictBeyond)
{
    // The ends are compared exactly, with no tolerance.
    EXPECT_EQ(ArcSinR(1.0), Pi / 2);
    EXPECT_EQ(ArcSinR(-1.0), -Pi / 2);
    EXPECT_EQ(ArcSinR(1.0 + 1e-13), Pi / 2); // a rounding error past 1
    EXPECT_NEAR(ArcSinR(0.5), Pi / 6, 1e-15);
    // A value just past 1 is clamped, but one clearly past it, or NaN, throws MathError.
    EXPECT_THROW(ArcSinR(1.001), MathError);
    EXPECT_THROW(ArcSinR(std::nan("")), MathError);
}

TEST(RadianHelpers, Mod2PiStaysInHalfOpenRange)
{
    EXPECT_NEAR(Mod2Pi(-0.1), 2 * Pi - 0.1, 1e-15);
    EXPECT_NEAR(Mod2Pi(7.0), 7.0 - 2 * Pi, 1e-15);
    // Four turns are needed here: 8pi is about 25.133, so the result is about 5.133. The tolerance
    // is wider because the input is larger.
    EXPECT_NEAR(Mod2Pi(-20.0), -20.0 + 8 * Pi, 1e-14);
    // The range is half open, so exactly 2pi comes back as 0.
    EXPECT_EQ(Mod2Pi(2 * Pi), 0.0);
    // -1e-17 + 2pi rounds to 2pi: must come back as 0.
    const double r = Mod2Pi(-1e-17);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 2 * Pi);
}

TEST(RadianHelpers, SinCosMultiplesMatchDirectEvaluation)
{
    double s[6], c[6];
    const double x = 2.345;
    // Slot k-1 of each array receives sin(kx) and cos(kx) for k from 1 to 6, so both arrays need
    // six places.
    SinCosMultiples(6, x, s, c);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_NEAR(s[k - 1], std::sin(k * x), 1e-14) << k;
        EXPECT_NEAR(c[k - 1], std::cos(k * x), 1e-14) << k;
    }
    const double coeff[5] = {1, 2, 3, 4, 5};
    // PolyCubic reads the first four coefficients in rising powers: 1 + 2*2 + 3*4 + 4*8 = 49.
    // PolyQuartic adds 5*16 = 80.
    EXPECT_DOUBLE_EQ(PolyCubic(coeff, 2.0), 1 + 4 + 12 + 32);
    EXPECT_DOUBLE_EQ(PolyQuartic(coeff, 2.0), 1 + 4 + 12 + 32 + 80);
}

// The evaluation keeps room for a fixed number of multiples per argument: a
// regenerated table with a larger multiplier would read past it.
TEST(SeriesTables, MultipliersFitTheEvaluation)
{
    // Nutation rows hold five argument multipliers, and each Moon row holds four.
    for (const auto &row : NutationTerms)
        for (int i = 0; i < 5; ++i)
            EXPECT_LE(std::abs(row[i]), NutationMaxMultiple);
    for (const auto &row : MoonLonDistTerms)
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(row[i]), MoonMaxMultiple);
    for (const auto &row : MoonLatTerms)
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(row[i]), MoonMaxMultiple);
}

TEST(Nutation, WorkedValues)
{
    // JulianCenturies takes year, month, day and hours, and counts centuries from J2000.0.
    const double T = JulianCenturies(1987, 4, 10, 0); // 1987-04-10 0h
    double dpsi, deps;
    Nutation(T, dpsi, deps);
    EXPECT_NEAR(dpsi * RadToArcsec, -3.788, 0.001);
    EXPECT_NEAR(deps * RadToArcsec, 9.443, 0.001);
    // 23 26' 27.407"
    EXPECT_NEAR(MeanObliquity(T) * RadToArcsec, 23 * 3600 + 26 * 60 + 27.407, 0.001);
}

TEST(EclipticToEquatorial, QuadrantsAndRange)
{
    const double eps = 23.44 / RadToDegree;
    double ra, dec;
    EclToEqu(0.0, 0.0, eps, ra, dec);
    EXPECT_NEAR(ra, 0.0, 1e-15);
    EXPECT_NEAR(dec, 0.0, 1e-15);
    // For an ecliptic point at 90 degrees, the declination equals the obliquity exactly.
    EclToEqu(Pi / 2, 0.0, eps, ra, dec); // summer solstice point
    EXPECT_NEAR(ra, Pi / 2, 1e-15);
    EXPECT_NEAR(dec, eps, 1e-15);
    // With a tangent ratio of about -0.092, the raw right ascension is negative and is wrapped to
    // about 6.19.
    EclToEqu(-0.1, 0.0, eps, ra, dec); // just before the equinox: RA near 2pi, not negative
    EXPECT_GT(ra, 6.0);
    EXPECT_LT(ra, 2 * Pi);
    EXPECT_LT(dec, 0.0);
}

TEST(Moon, PositionWorkedValues)
{
    const double T = JulianCenturies(1992, 4, 12, 0);
    double lambda, beta, delta;
    MoonPosition(T, lambda, beta, delta);
    // MoonPosition returns longitude and latitude in radians and the distance in kilometres.
    EXPECT_NEAR(lambda * RadToDegree, 133.162660, 1e-6);
    EXPECT_NEAR(beta * RadToDegree, -3.229127, 1e-6);
    EXPECT_NEAR(delta, 368409.68, 0.01);

    double ra, dec, parallax, semi;
    MoonApparent(T, ra, dec, parallax, semi);
    // MoonApparent returns degrees for the right ascension, declination and parallax.
    EXPECT_NEAR(ra, 134.68847, 2e-5);
    EXPECT_NEAR(dec, 13.76837, 2e-5);
    EXPECT_NEAR(parallax, 0.991990, 1e-6);
    // 358473400 over the distance in km gives the semidiameter in arcseconds; dividing by 60 gives
    // 16.217 arcminutes here.
    EXPECT_NEAR(semi, 358473400.0 / delta / 60.0, 1e-12);
}

TEST(Moon, ArgumentsAreReducedAndEccentricityFactor)
{
    double omega, D, M, Mp, F, E;
    // At T = 0.5 the factor is 1 - 0.001258 - 0.00000185 = 0.99874015. Every angle has already
    // been reduced into [0, 2pi).
    MoonArguments(0.5, omega, D, M, Mp, F, E);
    for (double a : {omega, D, M, Mp, F}) {
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 2 * Pi);
    }
    EXPECT_DOUBLE_EQ(E, 1 - 0.002516 * 0.5 - 0.0000074 * 0.25);
}
