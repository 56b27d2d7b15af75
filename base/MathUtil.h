#pragma once
// Rounding and comparison rules of the system's arithmetic.
#include <cmath>
#include <cstdint>

namespace bsv {

// Every "Round" of the system rounds half to even (2.5 -> 2, 3.5 -> 4).
// Throws MathError for a non-finite value or one outside int64.
std::int64_t Round(double x);
// Toward zero, like Trunc/Int. Throws MathError for a non-finite or out-of-range value.
std::int64_t Trunc(double x);
// Fractional part with the sign of x.
inline double Frac(double x) { return x - std::trunc(x); }
// Checks a computed value; throws MathError("Invalid floating point operation")
// for NaN and MathError("Floating point overflow") for infinity.
double CheckFinite(double x);

} // namespace bsv
