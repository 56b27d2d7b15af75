#pragma once
// The celestial bodies of the almanac: Sun, Moon, the first point of Aries,
// sixty navigational stars and four planets. Each object gives right
// ascension, declination and Greenwich hour angle for a GMT instant, plus
// magnitude, semidiameter and horizontal parallax, and the times of rising,
// meridian transit and setting for a date and a place.
//
// Units: degrees for angles (declination +N, longitude +W), hours UT for
// times, arcminutes for semidiameter and parallax unless a name says
// otherwise. Dates are whole numbers passed as doubles. The places are
// computed at dynamical time TT = UT + Delta-T (astro/DeltaT.h); sidereal
// time and hour angles follow UT.
//
// One shared set of objects serves every window and lives for the whole
// run: CreateAstros makes it (any number of calls make one set), the windows'
// FreeAstros calls leave it alone, and the application releases it at exit
// with ReleaseAstros. Each object keeps only the values of its last
// computation: compute and read at once. Not thread-safe: call from the
// user-interface thread.
#include "astro/PlanetDe.h"
#include "astro/Precession.h"
#include "astro/StarPlaces.h"
#include "base/DateTime.h"

#include <array>
#include <limits>
#include <string>
#include <string_view>

namespace bsv {

// Rising/setting status codes of CalcRiseTransitSet.
enum : int {
    RiseSetNormal = 0,      // rises and sets: rise, set and transit given
    RiseSetAlwaysBelow = 1, // below the standard altitude all day: transit only
    RiseSetAlwaysAbove = 2, // above the standard altitude all day: transit only
    RiseSetNotApplicable = 4 // the first point of Aries: all times 0
};

// What CalcRiseTransitSet finds for one UT day at one place. Each time is in
// hours UT from 0h of the day: the first such event within the day; when
// the day has none (an event slipped past midnight), the one nearest to the
// day, below 0 (the day before) or from 24 up (the next day). NaN when there
// is none within a day of the date (near the poles) or the status gives
// none.
struct TRiseTransitSet {
    int Status = RiseSetNotApplicable;
    double Rise = std::numeric_limits<double>::quiet_NaN();    // the altitude crossed going up
    double Set = std::numeric_limits<double>::quiet_NaN();     // the altitude crossed going down
    double Transit = std::numeric_limits<double>::quiet_NaN(); // the local hour angle passes 0
};

// Civil twilight: the Sun's centre 6 degrees below the horizon, degrees.
constexpr double CivilTwilightAltitude = -6.0;

// True at a pole (latitude +-90 degrees), where the local hour angle, and
// with it rising, transit and setting, is undefined.
bool AtPole(double latitude);

class TAstro {
public:
    // Name cut to 15 characters, magnitude 0, h0 -0.5667, all else 0.
    explicit TAstro(std::string_view name);
    virtual ~TAstro() = default;
    TAstro(const TAstro &) = delete;
    TAstro &operator=(const TAstro &) = delete;

    // True when JD and the cached JD round (half to even) to the same day.
    virtual bool IsCachedFor(double jd) const;
    virtual float GetMagnitude() const;
    // Rising, transit and setting of the body on a UT day at a place: the
    // moments the centre's geocentric altitude crosses the given altitude
    // and the local hour angle passes 0 (see TRiseTransitSet). The status is
    // that of the whole day.
    //   day, month, year  the UT date, whole numbers
    //   latitude          degrees, +N; throws MathError at a pole (AtPole)
    //   longitude         degrees, +W
    //   altitude          degrees: the body's standard altitude h0, or
    //                     CivilTwilightAltitude
    // Calls CalcGHADec (so CalcPosition and SiderealTime) at the instants it
    // samples, from a day before the date to a day after it: the body's
    // place is left at one of them, so compute it again before reading it.
    virtual TRiseTransitSet CalcRiseTransitSet(double day, double month, double year, double latitude,
                                               double longitude, double altitude);
    virtual double GetSemiDiameter() const;  // arcminutes
    virtual double GetHorizParallax() const; // arcminutes
    // Computes RA and Dec (and the class's extra values) for the instant.
    virtual void CalcPosition(double day, double month, double year, double hours);

    // Stores dt (a GMT TDateTime) and computes GHA and Dec into the object.
    void SetDateTime(TDateTime dt);
    // GHA (0..360) and Dec of the instant; also updates RA and Dec.
    void CalcGHADec(double day, double month, double year, double hours, double &gha,
                    double &dec);
    double GetRA() const { return RA; }
    double GetDecl() const { return Dec; }

    double h0 = -0.5667;     // standard altitude for rising and setting, degrees
    double CachedJD = 0.0;   // Julian day of the last cached computation (stars)
    TDateTime DateTime = 0.0; // the instant last given to SetDateTime
    double GHA = 0.0;        // degrees 0..360
    double RA = 0.0;         // degrees
    double Dec = 0.0;        // degrees, +N
    float Magnitude = 0.0f;
    std::string Name;        // at most 15 characters
};

// The first point of Aries: RA = Dec = 0, so its GHA is the apparent
// sidereal time in degrees. It has no rising or setting (status 4).
class TPtoVernal : public TAstro {
public:
    TPtoVernal();
    // Status 4 and all times 0, at any place; computes nothing.
    TRiseTransitSet CalcRiseTransitSet(double day, double month, double year, double latitude,
                                       double longitude, double altitude) override;
};

// A star of the catalogue. Its apparent place: the J2000.0 place moved by
// the proper motion, precessed rigorously to the equator and equinox of the
// instant, then nutation and annual aberration. Recomputed only when the
// rounded Julian day changes (the place moves less than 0.01' in a day).
class TEstrela : public TAstro {
public:
    TEstrela(std::string_view name, const TStarPlace &j2000, float magnitude);
    double GetSemiDiameter() const override;
    void CalcPosition(double day, double month, double year, double hours) override;

    TStarPlace J2000;  // catalogue place and proper motion
    Vector3 Direction; // unit vector of the J2000.0 place
    Vector3 Motion;    // its change per Julian year by the proper motion
};

class TLua : public TAstro {
public:
    TLua();
    double GetSemiDiameter() const override;  // the SemiDiameter field
    double GetHorizParallax() const override; // HorizParallax * 60
    void CalcPosition(double day, double month, double year, double hours) override;

    double SemiDiameter = 0.0;  // arcminutes
    double HorizParallax = 0.0; // degrees
};

class TSol : public TAstro {
public:
    TSol();
    double GetSemiDiameter() const override; // SemiDiameter * 60
    void CalcPosition(double day, double month, double year, double hours) override;
    // Hours, -12..12, from the last CalcPosition.
    double GetEquationOfTime() const { return EquationOfTime; }

    bool Precise = true;         // series path; false: the low-precision formulas
    double EquationOfTime = 0.0; // hours
    double SemiDiameter = 0.0;   // degrees
    double R = 0.0;              // distance, AU
};

class TPlaneta : public TAstro {
public:
    TPlaneta(std::string_view name, const TVSOPSeries &series, float magnitude);
    double GetSemiDiameter() const override;
    void CalcPosition(double day, double month, double year, double hours) override;

    const TVSOPSeries *Series;
};

// Catalogue rows; the places are StarPlacesJ2000, row for row.
struct TEstrelaRec {
    const char *Name;
    float Magnitude;
};
struct TPlanetaRec {
    const char *Name;
    const TVSOPSeries *Series;
    float Magnitude;
};
constexpr int StarCount = StarPlaceCount;
constexpr int PlanetCount = 4;
extern const TEstrelaRec StarCatalogue[StarCount];
extern const TPlanetaRec PlanetTable[PlanetCount]; // Venus, Saturn, Mars, Jupiter

// The shared set (null before CreateAstros and after ReleaseAstros).
extern TSol *Sol;
extern TLua *Lua;
extern TPtoVernal *PtoVernal;
extern std::array<TEstrela *, StarCount> Estrelas; // catalogue order
extern std::array<TPlaneta *, PlanetCount> Planetas; // Venus, Saturn, Mars, Jupiter
// The body chosen in the celestial window; CreateAstros sets it to Sol.
extern TAstro *AstroAtual;
extern bool AstrosCreated;

// Creates the set unless it exists.
void CreateAstros();
// A window's release: the set lives for the whole run, so this does nothing.
void FreeAstros();
// Frees the set (at application exit); nothing when it does not exist.
void ReleaseAstros();

// Mean and apparent Greenwich sidereal time, hours 0..24.
void SiderealTime(double day, double month, double year, double hours, double &mean,
                  double &apparent);

// Low-precision nutation for T (Julian centuries): Delta-psi and
// Delta-epsilon in arcseconds, and the true obliquity in degrees.
void LowPrecisionNutation(double T, double &deltaPsi, double &deltaEps, double &trueObliquity);

// Nutation and annual aberration of a star at its mean place of date alpha,
// delta (degrees) for T (dynamical): the sums in RA and in Dec, arcseconds.
// Throws MathError for delta = +-90 (cos delta = 0).
void StarNutationAndAberration(double T, double alpha, double delta, double &deltaRA,
                               double &deltaDec);

// The apparent place (degrees) for T (dynamical) of a star whose J2000.0
// direction and yearly motion are given (TEstrela's Direction and Motion).
void StarApparentPlace(const Vector3 &direction, const Vector3 &motion, double T, double &ra,
                       double &dec);

// The low-precision Sun's right ascension for the apparent longitude lambda
// and obliquity eps (degrees): the arctangent put into lambda's quadrant,
// both compared in [0, 360). Result in [0, 360].
double SunRAFromLongitude(double lambda, double eps);

// Morning and evening civil twilight of a UT day at a place: the body's
// rising and setting at CivilTwilightAltitude (CalcRiseTransitSet, with its
// inputs, times and failures). Found exactly when the body crosses that
// altitude on the day; else the times are NaN.
struct TCivilTwilight {
    bool Found = false;
    double Morning = std::numeric_limits<double>::quiet_NaN(); // hours UT, as TRiseTransitSet's Rise
    double Evening = std::numeric_limits<double>::quiet_NaN(); // hours UT, as TRiseTransitSet's Set
};
TCivilTwilight CalcCivilTwilight(TAstro &body, double day, double month, double year, double latitude,
                                 double longitude);

} // namespace bsv
