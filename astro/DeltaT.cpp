#include "astro/DeltaT.h"

#include "astro/Trigonom.h"

namespace bsv {

namespace {

// c[0] + c[1] t + c[2] t^2 + ..., by Horner's rule.
template <int N> double Poly(const double (&c)[N], double t)
{
    double v = 0.0;
    for (int i = N - 1; i >= 0; --i)
        v = v * t + c[i];
    return v;
}

// The long-term parabola of Morrison and Stephenson, outside the fitted span.
double LongTerm(double year)
{
    const double u = (year - 1820.0) / 100.0;
    return -20.0 + 32.0 * u * u;
}

} // namespace

double DeltaT(double y)
{
    if (y < -500.0)
        return LongTerm(y);
    if (y < 500.0)
        return Poly({10583.6, -1014.41, 33.78311, -5.952053, -0.1798452, 0.022174192, 0.0090316521},
                    y / 100.0);
    if (y < 1600.0)
        return Poly({1574.2, -556.01, 71.23472, 0.319781, -0.8503463, -0.005050998, 0.0083572073},
                    (y - 1000.0) / 100.0);
    if (y < 1700.0)
        return Poly({120.0, -0.9808, -0.01532, 1.0 / 7129.0}, y - 1600.0);
    if (y < 1800.0)
        return Poly({8.83, 0.1603, -0.0059285, 0.00013336, -1.0 / 1174000.0}, y - 1700.0);
    if (y < 1860.0)
        return Poly({13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436, 0.0000121272, -0.0000001699,
                     0.000000000875},
                    y - 1800.0);
    if (y < 1900.0)
        return Poly({7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624, 1.0 / 233174.0}, y - 1860.0);
    if (y < 1920.0)
        return Poly({-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197}, y - 1900.0);
    if (y < 1941.0)
        return Poly({21.20, 0.84493, -0.076100, 0.0020936}, y - 1920.0);
    if (y < 1961.0)
        return Poly({29.07, 0.407, -1.0 / 233.0, 1.0 / 2547.0}, y - 1950.0);
    if (y < 1986.0)
        return Poly({45.45, 1.067, -1.0 / 260.0, -1.0 / 718.0}, y - 1975.0);
    if (y < 2005.0)
        return Poly({63.86, 0.3345, -0.060374, 0.0017275, 0.000651814, 0.00002373599}, y - 2000.0);
    if (y < 2050.0)
        return Poly({62.92, 0.32217, 0.005589}, y - 2000.0);
    if (y < 2150.0)
        return LongTerm(y) - 0.5628 * (2150.0 - y);
    return LongTerm(y);
}

double DynamicalCenturies(double year, double month, double day, double hoursUT)
{
    const double T = JulianCenturies(year, month, day, hoursUT);
    const double decimalYear = 2000.0 + T * 100.0;
    return T + DeltaT(decimalYear) / 86400.0 / 36525.0;
}

} // namespace bsv
