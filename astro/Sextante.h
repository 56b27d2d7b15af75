#pragma once
// Correction of a sextant (instrument) altitude into an observed altitude
// for the current body (AstroAtual), and the observation values the
// celestial window sets before each calculation.
namespace bsv {

// Observation values, written by the celestial window before a calculation.
extern double GMTDay, GMTMonth, GMTYear; // GMT date of the sight, whole numbers
extern double GMTHours;                  // GMT time of day, hours
extern double InstrumentAltitude;        // Hs, degrees (already halved for an artificial horizon)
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

// Total correction (degrees) to add to the altitude h (degrees) for
// AstroAtual, whose position the caller has computed for the sight's time.
// Outputs: semidiameter, refraction and parallax corrections in arcminutes;
// index and dip corrections in degrees. Refraction by Bennett's formula;
// the semidiameter is added for a lower limb and subtracted otherwise. With
// an artificial horizon the semidiameter and dip corrections are 0 and the
// index correction is halved.
// Throws MathError where the refraction formula has no value (h = -4.4 or a
// cotangent of a multiple of 180), and Error when no body is current.
double TotalAltitudeCorrection(bool lowerLimb, bool artificialHorizon, double altitude,
                               double &semiDiameterCorr, double &indexCorr, double &refraction,
                               double &parallax, double &dip);

} // namespace bsv
