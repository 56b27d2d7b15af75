#pragma once
// Nutation (IAU 1980 theory), mean obliquity and the ecliptic-to-equatorial
// rotation. T is in Julian centuries from J2000.0; results in radians.
#include <cstdint>

namespace bsv {

// Fundamental arguments as cubics in T (degrees), rows Omega (Moon's node),
// M (Sun's anomaly), M' (Moon's anomaly), F (Moon's argument of latitude),
// D (Moon's elongation).
extern const double NutationArguments[5][4];

// Periodic terms after the leading Omega term (which is held in code): the
// integer multipliers of M', M, F, D, Omega, then S (0.0001"), S'
// (0.00001" per century), C (0.0001"), C' (0.00001" per century).
constexpr int NutationTermCount = 62;
extern const std::int32_t NutationTerms[NutationTermCount][9];
// The largest multiplier of any argument the evaluation has room for.
constexpr int NutationMaxMultiple = 4;

// Laskar's mean obliquity coefficients, arcseconds, in powers of T / 100.
extern const double ObliquityCoefficients[11];

// Nutation in longitude and in obliquity, radians.
void Nutation(double T, double &deltaPsi, double &deltaEps);
// Mean obliquity of the ecliptic, radians.
double MeanObliquity(double T);
// Ecliptic longitude and latitude to right ascension ([0, 2pi)) and
// declination, all radians, for the obliquity eps.
void EclToEqu(double lambda, double beta, double eps, double &ra, double &dec);

} // namespace bsv
