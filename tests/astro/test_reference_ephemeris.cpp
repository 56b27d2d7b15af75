// The bodies' places and the sight reduction held against reference tables
// computed with other libraries (tools/ephemeris-reference): every body at
// 200 instants from 1990 to 2050 and at the instants of the window tests,
// and Hc and Zn of every body for a set of observers; and the places at
// dates far from the present, over the years the help vouches for.
#include "ReferenceEphemeris.h"
#include "astro/PACalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

using namespace bsv;
using namespace bsv::test;

namespace {

struct BodyClass {
    const char *name;
    double tolerance; // arcminutes, for GHA and Dec alike
};

const BodyClass Aries{"Aries", 0.01}, Sun{"Sun", 0.1}, Moon{"Moon", 0.3}, Planet{"planets", 0.4},
    Star{"stars", 0.2};

const BodyClass &ClassOf(const TAstro *body)
{
    if (body == PtoVernal)
        return Aries;
    if (body == Sol)
        return Sun;
    if (body == Lua)
        return Moon;
    if (dynamic_cast<const TPlaneta *>(body))
        return Planet;
    return Star;
}

// The largest error met, and where.
struct Worst {
    double value = 0;
    std::string where;
    void Update(double error, const std::string &at)
    {
        if (std::fabs(error) > value) {
            value = std::fabs(error);
            where = at;
        }
    }
};

// The program's place of a row's body at its instant less the row's, in
// arcminutes.
struct PlaceError {
    const BodyClass *cls;
    double gha, dec;
};

PlaceError ErrorOf(const RefPlace &r)
{
    TAstro *body = BodyNamed(r.body);
    body->SetDateTime(r.when);
    const BodyClass &c = ClassOf(body);
    double dGha = AngleDiff(body->GHA, r.gha) * 60.0;
    // Near the pole a GHA error is a small one on the sky: Polaris'
    // hour angle is held as an arc of its parallel of declination.
    if (&c == &Star && std::fabs(r.dec) > 80.0)
        dGha *= std::cos(r.dec * M_PI / 180.0);
    return {&c, dGha, (body->Dec - r.dec) * 60.0};
}

} // namespace

TEST(ReferenceEphemeris, PlacesOfEveryBodyWithinItsTolerance)
{
    CreateAstros();
    const std::vector<RefPlace> places = LoadReferencePlaces();
    ASSERT_GE(places.size(), 200u * 67);
    std::map<const BodyClass *, Worst> gha, dec;
    for (const RefPlace &r : places) {
        const PlaceError e = ErrorOf(r);
        gha[e.cls].Update(e.gha, r.body + " " + r.ut);
        dec[e.cls].Update(e.dec, r.body + " " + r.ut);
    }
    for (const BodyClass *c : {&Aries, &Sun, &Moon, &Planet, &Star}) {
        std::printf("worst %-7s GHA %.3f' (%s)  Dec %.3f' (%s)\n", c->name, gha[c].value,
                    gha[c].where.c_str(), dec[c].value, dec[c].where.c_str());
        EXPECT_LE(gha[c].value, c->tolerance) << c->name << " GHA at " << gha[c].where;
        EXPECT_LE(dec[c].value, c->tolerance) << c->name << " Dec at " << dec[c].where;
    }
}

TEST(ReferenceEphemeris, SemidiameterAndParallaxOfSunAndMoon)
{
    CreateAstros();
    Worst sunSd, moonSd, moonHp;
    for (const RefPlace &r : LoadReferencePlaces()) {
        if (r.body == "Sun") {
            Sol->SetDateTime(r.when);
            sunSd.Update(Sol->GetSemiDiameter() - r.sd, r.ut);
        } else if (r.body == "Moon") {
            Lua->SetDateTime(r.when);
            moonSd.Update(Lua->GetSemiDiameter() - r.sd, r.ut);
            moonHp.Update(Lua->GetHorizParallax() - r.hp, r.ut);
        }
    }
    EXPECT_LE(sunSd.value, 0.05) << sunSd.where;
    EXPECT_LE(moonSd.value, 0.05) << moonSd.where;
    EXPECT_LE(moonHp.value, 0.05) << moonHp.where;
}

TEST(ReferenceEphemeris, ComputedAltitudeAndAzimuthForEveryObserver)
{
    CreateAstros();
    const std::vector<RefSight> sights = LoadReferenceSights();
    ASSERT_GE(sights.size(), 40u * 67);
    Worst hc, zn;
    for (const RefSight &s : sights) {
        TAstro *body = BodyNamed(s.body);
        body->SetDateTime(s.when);
        double h, lha, intercept, z;
        bool above;
        SightReductionNoRaise(body->Dec, body->GHA, s.lat, s.lon, 0.0, h, lha, intercept, above, z);
        const std::string at = s.body + " " + s.ut + " from " + FloatToStr(s.lat) + " " + FloatToStr(s.lon);
        hc.Update((h - s.hc) * 60.0, at);
        // Near the zenith the azimuth turns fast: a tenth of a minute of
        // arc in place moves it by more than 0.1 degree above 85 degrees.
        if (s.hc < 85.0)
            zn.Update(AngleDiff(z, s.zn), at);
        if (std::fabs(s.hc) > 0.2 / 60.0) {
            EXPECT_EQ(above, s.hc > 0.0) << at;
        }
    }
    std::printf("worst Hc %.3f' (%s)  Zn %.3f deg (%s)\n", hc.value, hc.where.c_str(), zn.value,
                zn.where.c_str());
    EXPECT_LE(hc.value, 0.2) << hc.where;
    EXPECT_LE(zn.value, 0.1) << zn.where;
}

// The years over which the help says the places keep the almanac's
// precision, 1700 to 2300: within 0.1' for Aries, the Sun, the planets and
// the stars, 0.3' for the Moon, as from 1990 to 2050 above. The table's
// sample of years from 1 to 4000 (and its Moon every fifty years from 1500 to
// 2500) is printed year by year: outside those years the Moon's truncated
// series gives way first (about 0.45' by 1600 and 2400, 2' by 1000, 1.5' by
// 3000).
TEST(ReferenceEphemeris, PlacesHoldFrom1700To2300)
{
    CreateAstros();
    const std::vector<RefPlace> places = LoadReferencePlaces("reference_dates.txt");
    ASSERT_GE(places.size(), 21u * 4 * 67);
    std::map<int, std::map<const BodyClass *, Worst>> byYear;
    for (const RefPlace &r : places) {
        const PlaceError e = ErrorOf(r);
        Worst &w = byYear[StrToInt(r.ut.substr(0, 4))][e.cls];
        w.Update(e.gha, r.body + " " + r.ut + " GHA");
        w.Update(e.dec, r.body + " " + r.ut + " Dec");
    }
    for (auto &[year, worst] : byYear) {
        std::printf("%4d:", year);
        for (const BodyClass *c : {&Aries, &Sun, &Moon, &Planet, &Star})
            if (worst.count(c))
                std::printf("  %s %.3f'", c->name, worst[c].value);
        std::printf("\n");
        if (year < 1700 || year > 2300)
            continue;
        for (const BodyClass *c : {&Aries, &Sun, &Moon, &Planet, &Star})
            EXPECT_LE(worst[c].value, c == &Moon ? 0.3 : 0.1) << worst[c].where;
    }
    EXPECT_TRUE(byYear.count(1700) && byYear.count(2300)); // the table reaches both ends
}
