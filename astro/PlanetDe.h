#pragma once
// Truncated VSOP87 planetary series (heliocentric ecliptic coordinates
// referred to the mean equinox of date). The term tables live in the data
// units Earth, Venus, Mars, Jupiter and Saturn; they are constant data, so an
// evaluation allocates nothing.
#include <cstdint>

namespace bsv {

// One periodic term: A * cos(B + C * tau), tau in Julian millennia from
// J2000.0. A in 1e-8 radian (1e-8 AU for radius series), B in radians, C in
// radians per Julian millennium.
struct TVSOPTerm {
    double A, B, C;
};

// Term counts of L0..L5, B0..B5, R0..R5, then the term arrays in the same
// order; a count of 0 means the series is absent (its pointer is null).
struct TVSOPSeries {
    std::int32_t Count[18];
    const TVSOPTerm *Terms[18];
};

// Heliocentric longitude L (degrees, 0..360), latitude B (degrees, also
// brought into 0..360: a small negative latitude comes back near 360, so
// take only its sine and cosine) and radius vector R (AU), T in Julian
// centuries from J2000.0.
void EvalVSOP(const TVSOPSeries &series, double T, double &L, double &B, double &R);

// The same from the leading terms alone: the first `terms` terms (the
// largest: each table is sorted by amplitude) of the series of orders 0 and
// 1. Enough for a distance good to about 0.01 AU, as the light time needs.
void EvalVSOPLeading(const TVSOPSeries &series, double T, int terms, double &L, double &B, double &R);

} // namespace bsv
