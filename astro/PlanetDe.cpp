#include "astro/PlanetDe.h"

#include "astro/Trigonom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bsv {

namespace {

// cos x for the series' arguments (a few thousand radians at most in the
// centuries of interest): x is brought by whole turns into [-pi, pi] (with
// the turn in two parts, the reduction adds no error beyond the rounding of
// x itself), folded into [0, pi/2] and the Taylor series summed to x^18,
// whose remainder is below 4e-15. Written out so that the compiler keeps it
// inline in the term loop, where the library's cosine was most of the cost;
// the series themselves are good to about 1e-8 rad.
inline double SeriesCos(double x)
{
    constexpr double TurnHi = 6.28318530717958623200;  // 2 pi, high part
    constexpr double TurnLo = 2.44929359829470635e-16; // 2 pi - TurnHi
    constexpr double Round = 6755399441055744.0;       // 1.5 * 2^52: adding it rounds to a whole number
    constexpr double Pi = 3.14159265358979323846, HalfPi = Pi / 2;
    const double turns = (x * (1.0 / TurnHi) + Round) - Round;
    double r = (x - turns * TurnHi) - turns * TurnLo;
    r = std::fabs(r);
    const bool far = r > HalfPi;
    if (far)
        r = Pi - r;
    const double z = r * r;
    // 1 - z/2! + z^2/4! - ... + z^9/18!
    double c = -1.0 / 6402373705728000.0;
    c = c * z + 1.0 / 20922789888000.0;
    c = c * z - 1.0 / 87178291200.0;
    c = c * z + 1.0 / 479001600.0;
    c = c * z - 1.0 / 3628800.0;
    c = c * z + 1.0 / 40320.0;
    c = c * z - 1.0 / 720.0;
    c = c * z + 1.0 / 24.0;
    c = c * z - 1.0 / 2.0;
    c = c * z + 1.0;
    return far ? -c : c;
}

// Sum over the orders i = 0..orders-1 of tau^i * (series i), by Horner's
// rule over i, each series cut to at most maxTerms terms.
double EvalCoordinate(const TVSOPSeries &series, int first, double tau, int orders, std::int32_t maxTerms)
{
    double value = 0.0;
    for (int i = orders - 1; i >= 0; --i) {
        const TVSOPTerm *terms = series.Terms[first + i];
        const std::int32_t n = std::min(series.Count[first + i], maxTerms);
        double sum = 0.0;
        for (std::int32_t k = 0; k < n; ++k)
            sum += terms[k].A * SeriesCos(terms[k].B + terms[k].C * tau);
        value = value * tau + sum;
    }
    return value * 1e-8;
}

void ToDegrees(double &L, double &B)
{
    L = RadToDeg(L);
    B = RadToDeg(B);
    NormalizeAngle(L, 360.0);
    NormalizeAngle(B, 360.0);
}

} // namespace

void EvalVSOP(const TVSOPSeries &series, double T, double &L, double &B, double &R)
{
    const double tau = T / 10.0;
    constexpr std::int32_t all = std::numeric_limits<std::int32_t>::max();
    L = EvalCoordinate(series, 0, tau, 6, all);
    B = EvalCoordinate(series, 6, tau, 6, all);
    R = EvalCoordinate(series, 12, tau, 6, all);
    ToDegrees(L, B);
}

void EvalVSOPLeading(const TVSOPSeries &series, double T, int terms, double &L, double &B, double &R)
{
    const double tau = T / 10.0;
    L = EvalCoordinate(series, 0, tau, 2, terms);
    B = EvalCoordinate(series, 6, tau, 2, terms);
    R = EvalCoordinate(series, 12, tau, 2, terms);
    ToDegrees(L, B);
}

} // namespace bsv
