// Sextant altitude correction and sight reduction.
#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Sextante.h"
#include "astro/Trigonom.h"

#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace bsv;

namespace {

struct Reduction {
    double hc = -1, lha = -1, intercept = -1, zn = -1;
    bool above = false;
};

Reduction reduce(double dec, double gha, double lat, double lon, double ho, bool variant = false)
{
    Reduction r;
    if (variant)
        SightReductionNoRaise(dec, gha, lat, lon, ho, r.hc, r.lha, r.intercept, r.above, r.zn);
    else
        SightReduction(dec, gha, lat, lon, ho, r.hc, r.lha, r.intercept, r.above, r.zn);
    return r;
}

std::string errorOf(double dec, double gha, double lat, double lon, bool variant = false)
{
    try {
        reduce(dec, gha, lat, lon, 0, variant);
    } catch (const Error &e) {
        return e.what();
    }
    return "no error";
}

// Azimuth from the quadrant arctangent, written independently.
double atan2Azimuth(double dec, double lha, double lat)
{
    const double r = M_PI / 180;
    const double y = -std::sin(lha * r) * std::cos(dec * r);
    const double x = std::cos(lat * r) * std::sin(dec * r) - std::sin(lat * r) * std::cos(dec * r) * std::cos(lha * r);
    return std::fmod(std::atan2(y, x) / r + 360, 360);
}

double angleDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// A body with fixed semidiameter and parallax, so the correction's
// arithmetic is checked without an ephemeris.
class FixedBody : public TAstro {
public:
    FixedBody(double sd, double hp) : TAstro("Fixed"), m_sd(sd), m_hp(hp) {}
    double GetSemiDiameter() const override { return m_sd; }
    double GetHorizParallax() const override { return m_hp; }

private:
    double m_sd, m_hp;
};

class CurrentBody {
public:
    explicit CurrentBody(TAstro *b) : m_old(AstroAtual) { AstroAtual = b; }
    ~CurrentBody() { AstroAtual = m_old; }

private:
    TAstro *m_old;
};

} // namespace

TEST(SightReduction, MeridianAndWorkedCases)
{
    // On the meridian south of the observer: Zn 180, Hc = 90 - (lat - dec).
    Reduction r = reduce(10, 30, 40, 30, 0);
    EXPECT_NEAR(r.zn, 180, 1e-12);
    EXPECT_NEAR(r.hc, 60, 1e-9);
    EXPECT_EQ(r.lha, 0);
    EXPECT_TRUE(r.above);
    // Body north of the observer on the meridian: Zn 0 (the quotient is a
    // signed zero there and alone would say 180).
    EXPECT_NEAR(reduce(40, 30, 10, 30, 0).zn, 0, 1e-12);
    EXPECT_NEAR(reduce(40, 30, 10, -330, 0).zn, 0, 1e-12); // LHA 360
    EXPECT_NEAR(reduce(10, 30, 40, -330, 0).zn, 180, 1e-12);
    // Lower transit of a circumpolar body is due north; of a southern one due south.
    EXPECT_NEAR(reduce(70, 180, 50, 0, 0).zn, 0, 1e-12);
    EXPECT_NEAR(reduce(-70, 180, -50, 0, 0).zn, 180, 1e-12);
    // Intercept: Ho = Hc gives 0, one arcminute more gives +1 (towards).
    r = reduce(10, 30, 40, 30, 60);
    EXPECT_NEAR(r.intercept, 0, 1e-7);
    r = reduce(10, 30, 40, 30, 60 + 1.0 / 60);
    EXPECT_NEAR(r.intercept, 1, 1e-7);
    // West of the meridian the azimuth is west, east of it east; LHA reduced.
    r = reduce(10, 100, 0, 10, 0);
    EXPECT_EQ(r.lha, 90);
    EXPECT_NEAR(r.zn, 280, 1e-9);
    EXPECT_NEAR(reduce(10, 280, 0, 10, 0).zn, 80, 1e-9);
    EXPECT_NEAR(reduce(20, -45, 30, 0, 0).lha, 315, 1e-12);
    // A body below the horizon.
    r = reduce(-30, 180, 40, 0, 0);
    EXPECT_FALSE(r.above);
    EXPECT_NEAR(r.hc, -80, 1e-9);
    // A body at the zenith: the altitude does not fail past +-1 (the
    // azimuth has no value there and may raise).
    try {
        SightReduction(35.5, 20, 35.5, 20, 0, r.hc, r.lha, r.intercept, r.above, r.zn);
    } catch (const Error &) {
    }
    EXPECT_NEAR(r.hc, 90, 1e-6);
}

TEST(SightReduction, UndeterminedAzimuthRaises)
{
    EXPECT_EQ(errorOf(0, 90, 0, 0), "Error calculating do Z: x=0");
    EXPECT_EQ(errorOf(90, 10, 40, 0), "Error calculating do Z: Sin(PA)=0");
    EXPECT_EQ(errorOf(-90, 10, 40, 0), "Error calculating do Z: Sin(PA)=0");
    // Hc, intercept and flag are set before the raise; LHA stays unreduced.
    Reduction r;
    EXPECT_THROW(SightReduction(0, 450, 0, 0, 1, r.hc, r.lha, r.intercept, r.above, r.zn), Error);
    EXPECT_NEAR(r.hc, 0, 1e-12);
    EXPECT_NEAR(r.intercept, 60, 1e-9);
    EXPECT_TRUE(r.above);
    EXPECT_EQ(r.lha, 450);
    EXPECT_EQ(r.zn, 0);
}

TEST(SightReduction, VariantGivesAnAzimuthOnTheEquator)
{
    struct Case {
        double gha, zn;
    } cases[] = {{90, 270}, {30, 270}, {270, 90}, {200, 90}, {-90, 90}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gha);
        // Declination 0 from latitude 0: x = 0 everywhere.
        EXPECT_EQ(errorOf(0, c.gha, 0, 0), "Error calculating do Z: x=0");
        EXPECT_EQ(reduce(0, c.gha, 0, 0, 0, true).zn, c.zn);
    }
    // Elsewhere it is the ordinary reduction; at the poles of the sky it still raises.
    Reduction a = reduce(23, 75, 48, 10, 0), b = reduce(23, 75, 48, 10, 0, true);
    EXPECT_EQ(a.zn, b.zn);
    EXPECT_EQ(a.hc, b.hc);
    EXPECT_EQ(errorOf(90, 10, 40, 0, true), "Error calculating do Z: Sin(PA)=0");
    EXPECT_EQ(errorOf(0, 0, 0, 0, true), "Error calculating do Z: x=0"); // zenith
}

TEST(SightReduction, AzimuthAgreesWithAtan2)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> lat(-85, 85), dec(-80, 80), gha(0, 360), lon(-180, 180);
    for (int i = 0; i < 5000; ++i) {
        const double d = dec(rng), g = gha(rng), la = lat(rng), lo = lon(rng);
        const bool variant = i % 2;
        Reduction r = reduce(d, g, la, lo, 0, variant);
        const double expected = atan2Azimuth(d, g - lo, la);
        EXPECT_LT(angleDiff(r.zn, expected), 1e-7) << d << " " << g << " " << la << " " << lo;
        EXPECT_GE(r.lha, 0);
        EXPECT_LE(r.lha, 360);
        const double sinHc = std::sin(la * M_PI / 180) * std::sin(d * M_PI / 180)
                             + std::cos(la * M_PI / 180) * std::cos(d * M_PI / 180) * std::cos((g - lo) * M_PI / 180);
        EXPECT_NEAR(r.hc, std::asin(sinHc) * 180 / M_PI, 1e-7);
    }
    // Equator cases of the variant against the same formula.
    for (double g : {1.0, 45.0, 179.0, 181.0, 300.0})
        EXPECT_LT(angleDiff(reduce(0, g, 0, 0, 0, true).zn, atan2Azimuth(0, g, 0)), 1e-9);
}

TEST(AltitudeCorrection, SumsTheParts)
{
    const FixedBody body(16.0, 57.0);
    // Index error +2' typed by the user (added), dip -3'.
    TAltitudeCorrection c = TotalAltitudeCorrection(body, 10, 2.0 / 60, -3.0 / 60, true, false);
    EXPECT_EQ(c.Altitude, 10);
    EXPECT_EQ(c.SemiDiameter, 16.0);
    EXPECT_NEAR(c.Index, 2.0 / 60, 1e-15);
    EXPECT_NEAR(c.Dip, -3.0 / 60, 1e-15);
    EXPECT_NEAR(c.Refraction, -5.34, 0.01); // Bennett at 10 degrees
    EXPECT_NEAR(c.Parallax, 57 * std::cos(10 * M_PI / 180), 1e-12);
    EXPECT_NEAR(c.Total, c.Index + c.Dip + (c.Refraction + c.SemiDiameter + c.Parallax) / 60, 1e-15);
    // By hand: R0 = cot(10 + 7.31 / 14.4) = cot 10.507639 = 5.391505';
    // refraction -(5.391505 - 0.06 sin(14.7 x 5.391505 + 13)) = -5.331552';
    // parallax 57 cos 10 = 56.134042'; total 2 - 3 + (-5.331552 + 16 +
    // 56.134042) = 65.802490', so Ho = 10 + 65.802490' = 11.0967082.
    EXPECT_NEAR(c.Refraction, -5.331552, 1e-6);
    EXPECT_NEAR(c.Total * 60, 65.802490, 1e-6);
    EXPECT_NEAR(c.Ho, 11.0967082, 1e-7);
    // Upper limb subtracts the semidiameter.
    EXPECT_EQ(TotalAltitudeCorrection(body, 10, 2.0 / 60, -3.0 / 60, false, false).SemiDiameter, -16.0);
    // Artificial horizon: the angle read is twice the altitude; no
    // semidiameter, no dip, half the index correction. By hand for 20
    // degrees read: altitude 10, total 1 + (-5.331552 + 56.134042) =
    // 51.802490', Ho 10.8633748.
    const TAltitudeCorrection ah = TotalAltitudeCorrection(body, 20, 2.0 / 60, -3.0 / 60, true, true);
    EXPECT_EQ(ah.Altitude, 10);
    EXPECT_EQ(ah.SemiDiameter, 0);
    EXPECT_EQ(ah.Dip, 0);
    EXPECT_NEAR(ah.Index, 1.0 / 60, 1e-15);
    EXPECT_NEAR(ah.Total, 1.0 / 60 + (ah.Refraction + ah.Parallax) / 60, 1e-15);
    EXPECT_NEAR(ah.Total * 60, 51.802490, 1e-6);
    EXPECT_NEAR(ah.Ho, 10.8633748, 1e-7);
    // Refraction vanishes at the zenith and grows towards the horizon.
    EXPECT_NEAR(TotalAltitudeCorrection(body, 90, 0, 0, true, false).Refraction, 0, 0.02);
    EXPECT_NEAR(TotalAltitudeCorrection(body, 0, 0, 0, true, false).Refraction, -34.5, 0.5);
    // Outside the formula's domain.
    EXPECT_THROW(TotalAltitudeCorrection(body, -4.4, 0, 0, true, false), MathError);
    EXPECT_THROW(TotalAltitudeCorrection(body, -8.8, 0, 0, true, true), MathError);
}

// The correction takes everything from its arguments: the window's
// observation values and the current body play no part, none of them is
// changed, and a second call with an artificial horizon halves the altitude
// it is given once again, not the first call's half.
TEST(AltitudeCorrection, TakesItsInputsAndChangesNoGlobal)
{
    CreateAstros();
    const FixedBody body(16.0, 57.0);
    CurrentBody current(Sol);
    InstrumentAltitude = 33;
    IECorrection = 0.5;
    DipCorrection = -0.25;
    const TAltitudeCorrection a = TotalAltitudeCorrection(body, 20, 2.0 / 60, -3.0 / 60, true, true);
    const TAltitudeCorrection b = TotalAltitudeCorrection(body, 20, 2.0 / 60, -3.0 / 60, true, true);
    for (const TAltitudeCorrection *c : {&a, &b}) {
        EXPECT_EQ(c->Altitude, 10);
        EXPECT_NEAR(c->Ho, 10.8633748, 1e-7);
    }
    EXPECT_EQ(a.Total, b.Total);
    EXPECT_EQ(a.Ho, b.Ho);
    EXPECT_EQ(InstrumentAltitude, 33);
    EXPECT_EQ(IECorrection, 0.5);
    EXPECT_EQ(DipCorrection, -0.25);
    EXPECT_EQ(AstroAtual, Sol);
    InstrumentAltitude = IECorrection = DipCorrection = 0;
}

TEST(AltitudeCorrection, MoonLowerLimb)
{
    CreateAstros();
    Lua->CalcPosition(15, 3, 2001, 12);
    const TAltitudeCorrection c = TotalAltitudeCorrection(*Lua, 10, 0, 0, true, false);
    EXPECT_GT(c.SemiDiameter, 14.5);
    EXPECT_LT(c.SemiDiameter, 17);
    EXPECT_NEAR(c.Parallax / std::cos(10 * M_PI / 180), Lua->GetHorizParallax(), 1e-12);
    EXPECT_GT(c.Parallax / std::cos(10 * M_PI / 180), 53);
    EXPECT_LT(c.Parallax / std::cos(10 * M_PI / 180), 62);
}
