// Delta-T: the published polynomial fit against observed values, its joins,
// and the dynamical time it gives the body computations.
#include "astro/DeltaT.h"
#include "astro/Trigonom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bsv;

TEST(DeltaT, FollowsTheObservedValues)
{
    // Observed Delta-T at the start of each decade (the almanacs' table).
    const struct {
        double year, seconds;
    } observed[] = {{1900, -2.7}, {1910, 10.4}, {1920, 21.2}, {1930, 24.0}, {1940, 24.3}, {1950, 29.1},
                    {1960, 33.1}, {1970, 40.2}, {1980, 50.5}, {1990, 56.9}, {2000, 63.8}, {2010, 66.1}};
    for (const auto &o : observed)
        EXPECT_NEAR(DeltaT(o.year), o.seconds, 1.0) << o.year;
}

TEST(DeltaT, IsTheIersObservedValueSince1972)
{
    // Delta-T = 32.184 s + (TAI - UTC) - (UT1 - UTC), with UT1 - UTC at 0h UTC
    // as the IERS EOP 14 C04 series gives it and TAI - UTC from the IERS
    // leap-second table (Bulletin C).
    const struct {
        double year;
        int taiMinusUtc;
        double ut1MinusUtc;
    } iers[] = {{1980.0, 19, 0.6450414},  {1999.0, 32, 0.7164761},  {2010.0, 34, 0.1140330},
                {2016.5, 36, -0.2124423}, {2020.0, 37, -0.1771222}, {2020.5, 37, -0.2401540},
                {2022.0, 37, -0.1105197}};
    for (const auto &o : iers) {
        SCOPED_TRACE(o.year);
        // Half a year between two 1 Januaries: Delta-T bends a little over a
        // year, so the interpolated value is close, not exact.
        const double tolerance = o.year == std::floor(o.year) ? 0.001 : 0.1;
        EXPECT_NEAR(DeltaT(o.year), 32.184 + o.taiMinusUtc - o.ut1MinusUtc, tolerance);
    }
    // After the table the prediction stays with what was observed (IERS
    // Bulletin A: 69.25 s in mid-2022, about 69.2 s in mid-2024 and 69.1 s at
    // the start of 2025), where the polynomial had run ahead to 74 s.
    EXPECT_NEAR(DeltaT(2022.5), 32.184 + 37 + 0.0686663, 0.05);
    EXPECT_NEAR(DeltaT(2024.5), 69.2, 0.3);
    EXPECT_NEAR(DeltaT(2025.0), 69.1, 0.3);
}

TEST(DeltaT, PredictionRunsOnWithoutAJump)
{
    // Delta-T and its yearly rate are continuous where the observations end
    // (2022), and the prediction grows no faster than the long-term
    // tidal trend (under 2 s a year) on its way to the 2050 expression.
    const double step = 1e-6;
    for (double join : {2022.0, 2050.0}) {
        SCOPED_TRACE(join);
        EXPECT_NEAR(DeltaT(join - step), DeltaT(join), 1e-4);
        const double rateBefore = (DeltaT(join - step) - DeltaT(join - 1e-3)) / (1e-3 - step);
        const double rateAfter = (DeltaT(join + 1e-3) - DeltaT(join + step)) / (1e-3 - step);
        EXPECT_NEAR(rateBefore, rateAfter, 0.01);
    }
    for (double y = 2022.0; y < 2050.0; y += 0.25) {
        const double rate = DeltaT(y + 0.25) - DeltaT(y);
        EXPECT_GT(rate, -0.1 * 0.25) << y;
        EXPECT_LT(rate, 2.1 * 0.25) << y;
    }
}

TEST(DeltaT, PiecesJoinAndTheCenturiesShiftByIt)
{
    for (double join : {-500.0, 500.0, 1600.0, 1700.0, 1800.0, 1860.0, 1900.0, 1920.0, 1941.0, 1961.0, 1972.0,
                        2022.0, 2050.0, 2150.0})
        EXPECT_NEAR(DeltaT(join - 1e-9), DeltaT(join), 3.0) << join;
    // Dynamical time runs ahead of UT by Delta-T.
    const double ut = JulianCenturies(2024, 7, 1, 6.5);
    EXPECT_NEAR((DynamicalCenturies(2024, 7, 1, 6.5) - ut) * 36525.0 * 86400.0, DeltaT(2000.0 + ut * 100.0),
                1e-6);
}
