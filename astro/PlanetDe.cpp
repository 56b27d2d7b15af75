#include "astro/PlanetDe.h"

#include "astro/Trigonom.h"

#include <cmath>

namespace bsv {

namespace {

// Sum over i = 0..5 of tau^i * (series i), by Horner's rule over i.
double EvalCoordinate(const TVSOPSeries &series, int first, double tau)
{
    double value = 0.0;
    for (int i = 5; i >= 0; --i) {
        const TVSOPTerm *terms = series.Terms[first + i];
        const std::int32_t n = series.Count[first + i];
        double sum = 0.0;
        for (std::int32_t k = 0; k < n; ++k)
            sum += terms[k].A * std::cos(terms[k].B + terms[k].C * tau);
        value = value * tau + sum;
    }
    return value * 1e-8;
}

} // namespace

void EvalVSOP(const TVSOPSeries &series, double T, double &L, double &B, double &R)
{
    const double tau = T / 10.0;
    L = RadToDeg(EvalCoordinate(series, 0, tau));
    B = RadToDeg(EvalCoordinate(series, 6, tau));
    R = EvalCoordinate(series, 12, tau);
    NormalizeAngle(L, 360.0);
    NormalizeAngle(B, 360.0);
}

} // namespace bsv
