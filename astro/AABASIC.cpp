#include "astro/AABASIC.h"

#include "base/Errors.h"

#include <cmath>
#include <numbers>

namespace bsv {

double ArcSinR(double x)
{
    constexpr double slack = 1e-12;
    if (!(std::fabs(x) <= 1.0 + slack)) // also catches NaN
        throw MathError::invalidOperation();
    if (x >= 1.0)
        return std::numbers::pi / 2;
    if (x <= -1.0)
        return -std::numbers::pi / 2;
    return std::atan(x / std::sqrt(1.0 - x * x));
}

double ArcTan2R(double y, double x)
{
    constexpr double pi = std::numbers::pi;
    if (x == 0.0 && y == 0.0)
        return 0.0;
    // arctan(-0) is -0, which would pass a ">= 0" test and land on -pi,
    // outside (-pi, pi]: the negative x-axis is pi.
    if (y == 0.0 && x < 0.0)
        return pi;
    if (std::fabs(x) > std::fabs(y)) {
        const double a = std::atan(y / x);
        if (x >= 0.0)
            return a;
        return a >= 0.0 ? a - pi : a + pi;
    }
    const double a = pi / 2 - std::atan(x / y);
    return y < 0.0 ? a - pi : a;
}

double Mod2Pi(double angle)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    double r = angle - twoPi * std::trunc(angle / twoPi);
    if (r < 0.0)
        r += twoPi;
    // A tiny negative remainder plus 2pi rounds to 2pi itself.
    if (r >= twoPi)
        r = 0.0;
    return r;
}

void SinCosMultiples(int n, double x, double *sines, double *cosines)
{
    if (n < 1)
        return;
    const double s1 = std::sin(x);
    const double c1 = std::cos(x);
    sines[0] = s1;
    cosines[0] = c1;
    for (int k = 1; k < n; ++k) {
        sines[k] = sines[k - 1] * c1 + cosines[k - 1] * s1;
        cosines[k] = cosines[k - 1] * c1 - sines[k - 1] * s1;
    }
}

double PolyCubic(const double c[4], double T)
{
    return c[0] + c[1] * T + c[2] * T * T + c[3] * T * T * T;
}

double PolyQuartic(const double c[5], double T)
{
    return (((c[4] * T + c[3]) * T + c[2]) * T + c[1]) * T + c[0];
}

} // namespace bsv
