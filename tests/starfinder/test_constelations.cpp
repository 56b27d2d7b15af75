// The constellation tables and their placement in the sky.
#include "AngleDiff.h"
#include "ReferenceEphemeris.h"
#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Trigonom.h"
#include "base/DateTime.h"
#include "starfinder/Constelations.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
double separation(double dec1, double ra1, double dec2, double ra2)
{
    const double r = M_PI / 180;
    double c = std::sin(dec1 * r) * std::sin(dec2 * r) + std::cos(dec1 * r) * std::cos(dec2 * r) * std::cos((ra1 - ra2) * r);
    return std::acos(std::clamp(c, -1.0, 1.0)) / r;
}
} // namespace

TEST(ConstelationTables, Structure)
{
    // The first entries stand as they always were; the rest are catalogue stars.
    const TSkyEntry first[] = {{72.685f, -6.086f}, {68.163f, -37.65f}, {62.545f, -41.214f}, {58.531f, -27.992f},
                               {0.0f, 0.0f},       {51.462f, -91.564f}, {53.529f, -97.969f}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ConstelationFigures[i].Dec, first[i].Dec) << i;
        EXPECT_EQ(ConstelationFigures[i].v, first[i].v) << i;
    }
    int breaks = 0, points = 0;
    for (int i = 0; i < ConstelationFigureCount; ++i) {
        if (ConstelationFigures[i].v == 0) {
            ++breaks;
            // A break never starts or ends the table, and never follows a break.
            ASSERT_GT(i, 0);
            ASSERT_LT(i, ConstelationFigureCount - 1);
            ASSERT_NE(ConstelationFigures[i - 1].v, 0);
        } else {
            ++points;
            EXPECT_GE(ConstelationFigures[i].v, -360);
            EXPECT_LE(std::fabs(ConstelationFigures[i].Dec), 90);
        }
    }
    EXPECT_EQ(breaks, 50);
    EXPECT_NEAR(points, 290, 10);
    EXPECT_STREQ(ConstelationNames[0].Name, "URSA MAJOR");
    EXPECT_STREQ(ConstelationNames[29].Name, "ANDROMEDA");
    EXPECT_EQ(ConstelationNames[11].Dec, -18.949f);
    EXPECT_EQ(Ecliptica[0].Dec, 0.0f);
    EXPECT_EQ(Ecliptica[1].Dec, -4.07f);
    EXPECT_EQ(Ecliptica[9].Dec, -23.43f);
    EXPECT_EQ(Ecliptica[27].Dec, 23.43f);
    EXPECT_EQ(Ecliptica[36].v, -360.0f);
}

TEST(ConstelationTables, NavigationalStarsSitOnTheirCataloguePlaces)
{
    // The figure vertex nearest to each of the sixty stars, when it is
    // closer than a degree, is that star: it must lie within half a degree.
    int matched = 0;
    for (int k = 0; k < StarCount; ++k) {
        const TStarPlace &s = StarPlacesJ2000[k];
        double best = 1e9;
        for (int i = 7; i < ConstelationFigureCount; ++i) {
            const TSkyEntry &e = ConstelationFigures[i];
            if (e.v != 0)
                best = std::min(best, separation(e.Dec, e.v + 360, s.Dec, s.RA));
        }
        if (best < 1.0) {
            EXPECT_LT(best, 0.5) << StarCatalogue[k].Name;
            ++matched;
        }
    }
    EXPECT_GT(matched, 25);
}

TEST(Positioner, SiderealTimeOncePerInstantAndPlacesMatchAReduction)
{
    CreateAstros();
    TPosicionadorDeConstelacoes pos;
    const TDateTime ut = EncodeDate(2024, 3, 20) + EncodeTime(21, 30, 0);
    pos.CalculaPosicoes(ut, 38.7, 9.1);
    pos.CalculaPosicoes(ut, -33.9, -18.4);
    EXPECT_EQ(pos.SiderealComputations(), 1);

    // An independent reduction of the same point.
    const TPontoConstelacao &p = pos.Ecliptica()[5];
    double mean, app;
    SiderealTime(20, 3, 2024, 21.5, mean, app);
    double gha = (app - p.RA / 15.0) * 15.0;
    Normalize360(gha);
    const double r = M_PI / 180, lat = -33.9, lha = gha + 18.4;
    const double hc = std::asin(std::sin(lat * r) * std::sin(p.Dec * r) +
                                std::cos(lat * r) * std::cos(p.Dec * r) * std::cos(lha * r)) / r;
    EXPECT_NEAR(p.Hc, hc, 1e-3);

    // Polaris stands at about the observer's latitude.
    pos.CalculaPosicoes(ut, 50.0, 0.0);
    bool found = false;
    for (const auto &q : pos.Pontos())
        if (q && q->Dec > 89) {
            EXPECT_NEAR(q->Hc, 50.0, 1.0);
            found = true;
        }
    EXPECT_TRUE(found);
    // Breaks stay breaks.
    EXPECT_FALSE(pos.Pontos()[4].has_value());
}

TEST(Positioner, ObserverOnTheEquatorGetsASky)
{
    CreateAstros();
    TPosicionadorDeConstelacoes pos;
    // Seen from the equator a point of declination 0 has no north-south
    // part: it stands due east or due west, at 90 - |LHA|. The ecliptic
    // table holds three such points (RA 0, 180, 360); the rest check the
    // reduction itself.
    const double r = M_PI / 180, lon = 30.0; // +W
    int onTheEquator = 0;
    for (int hour = 0; hour < 24; ++hour) {
        SCOPED_TRACE(hour);
        const TDateTime ut = EncodeDate(2024, 1, 1) + hour / 24.0;
        ASSERT_NO_THROW(pos.CalculaPosicoes(ut, 0.0, lon));
        // Mean sidereal time (Meeus, Astronomical Algorithms, 12.4) from
        // JD 2460310.5 = 2024-01-01 0h UT; the nutation term it leaves out
        // is below 0.005 degree.
        const double d = 2460310.5 + hour / 24.0 - 2451545.0, t = d / 36525;
        const double gmst = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t;
        for (const auto &e : pos.Ecliptica()) {
            const double lha = std::fmod(gmst - e.RA - lon + 720 * 3, 360.0);
            const double hc = std::asin(std::cos(e.Dec * r) * std::cos(lha * r)) / r;
            EXPECT_NEAR(e.Hc, hc, 0.01) << e.RA;
            if (e.Dec == 0) {
                ++onTheEquator;
                EXPECT_EQ(e.Zn, lha < 180 ? 270.0f : 90.0f) << e.RA << " LHA " << lha;
                EXPECT_NEAR(e.Hc, 90 - std::min(lha, 360 - lha), 0.01) << e.RA;
            } else {
                const double zn = std::atan2(-std::cos(e.Dec * r) * std::sin(lha * r), std::sin(e.Dec * r)) / r;
                EXPECT_NEAR(bsv::test::AngleDiff(e.Zn, zn), 0, 0.02) << e.RA;
            }
        }
    }
    EXPECT_EQ(onTheEquator, 3 * 24);
}

// Before 1899-12-30 a date-time counts its days down and its hours up: the
// sky of 09/09/1862 12h is drawn with the sidereal time of that instant, the
// GHA of Aries of the reference table (ERFA, tools/ephemeris-reference), not
// that of another day or hour.
TEST(Positioner, SiderealTimeOfAnInstantBefore1900)
{
    CreateAstros();
    TPosicionadorDeConstelacoes pos;
    for (const char *ut : {"1862-09-09 12:00:00", "1862-09-08 01:00:00", "1862-09-10 23:00:00"}) {
        SCOPED_TRACE(ut);
        pos.CalculaPosicoes(test::ParseUT(ut), 38.7, 9.1);
        const double aries = test::ReferencePlace(ut, "Aries *").gha;
        EXPECT_NEAR(test::AngleDiff(pos.SiderealTime() * 15.0, aries) * 60.0, 0.0, 0.05);
    }
}
