#pragma once
// Correction of a sextant (instrument) altitude into an observed altitude,
// and the observation values the celestial window reads before each
// calculation.
namespace bsv {

class TAstro;

// Observation values, as the celestial window last read them.
extern double GMTDay, GMTMonth, GMTYear; // GMT date of the sight, whole numbers
extern double GMTHours;                  // GMT time of day, hours
extern double InstrumentAltitude;        // Hs, degrees, as read (never halved)
extern double IECorrection;              // minus the index error, degrees
extern double DipCorrection;             // degrees, negative for a height of eye

// What a sextant sight can be; the celestial window refuses other inputs,
// and the LOP readers refuse records made from them.
// The index error: at most a degree either way. A sextant's arc reads only a
// few degrees below zero, and one whose index is out by more than a degree
// has to be adjusted before it can be used.
constexpr double MaxIndexErrorMinutes = 60.0;
// The instrument altitude Hs and the observed altitude Ho lie between the
// horizon and the zenith, 0 to 90 degrees. With an artificial horizon the
// sextant measures the angle between the body and its reflection, twice the
// altitude: up to 180 degrees before it is halved.
constexpr double MaxAltitude = 90.0;
constexpr double MaxArtificialHorizonAngle = 180.0;
// The height of eye (for the dip) is never below the sea.

// Bennett's refraction at the altitude h (degrees) as a correction,
// arcminutes (negative above the horizon). Throws MathError at h = -4.4.
double RefractionCorrection(double h);

// The parts of a sight's altitude correction. Refraction, semidiameter and
// parallax corrections are in arcminutes, the rest in degrees.
struct TAltitudeCorrection {
    double Altitude = 0;     // the altitude corrected: Hs, halved with an artificial horizon
    double SemiDiameter = 0; // added for a lower limb, subtracted for an upper one
    double Refraction = 0;   // Bennett's formula, negative above the horizon
    double Parallax = 0;     // the horizontal parallax times cos(Altitude)
    double Index = 0;        // the index error as typed (added), halved with an artificial horizon
    double Dip = 0;
    double Total = 0; // Index + Dip + (Refraction + SemiDiameter + Parallax) / 60
    double Ho = 0;    // the observed altitude: Altitude + Total
};

// Corrects the sextant altitude hs (degrees) of body, whose position the
// caller has computed for the sight's time. indexError is the index error
// in degrees as the user types it, dip the dip correction in degrees
// (negative for a height of eye). With an artificial horizon hs is the angle
// between the body and its reflection: it is halved, the semidiameter and
// dip corrections are 0 and the index correction is halved. Reads and
// changes no global: the same arguments give the same parts.
// Throws MathError where the refraction formula has no value (an altitude
// of -4.4 or a cotangent of a multiple of 180).
TAltitudeCorrection TotalAltitudeCorrection(const TAstro &body, double hs, double indexError, double dip,
                                            bool lowerLimb, bool artificialHorizon);

} // namespace bsv
