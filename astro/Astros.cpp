#include "astro/Astros.h"

#include "astro/DeltaT.h"
#include "astro/Earth.h"
#include "astro/Jupiter.h"
#include "astro/Mars.h"
#include "astro/Saturn.h"
#include "astro/Trigonom.h"
#include "astro/Venus.h"
#include "astro/uLua.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace bsv {

// ---- catalogue --------------------------------------------------------------

// Names and magnitudes; the places are those of StarPlacesJ2000, row for row.
const TEstrelaRec StarCatalogue[StarCount] = {
    {"Acamar", 3.10f},
    {"Achernar", 0.60f},
    {"Acrux", 1.10f},
    {"Adhara", 1.63f},
    {"Albireo", 3.24f},
    {"Aldebaran", 1.06f},
    {"Alioth", 1.70f},
    {"Alkaid", 1.91f},
    {"Al Na'ir", 2.20f},
    {"Alnilam", 1.80f},
    {"Alphard", 2.20f},
    {"Alphecca", 2.31f},
    {"Alpheratz", 2.20f},
    {"Altair", 0.89f},
    {"Ankaa", 2.40f},
    {"Antares", 1.20f},
    {"Arcturus", 0.24f},
    {"Atria", 1.88f},
    {"Avior", 1.70f},
    {"Bellatrix", 1.70f},
    {"Betelgeuse", 0.10f},
    {"Canopus", -0.86f},
    {"Capella", 0.21f},
    {"Castor", 1.99f},
    {"Deneb", 1.33f},
    {"Denebola", 2.23f},
    {"Diphda", 2.20f},
    {"Dubhe", 2.00f},
    {"Elnath", 1.80f},
    {"Eltanin", 2.40f},
    {"Enif", 2.50f},
    {"Fomalhaut", 1.29f},
    {"Gacrux", 1.61f},
    {"Gienah", 2.80f},
    {"Hadar", 0.86f},
    {"Hamal", 2.20f},
    {"Kaus Austr.", 2.00f},
    {"Kochab", 2.20f},
    {"Markab", 2.60f},
    {"Menkar", 2.80f},
    {"Menkent", 2.30f},
    {"Miaplacidus", 1.80f},
    {"Mirfak", 1.90f},
    {"Nunki", 2.10f},
    {"Peacock", 2.12f},
    {"Polaris", 2.00f},
    {"Pollux", 1.21f},
    {"Procyon", 0.48f},
    {"Rosalhague", 2.10f},
    {"Regulus", 1.34f},
    {"Rigel", 0.34f},
    {"Rigil Kent", 0.10f},
    {"Sabik", 2.60f},
    {"Schedar", 2.50f},
    {"Shaula", 1.71f},
    {"Sirius", -1.58f},
    {"Spica", 1.21f},
    {"Suhail", 2.22f},
    {"Vega", 0.14f},
    {"Zuben'ubi", 2.90f},
};

const TPlanetaRec PlanetTable[PlanetCount] = {
    {"Venus", &VenusSeries, -4.9f},
    {"Saturn", &SaturnSeries, 0.5f},
    {"Mars", &MarsSeries, 0.3f},
    {"Jupiter", &JupiterSeries, -2.9f},
};

// ---- shared helpers -----------------------------------------------------------

namespace {

constexpr double Kappa = 20.49552; // constant of aberration, arcseconds

// The Sun's true longitude (low precision, degrees, not reduced).
double SunTrueLongitude(double T)
{
    const double L0 = 280.46645 + 36000.76983 * T + 0.0003032 * T * T;
    const double M = 357.5291 + 35999.0503 * T - 0.0001559 * T * T - 0.00000048 * T * T * T;
    return L0 + (1.9146 - 0.004817 * T - 0.000014 * T * T) * SinD(M)
           + (0.019993 - 0.000101 * T) * SinD(2 * M) + 0.00029 * SinD(3 * M);
}

// Eccentricity of the Earth's orbit and longitude of its perihelion (degrees).
double OrbitEccentricity(double T) { return 0.016708617 - 0.00004237 * T - 0.0000001236 * T * T; }
double PerihelionLongitude(double T) { return 102.93735 + 0.71953 * T + 0.00046 * T * T; }

// Mean obliquity (degrees), the short polynomial.
double MeanObliquityDeg(double T)
{
    return 23.4392911 + (-46.815 * T - 0.00059 * T * T + 0.001813 * T * T * T) / 3600.0;
}

// From geometric ecliptic longitude and latitude (degrees) to apparent
// right ascension and declination: annual aberration, nutation in
// longitude, then the rotation by the true obliquity.
void ApparentPlace(double T, double lambda, double beta, double &ra, double &dec)
{
    const double sun = SunTrueLongitude(T);
    const double e = OrbitEccentricity(T);
    const double pi = PerihelionLongitude(T);
    const double dLambda = (-Kappa * CosD(sun - lambda) + e * Kappa * CosD(pi - lambda)) / CosD(beta);
    const double dBeta = -Kappa * SinD(beta) * (SinD(sun - lambda) - e * SinD(pi - lambda));
    lambda += dLambda / 3600.0;
    beta += dBeta / 3600.0;

    double deltaPsi, deltaEps, eps;
    LowPrecisionNutation(T, deltaPsi, deltaEps, eps);
    lambda += deltaPsi / 3600.0;

    ra = ArcTan2D(SinD(lambda) * CosD(eps) - TanD(beta) * SinD(eps), CosD(lambda));
    dec = ArcSinD(SinD(beta) * CosD(eps) + CosD(beta) * SinD(eps) * SinD(lambda));
}

// The geocentric ecliptic direction (degrees) of the vector (x, y, z).
void EclipticDirection(double x, double y, double z, double &lambda, double &beta)
{
    lambda = ArcTan2D(y, x);
    beta = ArcTan2D(z, std::sqrt(x * x + y * y));
}

// The Earth's heliocentric place: the Sun and all four planets of an
// instant need it for the same T, so the last one is remembered.
void EarthAt(double T, double &L, double &B, double &R)
{
    thread_local double lastT = std::nan("");
    thread_local double lastL = 0.0, lastB = 0.0, lastR = 0.0;
    if (T != lastT) {
        EvalVSOP(EarthSeries, T, lastL, lastB, lastR);
        lastT = T;
    }
    L = lastL;
    B = lastB;
    R = lastR;
}

// x into [0, 360): the closed-interval Normalize360 leaves 360 as 360.
double Reduce360(double x)
{
    Normalize360(x);
    return x >= 360.0 ? x - 360.0 : x;
}

} // namespace

void LowPrecisionNutation(double T, double &deltaPsi, double &deltaEps, double &trueObliquity)
{
    // Every body of an instant asks for the same T (sidereal time, place):
    // remember the last one. The result depends on T alone.
    thread_local double lastT = std::nan("");
    thread_local double psi = 0.0, eps = 0.0, obliquity = 0.0;
    if (T != lastT) {
        const double omega = 125.04452 - 1934.136261 * T;
        const double L = 280.4665 + 36000.7698 * T;
        const double Lp = 218.3165 + 481267.8813 * T;
        psi = -17.20 * SinD(omega) - 1.32 * SinD(2 * L) - 0.23 * SinD(2 * Lp) + 0.21 * SinD(2 * omega);
        eps = 9.20 * CosD(omega) + 0.57 * CosD(2 * L) + 0.10 * CosD(2 * Lp) - 0.09 * CosD(2 * omega);
        obliquity = MeanObliquityDeg(T) + eps / 3600.0;
        lastT = T;
    }
    deltaPsi = psi;
    deltaEps = eps;
    trueObliquity = obliquity;
}

void SiderealTime(double day, double month, double year, double hours, double &mean,
                  double &apparent)
{
    const double T0 = JulianCenturies(year, month, day, 0.0);
    const double theta0 = 24110.54841 + 8640184.812866 * T0 + 0.093104 * T0 * T0
                          - 0.0000062 * T0 * T0 * T0;
    mean = hours * 1.00273790935 + theta0 / 3600.0;

    double deltaPsi, deltaEps, eps;
    LowPrecisionNutation(JulianCenturies(year, month, day, hours), deltaPsi, deltaEps, eps);
    apparent = mean + CosD(eps) * deltaPsi / 3600.0 / 15.0;
    Normalize24(mean);
    Normalize24(apparent);
}

namespace {

// What the star places of an instant share: the precession matrix and the
// parts of the nutation and aberration that depend on T alone.
struct StarEpochTerms {
    Matrix3 precession;
    double deltaPsi, deltaEps, sinE, cosE; // nutation
    double sinSun, cosSun, e, sinPi, cosPi, cosE0, tanE0; // aberration
};

const StarEpochTerms &EpochTerms(double T)
{
    thread_local double lastT = std::nan("");
    thread_local StarEpochTerms t{};
    if (T != lastT) {
        PrecessionFromJ2000(T, t.precession);
        double eps;
        LowPrecisionNutation(T, t.deltaPsi, t.deltaEps, eps);
        t.sinE = SinD(eps);
        t.cosE = CosD(eps);
        const double sun = SunTrueLongitude(T);
        t.sinSun = SinD(sun);
        t.cosSun = CosD(sun);
        t.e = OrbitEccentricity(T);
        const double pi = PerihelionLongitude(T);
        t.sinPi = SinD(pi);
        t.cosPi = CosD(pi);
        const double eps0 = MeanObliquityDeg(T);
        t.cosE0 = CosD(eps0);
        t.tanE0 = TanD(eps0);
        lastT = T;
    }
    return t;
}

} // namespace

void StarNutationAndAberration(double T, double alpha, double delta, double &deltaRA,
                               double &deltaDec)
{
    const double cosD = CosD(delta);
    if (cosD == 0.0)
        throw MathError::divisionByZero();
    const double sinD = SinD(delta);
    const double tanD = sinD / cosD;
    const double sinA = SinD(alpha), cosA = CosD(alpha);
    const StarEpochTerms &t = EpochTerms(T);

    // Nutation.
    double ra = (t.cosE + t.sinE * sinA * tanD) * t.deltaPsi - cosA * tanD * t.deltaEps;
    double dec = t.sinE * cosA * t.deltaPsi + sinA * t.deltaEps;

    // Annual aberration.
    ra += -Kappa * (cosA * t.cosSun * t.cosE0 + sinA * t.sinSun) / cosD
          + t.e * Kappa * (cosA * t.cosPi * t.cosE0 + sinA * t.sinPi) / cosD;
    const double k = t.tanE0 * cosD - sinA * sinD;
    dec += -Kappa * (t.cosSun * t.cosE0 * k + cosA * sinD * t.sinSun)
           + t.e * Kappa * (t.cosPi * t.cosE0 * k + cosA * sinD * t.sinPi);

    deltaRA = ra;
    deltaDec = dec;
}

void StarApparentPlace(const Vector3 &direction, const Vector3 &motion, double T, double &ra,
                       double &dec)
{
    // The mean place of date: moved along the sky by the proper motion
    // (linear over centuries: the change of speed is far below 0.01'),
    // then precessed.
    const double years = T * 100.0;
    const Vector3 moved = {direction[0] + motion[0] * years, direction[1] + motion[1] * years,
                           direction[2] + motion[2] * years};
    Vector3 ofDate;
    Rotate(EpochTerms(T).precession, moved, ofDate);
    double alpha, delta;
    RADecOf(ofDate, alpha, delta);

    double deltaRA, deltaDec;
    StarNutationAndAberration(T, alpha, delta, deltaRA, deltaDec);
    ra = alpha + deltaRA / 3600.0;
    dec = delta + deltaDec / 3600.0;
}

double SunRAFromLongitude(double lambda, double eps)
{
    double ra = ArcTanD(CosD(eps) * TanD(lambda));
    // Compared in [0, 360): a longitude of exactly 360 is in the first
    // quadrant, not a fifth one that would turn the Sun half way round.
    if (Quadrant(Reduce360(ra)) != Quadrant(Reduce360(lambda)))
        ra += 180.0;
    Normalize360(ra);
    return ra;
}

// ---- TAstro -----------------------------------------------------------------

TAstro::TAstro(std::string_view name) : Name(Utf8Left(name, 15)) {}

bool TAstro::IsCachedFor(double jd) const { return Round(jd) == Round(CachedJD); }

float TAstro::GetMagnitude() const { return Magnitude; }

double TAstro::GetSemiDiameter() const { return 0.0; }

double TAstro::GetHorizParallax() const { return 0.0; }

void TAstro::CalcPosition(double, double, double, double) {}

void TAstro::SetDateTime(TDateTime dt)
{
    DateTime = dt;
    // The date and the time of day apart; decoding the whole value would
    // round 23:59:59.9996 into the next day while the hours stay near 24.
    const DateParts date = DecodeDate(DateOf(dt));
    const double hours = TimeOf(dt) * 24.0;
    CalcGHADec(date.day, date.month, date.year, hours, GHA, Dec);
}

void TAstro::CalcGHADec(double day, double month, double year, double hours, double &gha,
                        double &dec)
{
    double mean, apparent;
    SiderealTime(day, month, year, hours, mean, apparent);
    CalcPosition(day, month, year, hours);
    dec = Dec;
    double raHours = RA / 15.0;
    Normalize24(raHours);
    gha = (apparent - raHours) * 15.0;
    Normalize360(gha);
}

// ---- TPtoVernal ---------------------------------------------------------------

TPtoVernal::TPtoVernal() : TAstro("Aries *") { h0 = 0.0; }

TRiseTransitSet TPtoVernal::CalcRiseTransitSet(double, double, double, double, double, double)
{
    return {RiseSetNotApplicable, 0.0, 0.0, 0.0};
}

// ---- TEstrela -----------------------------------------------------------------

TEstrela::TEstrela(std::string_view name, const TStarPlace &j2000, float magnitude)
    : TAstro(name), J2000(j2000)
{
    RA = j2000.RA;
    Dec = j2000.Dec;
    Magnitude = magnitude;
    DirectionOf(j2000.RA, j2000.Dec, Direction);
    // The motion is perpendicular to the direction: along the unit vectors
    // towards east (increasing RA) and north (increasing Dec).
    constexpr double MasToRadian = std::numbers::pi / 180.0 / 3600.0 / 1000.0;
    const double a = DegToRad(j2000.RA), d = DegToRad(j2000.Dec);
    const double east[3] = {-std::sin(a), std::cos(a), 0.0};
    const double north[3] = {-std::sin(d) * std::cos(a), -std::sin(d) * std::sin(a), std::cos(d)};
    for (int i = 0; i < 3; ++i)
        Motion[i] = (j2000.PMRA * east[i] + j2000.PMDec * north[i]) * MasToRadian;
}

double TEstrela::GetSemiDiameter() const { return 0.0; }

void TEstrela::CalcPosition(double day, double month, double year, double hours)
{
    const double jd = JulianDay(year, month, day, hours);
    if (IsCachedFor(jd))
        return;
    CachedJD = jd;
    StarApparentPlace(Direction, Motion, DynamicalCenturies(year, month, day, hours), RA, Dec);
}

// ---- TLua -----------------------------------------------------------------------

TLua::TLua() : TAstro("Moon")
{
    h0 = 0.125;
    Magnitude = -7.0f;
}

double TLua::GetSemiDiameter() const { return SemiDiameter; }

double TLua::GetHorizParallax() const { return HorizParallax * 60.0; }

void TLua::CalcPosition(double day, double month, double year, double hours)
{
    MoonApparent(DynamicalCenturies(year, month, day, hours), RA, Dec, HorizParallax, SemiDiameter);
}

// ---- TSol -----------------------------------------------------------------------

TSol::TSol() : TAstro("Sun")
{
    h0 = -0.8333;
    Magnitude = -26.5f;
}

double TSol::GetSemiDiameter() const { return SemiDiameter * 60.0; }

void TSol::CalcPosition(double day, double month, double year, double hours)
{
    const double n = JulianDay(year, month, day, hours) - 2451545.0;
    double g = 357.528 + 0.9856003 * n;
    Normalize360(g);

    if (Precise) {
        const double T = DynamicalCenturies(year, month, day, hours);
        double Le, Be, Re;
        EarthAt(T, Le, Be, Re);
        const double x = -Re * CosD(Be) * CosD(Le);
        const double y = -Re * CosD(Be) * SinD(Le);
        const double z = -Re * SinD(Be);
        double lambda, beta;
        EclipticDirection(x, y, z, lambda, beta);
        ApparentPlace(T, lambda, beta, RA, Dec);
    } else {
        double L = 280.46 + 0.9856474 * n;
        Normalize360(L);
        const double lambda = L + 1.915 * SinD(g) + 0.02 * SinD(2 * g);
        const double eps = 23.439 - 0.0000004 * n;
        RA = SunRAFromLongitude(lambda, eps);
        Dec = ArcSinD(SinD(eps) * SinD(lambda));
    }

    // The mean Sun is on the meridian of Greenwich at 12h UT: its right
    // ascension on the true equinox is the apparent sidereal time less the
    // hour angle 15 (UT - 12). So the equation of time is exactly the Sun's
    // GHA less that hour angle, and a meridian passage gives the longitude
    // the GHA gives (a mean longitude of the Sun in its place would leave
    // out the equation of the equinoxes, up to 0.3').
    double meanST, apparentST;
    SiderealTime(day, month, year, hours, meanST, apparentST);
    double meanSunRA = (apparentST - hours + 12.0) * 15.0;
    Normalize360(meanSunRA);
    double eot = (meanSunRA - RA) * 4.0 / 60.0;
    if (eot > 12.0)
        eot -= 24.0;
    else if (eot < -12.0)
        eot += 24.0;
    EquationOfTime = eot;
    R = 1.00014 - 0.01671 * CosD(g) - 0.00014 * CosD(2 * g);
    SemiDiameter = 0.2666 / R;
}

// ---- TPlaneta -------------------------------------------------------------------

TPlaneta::TPlaneta(std::string_view name, const TVSOPSeries &series, float magnitude)
    : TAstro(name), Series(&series)
{
    Magnitude = magnitude;
}

double TPlaneta::GetSemiDiameter() const { return 0.0; }

void TPlaneta::CalcPosition(double day, double month, double year, double hours)
{
    const double T = DynamicalCenturies(year, month, day, hours);
    double L0, B0, R0;
    EarthAt(T, L0, B0, R0);
    const double ex = R0 * CosD(B0) * CosD(L0);
    const double ey = R0 * CosD(B0) * SinD(L0);
    const double ez = R0 * SinD(B0);

    // Geocentric vector of the planet as seen at time t (the Earth at T).
    double x, y, z;
    auto vectorAt = [&](double t, bool leadingTerms) {
        double L, B, R;
        if (leadingTerms)
            EvalVSOPLeading(*Series, t, 6, L, B, R);
        else
            EvalVSOP(*Series, t, L, B, R);
        x = R * CosD(B) * CosD(L) - ex;
        y = R * CosD(B) * SinD(L) - ey;
        z = R * SinD(B) - ez;
    };
    // The light time needs the distance only to about 0.01 AU (5 s of
    // light, less than 0.1" of the planet's motion), which the leading
    // terms give; the whole series is summed once, at the time the light
    // left the planet.
    vectorAt(T, true);
    const double distance = std::sqrt(x * x + y * y + z * z);
    const double lightTimeDays = 0.0057755183 * distance;
    vectorAt(T - lightTimeDays / 36525.0, false);

    double lambda, beta;
    EclipticDirection(x, y, z, lambda, beta);
    ApparentPlace(T, lambda, beta, RA, Dec);
}

// ---- rising, transit, setting -------------------------------------------------
//
// The events are searched on the body's own path through the sky rather than
// predicted from its place at 0h: the altitude and the hour angle are sampled
// every hour from 1h before the day to 1h after it, each sign change is
// refined on the exact place, and a pair of crossings hidden between two
// samples (the body grazing the standard altitude at a culmination) is found
// by searching the extremum of the altitude. The status is then that of the
// whole UT day, and a time near midnight belongs to the day it lies in.

namespace {

constexpr double SampleStepHours = 1.0;
// Times are refined to 0.0036 s; regula falsi gets there in a few steps, the
// cap only bounds a pathological case.
constexpr double TimeToleranceHours = 1e-6;
constexpr int MaxRootSteps = 100;
// An extremum is placed to 0.36 s: only the sign of the altitude there
// counts, and the crossings around it are refined afterwards.
constexpr double ExtremumToleranceHours = 1e-4;
// Between hourly samples sin(altitude) departs from the best sample by at
// most cos(lat)·cos(dec)·w²/8 < 0.009 (w = 0.2625 rad/h, the Earth's turn):
// an extremum further than this from the standard altitude cannot hide a
// crossing.
constexpr double GrazingMargin = 0.02;

// The body's path on the day: sin(altitude) - sin(h0) and the local hour
// angle in [-180, 180) at a time in hours from 0h UT of the day (any sign,
// any size: the places are computed for the true instant).
class DayPath {
public:
    struct Point {
        double t, height, hourAngle;
    };

    DayPath(TAstro &body, double day, double month, double year, double latitude,
            double longitude, double h0)
        : body(body), day(day), month(month), year(year), longitude(longitude),
          sinPhi(SinD(latitude)), cosPhi(CosD(latitude)), sinH0(SinD(h0))
    {
    }

    Point At(double t) const
    {
        double gha, dec;
        body.CalcGHADec(day, month, year, t, gha, dec);
        const double lha = LonDifference(gha, longitude);
        return {t, sinPhi * SinD(dec) + cosPhi * CosD(dec) * CosD(lha) - sinH0, lha};
    }
    double Height(double t) const { return At(t).height; }
    double HourAngle(double t) const { return At(t).hourAngle; }

private:
    TAstro &body;
    double day, month, year, longitude, sinPhi, cosPhi, sinH0;
};

// A root of f between a and b, where f(a) = fa and f(b) = fb differ in sign
// (regula falsi, Illinois variant: a few steps for a smooth function).
template <class F>
double RootBetween(const F &f, double a, double fa, double b, double fb)
{
    double c = a;
    int lastSide = 0;
    for (int i = 0; i < MaxRootSteps; ++i) {
        const double previous = c;
        c = (a * fb - b * fa) / (fb - fa);
        const double fc = f(c);
        if (fc == 0.0 || (i > 0 && std::fabs(c - previous) < TimeToleranceHours))
            break;
        if ((fc > 0.0) == (fa > 0.0)) {
            a = c;
            fa = fc;
            if (lastSide == 1)
                fb *= 0.5;
            lastSide = 1;
        } else {
            b = c;
            fb = fc;
            if (lastSide == -1)
                fa *= 0.5;
            lastSide = -1;
        }
    }
    return c;
}

// The extremum of f between a and b (a maximum when top), by golden-section
// search to ExtremumToleranceHours.
template <class F>
DayPath::Point ExtremumBetween(const F &at, double a, double b, bool top)
{
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    const double s = top ? 1.0 : -1.0;
    DayPath::Point c = at(b - g * (b - a)), d = at(a + g * (b - a));
    while (b - a > ExtremumToleranceHours) {
        if (s * c.height > s * d.height) {
            b = d.t;
            d = c;
            c = at(b - g * (b - a));
        } else {
            a = c.t;
            c = d;
            d = at(a + g * (b - a));
        }
    }
    return s * c.height > s * d.height ? c : d;
}

// The crossings of the standard altitude and the upper transits on a
// stretch of the body's path.
struct PathEvents {
    std::vector<double> rises, sets, transits; // hours, ascending
};

// from and to are whole multiples of SampleStepHours.
PathEvents EventsBetween(const DayPath &path, double from, double to)
{
    std::vector<DayPath::Point> p;
    const long steps = std::lround((to - from) / SampleStepHours);
    for (long k = 0; k <= steps; ++k)
        p.push_back(path.At(from + double(k) * SampleStepHours));
    auto height = [&](double t) { return path.Height(t); };
    auto hourAngle = [&](double t) { return path.HourAngle(t); };
    auto at = [&](double t) { return path.At(t); };

    PathEvents e;
    auto crossing = [&](double a, double fa, double b, double fb) {
        (fb > 0.0 ? e.rises : e.sets).push_back(RootBetween(height, a, fa, b, fb));
    };
    for (std::size_t k = 0; k + 1 < p.size(); ++k) {
        const DayPath::Point &x = p[k], &y = p[k + 1];
        if ((x.height > 0.0) != (y.height > 0.0))
            crossing(x.t, x.height, y.t, y.height);
        // The hour angle passes 0 going up; the jump from +180 to -180 is
        // the lower culmination.
        if (x.hourAngle < 0.0 && y.hourAngle >= 0.0 && y.hourAngle - x.hourAngle < 90.0)
            e.transits.push_back(RootBetween(hourAngle, x.t, x.hourAngle, y.t, y.hourAngle));
    }
    for (std::size_t k = 1; k + 1 < p.size(); ++k) {
        const DayPath::Point &x = p[k - 1], &y = p[k], &z = p[k + 1];
        const bool top = y.height >= x.height && y.height >= z.height;
        const bool bottom = y.height <= x.height && y.height <= z.height;
        const bool sameSide = (x.height > 0.0) == (y.height > 0.0) && (y.height > 0.0) == (z.height > 0.0);
        if (!(top || bottom) || !sameSide || std::fabs(y.height) > GrazingMargin)
            continue;
        const DayPath::Point m = ExtremumBetween(at, x.t, z.t, top);
        if ((m.height > 0.0) != (y.height > 0.0)) {
            crossing(x.t, x.height, m.t, m.height);
            crossing(m.t, m.height, z.t, z.height);
        }
    }
    for (auto *v : {&e.rises, &e.sets, &e.transits})
        std::sort(v->begin(), v->end());
    return e;
}

bool WithinDay(double t) { return t >= 0.0 && t < 24.0; }

// How far a time outside the day lies from it, in hours.
double HoursOutsideDay(double t)
{
    return t < 0.0 ? -t : t - 24.0;
}

// The first time of the ascending list within the day; else the one
// nearest to the day (NaN when the list is empty).
double EventOfDay(const std::vector<double> &times)
{
    double best = std::nan("");
    for (double t : times) {
        if (WithinDay(t))
            return t;
        if (std::isnan(best) || HoursOutsideDay(t) < HoursOutsideDay(best))
            best = t;
    }
    return best;
}

bool HasEventWithinDay(const std::vector<double> &times)
{
    return std::any_of(times.begin(), times.end(), WithinDay);
}

void Append(std::vector<double> &to, const std::vector<double> &from)
{
    to.insert(to.end(), from.begin(), from.end());
    std::sort(to.begin(), to.end());
}

} // namespace

bool AtPole(double latitude)
{
    return CosD(latitude) == 0.0;
}

TRiseTransitSet TAstro::CalcRiseTransitSet(double day, double month, double year, double latitude,
                                           double longitude, double altitude)
{
    if (AtPole(latitude))
        throw MathError::divisionByZero();
    const DayPath path(*this, day, month, year, latitude, longitude, altitude);
    PathEvents e = EventsBetween(path, -SampleStepHours, 24.0 + SampleStepHours);
    const bool crosses = HasEventWithinDay(e.rises) || HasEventWithinDay(e.sets);
    // An event missing from the day lies in a neighbouring one (the Moon
    // comes about 50 minutes later each day, so once a month one of its
    // events slips past midnight): look a day each way.
    const bool lookFurther = crosses ? !HasEventWithinDay(e.rises) || !HasEventWithinDay(e.sets)
                                     : e.transits.empty();
    if (lookFurther) {
        for (const PathEvents &more : {EventsBetween(path, -24.0, -SampleStepHours),
                                       EventsBetween(path, 24.0 + SampleStepHours, 48.0)}) {
            Append(e.rises, more.rises);
            Append(e.sets, more.sets);
            Append(e.transits, more.transits);
        }
    }

    TRiseTransitSet r;
    r.Transit = EventOfDay(e.transits);
    if (crosses) {
        r.Status = RiseSetNormal;
        r.Rise = EventOfDay(e.rises);
        r.Set = EventOfDay(e.sets);
    } else {
        r.Status = path.Height(12.0) > 0.0 ? RiseSetAlwaysAbove : RiseSetAlwaysBelow;
    }
    return r;
}

TCivilTwilight CalcCivilTwilight(TAstro &body, double day, double month, double year, double latitude,
                                 double longitude)
{
    const TRiseTransitSet r =
        body.CalcRiseTransitSet(day, month, year, latitude, longitude, CivilTwilightAltitude);
    if (r.Status != RiseSetNormal)
        return {};
    return {true, r.Rise, r.Set};
}

// ---- the shared set ---------------------------------------------------------------

TSol *Sol = nullptr;
TLua *Lua = nullptr;
TPtoVernal *PtoVernal = nullptr;
std::array<TEstrela *, StarCount> Estrelas{};
std::array<TPlaneta *, PlanetCount> Planetas{};
TAstro *AstroAtual = nullptr;
bool AstrosCreated = false;

void CreateAstros()
{
    if (AstrosCreated)
        return;
    // Build everything first, so a failed allocation leaves no half set.
    auto sol = std::make_unique<TSol>();
    auto lua = std::make_unique<TLua>();
    auto aries = std::make_unique<TPtoVernal>();
    std::array<std::unique_ptr<TEstrela>, StarCount> stars;
    for (int i = 0; i < StarCount; ++i) {
        const TEstrelaRec &r = StarCatalogue[i];
        stars[i] = std::make_unique<TEstrela>(r.Name, StarPlacesJ2000[i], r.Magnitude);
    }
    std::array<std::unique_ptr<TPlaneta>, PlanetCount> planets;
    for (int i = 0; i < PlanetCount; ++i) {
        const TPlanetaRec &r = PlanetTable[i];
        planets[i] = std::make_unique<TPlaneta>(r.Name, *r.Series, r.Magnitude);
    }
    Sol = sol.release();
    Lua = lua.release();
    PtoVernal = aries.release();
    for (int i = 0; i < StarCount; ++i)
        Estrelas[i] = stars[i].release();
    for (int i = 0; i < PlanetCount; ++i)
        Planetas[i] = planets[i].release();
    AstroAtual = Sol;
    AstrosCreated = true;
}

void FreeAstros()
{
    // The windows share the set with the star finder and close in any
    // order, so a window's release must not free it; the application
    // calls ReleaseAstros at exit.
}

void ReleaseAstros()
{
    if (!AstrosCreated)
        return;
    delete Sol;
    delete Lua;
    delete PtoVernal;
    for (TEstrela *&s : Estrelas) {
        delete s;
        s = nullptr;
    }
    for (TPlaneta *&p : Planetas) {
        delete p;
        p = nullptr;
    }
    Sol = nullptr;
    Lua = nullptr;
    PtoVernal = nullptr;
    AstroAtual = nullptr;
    AstrosCreated = false;
}

} // namespace bsv
