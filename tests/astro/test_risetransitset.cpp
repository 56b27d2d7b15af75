// Rising, transit and setting on the body's path through the day, civil
// twilight, and their status codes.
#include "astro/Astros.h"
#include "astro/Trigonom.h"
#include "base/DateTime.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace bsv;

namespace {

class RiseSet : public testing::Test {
protected:
    void SetUp() override { CreateAstros(); }
};

// Altitude (degrees) of the body at the given hours UT of a day, from its
// GHA and declination.
double AltitudeAt(TAstro &body, int year, int month, int day, double hours, double lat,
                  double lonWest)
{
    body.SetDateTime(EncodeDate(year, month, day) + hours / 24.0);
    const double lha = body.GHA - lonWest;
    return ArcSinD(SinD(lat) * SinD(body.Dec) + CosD(lat) * CosD(body.Dec) * CosD(lha));
}

} // namespace

TEST_F(RiseSet, VenusWorkedExample)
{
    // 42.3333 N, 71.0833 W on 1988-03-20.
    TPlaneta *venus = Planetas[0];
    const TRiseTransitSet r = venus->CalcRiseTransitSet(20, 3, 1988, 42.3333, 71.0833, venus->h0);
    EXPECT_EQ(r.Status, RiseSetNormal);
    const double minute = 1.0 / 60.0;
    EXPECT_NEAR(r.Transit, 19 + 40.5 * minute, minute);
    EXPECT_NEAR(r.Rise, 12 + 25.4 * minute, minute);
    EXPECT_NEAR(r.Set, 2 + 54.7 * minute, minute);

    // Every input is an argument: what the body computed before does not
    // count, and the call leaves no promise about the body's place (callers
    // compute it again before reading it).
    venus->CalcPosition(1, 1, 2050, 6);
    const TRiseTransitSet again = venus->CalcRiseTransitSet(20, 3, 1988, 42.3333, 71.0833, venus->h0);
    EXPECT_EQ(again.Status, r.Status);
    EXPECT_EQ(again.Rise, r.Rise);
    EXPECT_EQ(again.Set, r.Set);
    EXPECT_EQ(again.Transit, r.Transit);
}

// At the computed times each body stands at its standard altitude (rise,
// set) or on the meridian (transit).
TEST_F(RiseSet, TimesMatchTheBodysAltitudeAndHourAngle)
{
    const double lat = -33.9, lon = -18.4; // 18.4 E
    for (TAstro *body : {static_cast<TAstro *>(Sol), static_cast<TAstro *>(Lua),
                         static_cast<TAstro *>(Estrelas[16]), static_cast<TAstro *>(Planetas[3])}) {
        SCOPED_TRACE(body->Name);
        const TRiseTransitSet r = body->CalcRiseTransitSet(9, 7, 2025, lat, lon, body->h0);
        ASSERT_EQ(r.Status, RiseSetNormal);
        const double rise = r.Rise;
        EXPECT_NEAR(AltitudeAt(*body, 2025, 7, 9, rise, lat, lon), body->h0, 0.02);
        EXPECT_NEAR(AltitudeAt(*body, 2025, 7, 9, r.Set, lat, lon), body->h0, 0.02);
        body->SetDateTime(EncodeDate(2025, 7, 9) + r.Transit / 24.0);
        double lha = body->GHA - lon;
        lha -= 360.0 * std::round(lha / 360.0);
        EXPECT_NEAR(lha, 0.0, 0.02);
        // Rising is east of the meridian, setting west.
        body->SetDateTime(EncodeDate(2025, 7, 9) + rise / 24.0);
        EXPECT_GT(std::fmod(body->GHA - lon + 720.0, 360.0), 180.0);
    }
}

TEST_F(RiseSet, MidnightSunAndPolarNight)
{
    struct Case {
        int month;
        int status;
    };
    const Case cases[] = {
        {6, RiseSetAlwaysAbove},
        {12, RiseSetAlwaysBelow},
    };
    for (const Case &c : cases) {
        const TRiseTransitSet r = Sol->CalcRiseTransitSet(21, c.month, 2024, 80.0, 0.0, Sol->h0);
        EXPECT_EQ(r.Status, c.status) << c.month;
        EXPECT_NEAR(r.Transit, 12.0, 0.1)
            << c.month; // Greenwich meridian: noon, give or take the equation of time
        EXPECT_TRUE(std::isnan(r.Rise));
        EXPECT_TRUE(std::isnan(r.Set));
    }
}

// The last correction is not reduced into the day, so a transit just after
// the end of the day comes out a little above 24 hours.
TEST_F(RiseSet, TransitMayLieJustBeyondTheDay)
{
    const double transit = Sol->CalcRiseTransitSet(15, 6, 2024, 40.0, 179.83, Sol->h0).Transit;
    EXPECT_GT(transit, 24.0);
    EXPECT_LT(transit, 24.01);
}

TEST_F(RiseSet, AriesHasNoRisingOrSetting)
{
    PtoVernal->RA = 0.0;
    const TRiseTransitSet r = PtoVernal->CalcRiseTransitSet(1, 1, 2024, 45.0, 10.0, PtoVernal->h0);
    EXPECT_EQ(r.Status, RiseSetNotApplicable);
    EXPECT_EQ(r.Rise, 0.0);
    EXPECT_EQ(r.Set, 0.0);
    EXPECT_EQ(r.Transit, 0.0);
    EXPECT_EQ(PtoVernal->GetRA(), 0.0);
    EXPECT_EQ(PtoVernal->GetDecl(), 0.0);
}

TEST_F(RiseSet, PolesFail)
{
    for (double lat : {90.0, -90.0})
        EXPECT_THROW(Sol->CalcRiseTransitSet(1, 1, 2024, lat, 0.0, Sol->h0), MathError) << lat;
}

TEST_F(RiseSet, CivilTwilight)
{
    const TRiseTransitSet r = Sol->CalcRiseTransitSet(21, 6, 2024, 50.0, 0.0, Sol->h0);
    const TCivilTwilight t = CalcCivilTwilight(*Sol, 21, 6, 2024, 50.0, 0.0);
    EXPECT_TRUE(t.Found);
    EXPECT_EQ(Sol->h0, -0.8333);
    // Civil twilight lasts roughly 40-50 minutes at 50 N in June.
    EXPECT_NEAR(r.Rise - t.Morning, 0.75, 0.15);
    EXPECT_NEAR(t.Evening - r.Set, 0.75, 0.15);
    EXPECT_NEAR(AltitudeAt(*Sol, 2024, 6, 21, t.Morning, 50.0, 0.0), -6.0, 0.02);

    // Never below -6 (midsummer at 70 N) or never above it (midwinter at
    // 80 N): not found, no times, h0 unchanged.
    struct Case {
        int month;
        double lat;
    };
    for (const Case &c : {Case{6, 70.0}, Case{12, 80.0}}) {
        const TCivilTwilight none = CalcCivilTwilight(*Sol, 21, c.month, 2024, c.lat, 0.0);
        EXPECT_FALSE(none.Found) << c.lat;
        EXPECT_TRUE(std::isnan(none.Morning));
        EXPECT_TRUE(std::isnan(none.Evening));
        EXPECT_EQ(Sol->h0, -0.8333);
    }
}

// A twilight that fails (at a pole) leaves nothing behind: the body's next
// rising and setting are those of its standard altitude, the same times as
// before the failure. The Sun's standard altitude is -50': a semidiameter of
// 16' and 34' of refraction at the horizon.
TEST_F(RiseSet, RiseAndSetAfterAFailedTwilightUseTheStandardAltitude)
{
    const TRiseTransitSet before = Sol->CalcRiseTransitSet(21, 6, 2024, 50.0, 0.0, Sol->h0);
    ASSERT_EQ(before.Status, RiseSetNormal);
    EXPECT_THROW(CalcCivilTwilight(*Sol, 21, 6, 2024, 90.0, 0.0), MathError);
    const TRiseTransitSet after = Sol->CalcRiseTransitSet(21, 6, 2024, 50.0, 0.0, Sol->h0);
    EXPECT_EQ(after.Status, RiseSetNormal);
    EXPECT_EQ(after.Rise, before.Rise);
    EXPECT_EQ(after.Set, before.Set);
    for (double t : {after.Rise, after.Set})
        EXPECT_NEAR(AltitudeAt(*Sol, 2024, 6, 21, t, 50.0, 0.0), -50.0 / 60, 0.02);
}

// Near the poles the Sun and the Moon may cross the standard altitude once
// and then stay on one side for days: every day still has an answer, each
// time lies within a day of the date or is NaN (no such event that near),
// and the body stands at h0 at each time given.
TEST_F(RiseSet, NearThePolesEveryDayHasAnAnswer)
{
    int missing = 0, crossingDays = 0;
    for (double lat : {89.5, -89.5, 80.0})
        for (TAstro *body : {static_cast<TAstro *>(Sol), static_cast<TAstro *>(Lua)})
            for (int d = 0; d < 365; ++d) {
                const DateParts date = DecodeDate(EncodeDate(2025, 1, 1) + d);
                SCOPED_TRACE(body->Name + " " + std::to_string(lat) + " day " + std::to_string(d));
                const TRiseTransitSet r =
                    body->CalcRiseTransitSet(date.day, date.month, date.year, lat, 30.0, body->h0);
                EXPECT_GE(r.Transit, -24.0);
                EXPECT_LT(r.Transit, 48.0);
                if (r.Status != RiseSetNormal) {
                    EXPECT_TRUE(r.Status == RiseSetAlwaysAbove || r.Status == RiseSetAlwaysBelow);
                    continue;
                }
                ++crossingDays;
                const bool riseInDay = r.Rise >= 0 && r.Rise < 24, setInDay = r.Set >= 0 && r.Set < 24;
                EXPECT_TRUE(riseInDay || setInDay);
                for (double t : {r.Rise, r.Set}) {
                    if (std::isnan(t)) {
                        ++missing;
                        continue;
                    }
                    EXPECT_GE(t, -24.0);
                    EXPECT_LT(t, 48.0);
                    const DateParts at = DecodeDate(EncodeDate(date.year, date.month, date.day) + std::floor(t / 24));
                    const double hours = t - 24 * std::floor(t / 24);
                    EXPECT_NEAR(AltitudeAt(*body, at.year, at.month, at.day, hours, lat, 30.0), body->h0, 0.01);
                }
            }
    EXPECT_GT(crossingDays, 0);
    EXPECT_GT(missing, 0); // the Moon at 89.5 degrees: once a fortnight
}
