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

TEST(DeltaT, PiecesJoinAndTheCenturiesShiftByIt)
{
    for (double join : {-500.0, 500.0, 1600.0, 1700.0, 1800.0, 1860.0, 1900.0, 1920.0, 1941.0, 1961.0, 1986.0,
                        2005.0, 2050.0, 2150.0})
        EXPECT_NEAR(DeltaT(join - 1e-9), DeltaT(join), 3.0) << join;
    // Dynamical time runs ahead of UT by Delta-T.
    const double ut = JulianCenturies(2024, 7, 1, 6.5);
    EXPECT_NEAR((DynamicalCenturies(2024, 7, 1, 6.5) - ut) * 36525.0 * 86400.0, DeltaT(2000.0 + ut * 100.0),
                1e-6);
    EXPECT_NEAR(DeltaT(2024.5), 74.2, 0.1); // the fit's extrapolation (observed: 69.2)
}
