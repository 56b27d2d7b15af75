// The body objects: places of the Sun, a planet, stars and Aries, sidereal
// time, the star cache, the equation of time and the shared body set.
#include "astro/Astros.h"
#include "astro/DeltaT.h"
#include "astro/Precession.h"
#include "astro/Trigonom.h"
#include "base/DateTime.h"
#include "base/Errors.h"

#include "AngleDiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace bsv;
using bsv::test::AngleDiff;

namespace {

class Bodies : public testing::Test {
protected:
    void SetUp() override { CreateAstros(); }
};

// The UT hours of 0h dynamical time on a day: the worked examples below are
// stated for dynamical time, and the bodies take UT.
double UTOfDynamical0h(double year, double month, double day)
{
    return -DeltaT(2000.0 + JulianCenturies(year, month, day, 0) * 100.0) / 3600.0;
}

} // namespace

TEST_F(Bodies, ApparentPlacesOfSunAndVenus)
{
    Sol->CalcPosition(13, 10, 1992, UTOfDynamical0h(1992, 10, 13));
    EXPECT_NEAR(Sol->GetRA(), 198.378237, 1e-5);
    EXPECT_NEAR(Sol->GetDecl(), -7.783885, 1e-5);

    TPlaneta *venus = Planetas[0];
    venus->CalcPosition(20, 12, 1992, UTOfDynamical0h(1992, 12, 20));
    EXPECT_NEAR(venus->GetRA(), 316.172913, 1e-5);
    EXPECT_NEAR(venus->GetDecl(), -18.888045, 1e-5);
}

TEST_F(Bodies, SiderealTimeAndAries)
{
    double mean, apparent;
    SiderealTime(10, 4, 1987, 0, mean, apparent);
    EXPECT_NEAR(mean * 3600.0, (13 * 60 + 10) * 60 + 46.3668, 0.01); // 13h10m46.3668s
    EXPECT_NEAR((apparent - mean) * 3600.0, -0.236, 0.03);           // equation of the equinoxes

    // Aries has RA = Dec = 0, so its GHA is the apparent sidereal time.
    PtoVernal->SetDateTime(EncodeDate(2000, 1, 1));
    EXPECT_NEAR(PtoVernal->GHA, 99.9642, 1e-4);
    for (double hours : {0.0, 5.25, 13.75, 23.99}) {
        SiderealTime(17, 8, 2025, hours, mean, apparent);
        double gha, dec;
        PtoVernal->CalcGHADec(17, 8, 2025, hours, gha, dec);
        EXPECT_NEAR(gha, apparent * 15.0, 1e-9) << hours;
        EXPECT_EQ(dec, 0.0);
        EXPECT_EQ(PtoVernal->GetRA(), 0.0);
        for (double h : {mean, apparent}) {
            EXPECT_GE(h, 0.0);
            EXPECT_LE(h, 24.0);
        }
    }
}

TEST_F(Bodies, GhaIsSiderealTimeMinusRightAscension)
{
    const TDateTime dt = EncodeDate(2024, 5, 1) + EncodeTime(6, 30, 0);
    for (TAstro *body : {static_cast<TAstro *>(Sol), static_cast<TAstro *>(Lua),
                         static_cast<TAstro *>(Planetas[3]), static_cast<TAstro *>(Estrelas[55])}) {
        SCOPED_TRACE(body->Name);
        body->SetDateTime(dt);
        double mean, apparent;
        SiderealTime(1, 5, 2024, 6.5, mean, apparent);
        EXPECT_EQ(body->DateTime, dt);
        EXPECT_NEAR(AngleDiff(body->GHA, apparent * 15.0 - body->GetRA()), 0.0, 1e-9);
        EXPECT_GE(body->GHA, 0.0);
        EXPECT_LE(body->GHA, 360.0);
    }
}

// The date comes from the integer part and the hours from the fraction:
// a time a hair before midnight must not be read as the next day at 24h.
TEST_F(Bodies, InstantJustBeforeMidnightStaysOnItsDay)
{
    Lua->SetDateTime(EncodeDate(2024, 5, 1) + 0.99999999);
    const double before = Lua->GHA;
    Lua->SetDateTime(EncodeDate(2024, 5, 2));
    EXPECT_NEAR(AngleDiff(Lua->GHA, before), 0.0, 0.01);
}

TEST_F(Bodies, StarPlaceIsCachedForTheRoundedJulianDay)
{
    TEstrela *sirius = Estrelas[55];
    ASSERT_EQ(sirius->Name, "Sirius");
    double gha1, dec1, gha2, dec2;
    sirius->CalcGHADec(14, 2, 2024, 1, gha1, dec1);
    const double ra1 = sirius->GetRA();
    sirius->CalcGHADec(14, 2, 2024, 23, gha2, dec2);
    EXPECT_EQ(sirius->GetRA(), ra1);
    EXPECT_EQ(dec2, dec1);
    EXPECT_NEAR(AngleDiff(gha2, gha1), AngleDiff(22 * 15.0410686, 0.0), 0.01);

    // A month later the place has moved (nutation and aberration alone
    // change it by several arcseconds).
    double gha3, dec3;
    sirius->CalcGHADec(14, 3, 2024, 1, gha3, dec3);
    EXPECT_NE(sirius->GetRA(), ra1);
    EXPECT_NE(dec3, dec1);
    EXPECT_NEAR(dec3, dec1, 0.01);
}

// theta Persei on 2028 November 13.19 TD (J2000.0 place 2h44m11.986s
// +49 13'42.48", proper motion +0.03425 s and -0.0895" a year): moved and
// precessed to 2h46m11.331s +49 20'54.54", apparent 2h46m14.390s
// +49 21'07.45" (published worked examples; the apparent place there used
// the full nutation series, hence the tolerance of an arcsecond).
TEST(StarPlaces, ProperMotionPrecessionAndApparentPlace)
{
    const double dec0 = 49 + 13 / 60.0 + 42.48 / 3600.0;
    const TStarPlace thetaPer{(2 + 44 / 60.0 + 11.986 / 3600.0) * 15.0, dec0,
                              0.03425 * 15.0 * 1000.0 * CosD(dec0), -89.5};
    TEstrela star("theta Per", thetaPer, 4.1f);
    const double T = (2462088.69 - 2451545.0) / 36525.0;
    const double years = T * 100.0;
    const Vector3 moved = {star.Direction[0] + star.Motion[0] * years,
                           star.Direction[1] + star.Motion[1] * years,
                           star.Direction[2] + star.Motion[2] * years};
    Matrix3 p;
    PrecessionFromJ2000(T, p);
    Vector3 ofDate;
    Rotate(p, moved, ofDate);
    double ra, dec;
    RADecOf(ofDate, ra, dec);
    EXPECT_NEAR(ra, (2 + 46 / 60.0 + 11.331 / 3600.0) * 15.0, 2e-6);
    EXPECT_NEAR(dec, 49 + 20 / 60.0 + 54.54 / 3600.0, 2e-6);

    StarApparentPlace(star.Direction, star.Motion, T, ra, dec);
    EXPECT_NEAR(ra * CosD(dec), (2 + 46 / 60.0 + 14.390 / 3600.0) * 15.0 * CosD(dec), 1.0 / 3600.0);
    EXPECT_NEAR(dec, 49 + 21 / 60.0 + 7.45 / 3600.0, 1.0 / 3600.0);
}

TEST(StarPlaces, CelestialPoleFails)
{
    double dra, ddec;
    EXPECT_THROW(StarNutationAndAberration(0.2, 10.0, 90.0, dra, ddec), MathError);
    EXPECT_THROW(StarNutationAndAberration(0.2, 10.0, -90.0, dra, ddec), MathError);
    // A star at the pole of J2000.0 is there at J2000.0 itself.
    const Vector3 pole = {0.0, 0.0, 1.0}, still = {0.0, 0.0, 0.0};
    double ra, dec;
    EXPECT_THROW(StarApparentPlace(pole, still, 0.0, ra, dec), MathError);
}

// Near the March equinox the mean longitude and the RA lie on both sides of
// 0 degrees; the equation of time must stay a few minutes in size.
TEST_F(Bodies, EquationOfTimeAcrossTheMarchEquinox)
{
    for (bool precise : {true, false}) {
        Sol->Precise = precise;
        for (double hours = 0; hours < 6 * 24; hours += 3) {
            Sol->CalcPosition(17, 3, 2024, hours);
            const double minutes = Sol->GetEquationOfTime() * 60.0;
            EXPECT_GT(minutes, -9.0) << precise << " " << hours;
            EXPECT_LT(minutes, -6.0) << precise << " " << hours;
        }
    }
    Sol->Precise = true;
    // Early November: the equation of time is near its maximum of +16.4 min.
    Sol->CalcPosition(3, 11, 2024, 0);
    EXPECT_NEAR(Sol->GetEquationOfTime() * 60.0, 16.4, 0.3);
}

TEST_F(Bodies, LowPrecisionSunFollowsTheSeries)
{
    for (int month = 1; month <= 12; month += 1) {
        Sol->Precise = true;
        Sol->CalcPosition(5, month, 2024, 12);
        const double ra = Sol->GetRA(), dec = Sol->GetDecl();
        Sol->Precise = false;
        Sol->CalcPosition(5, month, 2024, 12);
        EXPECT_NEAR(AngleDiff(Sol->GetRA(), ra), 0.0, 0.02) << month;
        EXPECT_NEAR(Sol->GetDecl(), dec, 0.02) << month;
    }
    Sol->Precise = true;
}

TEST(LowPrecisionSun, RightAscensionTakesTheLongitudesQuadrant)
{
    const double eps = 23.44;
    struct Case {
        double lambda, ra;
    };
    const Case cases[] = {
        {360.0, 0.0}, // exactly 360 is the first quadrant, not a fifth one
        {0.0, 0.0},
        {45.0, 42.53567},
        {135.0, 137.46433},
        {225.0, 222.53567},
        {315.0, 317.46433},
        {361.0, 0.91749},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(AngleDiff(SunRAFromLongitude(c.lambda, eps), c.ra), 0.0, 1e-5) << c.lambda;
    }
}

TEST_F(Bodies, SemidiameterAndParallaxInArcminutes)
{
    Lua->CalcPosition(12, 4, 1992, UTOfDynamical0h(1992, 4, 12));
    EXPECT_NEAR(Lua->GetHorizParallax(), 0.991990 * 60.0, 1e-4);
    EXPECT_NEAR(Lua->GetSemiDiameter(), 16.217, 1e-3);
    Sol->CalcPosition(3, 1, 2024, 0); // perihelion: the largest Sun
    EXPECT_NEAR(Sol->GetSemiDiameter(), 16.26, 0.02);
    EXPECT_NEAR(Sol->R, 0.9833, 2e-4);
    EXPECT_EQ(Sol->GetHorizParallax(), 0.0);
    EXPECT_EQ(Estrelas[0]->GetSemiDiameter(), 0.0);
    EXPECT_EQ(Planetas[1]->GetSemiDiameter(), 0.0);
    EXPECT_EQ(PtoVernal->GetSemiDiameter(), 0.0);
}

TEST(BodySet, CreateIsIdempotentAndWindowsNeverFreeIt)
{
    CreateAstros();
    ASSERT_TRUE(AstrosCreated);
    TSol *sol = Sol;
    TEstrela *first = Estrelas[0];
    CreateAstros();
    EXPECT_EQ(Sol, sol);
    EXPECT_EQ(Estrelas[0], first);
    EXPECT_EQ(AstroAtual, Sol);

    FreeAstros(); // a window closing: the set stays for the others
    FreeAstros();
    EXPECT_TRUE(AstrosCreated);
    EXPECT_EQ(Sol, sol);
    EXPECT_EQ(Sol->Name, "Sun");

    ReleaseAstros();
    EXPECT_FALSE(AstrosCreated);
    EXPECT_EQ(Sol, nullptr);
    EXPECT_EQ(Estrelas[59], nullptr);
    ReleaseAstros(); // nothing left: no double free
    CreateAstros();
    ASSERT_NE(Sol, nullptr);
    EXPECT_EQ(AstroAtual, Sol);
}

TEST_F(Bodies, ObjectsAsCreated)
{
    struct Case {
        TAstro *body;
        const char *name;
        double h0;
        float magnitude;
    };
    const Case cases[] = {
        {Sol, "Sun", -0.8333, -26.5f},
        {Lua, "Moon", 0.125, -7.0f},
        {PtoVernal, "Aries *", 0.0, 0.0f},
        {Estrelas[0], "Acamar", -0.5667, 3.10f},
        {Estrelas[8], "Al Na'ir", -0.5667, 2.20f},
        {Estrelas[36], "Kaus Austr.", -0.5667, 2.00f},
        {Estrelas[59], "Zuben'ubi", -0.5667, 2.90f},
        {Planetas[0], "Venus", -0.5667, -4.9f},
        {Planetas[1], "Saturn", -0.5667, 0.5f},
        {Planetas[2], "Mars", -0.5667, 0.3f},
        {Planetas[3], "Jupiter", -0.5667, -2.9f},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.body->Name, c.name);
        EXPECT_EQ(c.body->h0, c.h0) << c.name;
        EXPECT_EQ(c.body->GetMagnitude(), c.magnitude) << c.name;
    }
    EXPECT_TRUE(Sol->Precise);
    // Each star has its own row of J2000.0 places: Polaris at +89 15'51".
    EXPECT_NEAR(Estrelas[45]->J2000.Dec, 89 + 15 / 60.0 + 51 / 3600.0, 1e-3);
    for (TEstrela *s : Estrelas)
        EXPECT_LE(s->Name.size(), 15u);
    EXPECT_EQ(TAstro("A name far longer than fifteen").Name, "A name far long");
}
