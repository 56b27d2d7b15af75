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
