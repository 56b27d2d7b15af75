#pragma once
// The Moon's geocentric position from the principal terms of the lunar
// theory (longitude, latitude and distance referred to the mean equinox of
// date, no nutation). T in Julian centuries from J2000.0.
#include <cstdint>

namespace bsv {

// Quartics in T (degrees), rows Omega, D, M, M', F and L' (mean longitude).
extern const double MoonArgumentTable[6][5];

// Longitude and distance terms: multipliers of D, M, M', F, then the
// coefficient of sum-l (1e-6 degree) and of sum-r (0.001 km). Latitude terms:
// multipliers of D, M, M', F, then the coefficient of sum-b (1e-6 degree).
constexpr int MoonTermCount = 60;
extern const std::int32_t MoonLonDistTerms[MoonTermCount][6];
extern const std::int32_t MoonLatTerms[MoonTermCount][5];
// The largest multiplier of any argument the evaluation has room for.
constexpr int MoonMaxMultiple = 4;

// Omega, D, M, M', F in radians, each in [0, 2pi), and the eccentricity
// factor E = 1 - 0.002516 T - 0.0000074 T^2.
void MoonArguments(double T, double &omega, double &D, double &M, double &Mp, double &F,
                   double &E);

// Geocentric ecliptic longitude lambda (radians, [0, 2pi)), latitude beta
// (radians) and distance delta (km, centre to centre).
void MoonPosition(double T, double &lambda, double &beta, double &delta);

} // namespace bsv
