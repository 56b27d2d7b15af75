#include "astro/DeltaT.h"

#include "astro/Trigonom.h"

#include <cmath>
#include <iterator>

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

// Observed Delta-T at 0h UTC on 1 January, seconds:
// 32.184 s + (TAI - UTC) - (UT1 - UTC), with UT1 - UTC from the IERS EOP 14
// C04 series (IERS Earth Orientation Centre, Paris Observatory) and TAI - UTC
// from the IERS leap-second table (Bulletin C). Made by
// tools/deltat/gen_deltat_table.py, which says where the files come from.
struct Observed {
    int year;
    double seconds;
};
constexpr Observed ObservedDeltaT[] = {
    {1972, 42.2295},
    {1973, 43.3734},
    {1974, 44.4847},
    {1975, 45.4761},
    {1976, 46.4582},
    {1977, 47.5200},
    {1978, 48.5347},
    {1979, 49.5856},
    {1980, 50.5390},
    {1981, 51.3804},
    {1982, 52.1665},
    {1983, 52.9566},
    {1984, 53.7883},
    {1985, 54.3426},
    {1986, 54.8706},
    {1987, 55.3223},
    {1988, 55.8195},
    {1989, 56.3001},
    {1990, 56.8553},
    {1991, 57.5652},
    {1992, 58.3092},
    {1993, 59.1219},
    {1994, 59.9845},
    {1995, 60.7853},
    {1996, 61.6287},
    {1997, 62.2951},
    {1998, 62.9659},
    {1999, 63.4675},
    {2000, 63.8286},
    {2001, 64.0908},
    {2002, 64.2999},
    {2003, 64.4734},
    {2004, 64.5737},
    {2005, 64.6877},
    {2006, 64.8451},
    {2007, 65.1464},
    {2008, 65.4573},
    {2009, 65.7769},
    {2010, 66.0700},
    {2011, 66.3246},
    {2012, 66.6030},
    {2013, 66.9069},
    {2014, 67.2810},
    {2015, 67.6440},
    {2016, 68.1025},
    {2017, 68.5927},
    {2018, 68.9676},
    {2019, 69.2201},
    {2020, 69.3611},
    {2021, 69.3594},
    {2022, 69.2945},
};
constexpr bool OneRowAYear()
{
    for (std::size_t i = 1; i < std::size(ObservedDeltaT); ++i)
        if (ObservedDeltaT[i].year != ObservedDeltaT[i - 1].year + 1)
            return false;
    return true;
}
static_assert(OneRowAYear());
constexpr double FirstObservedYear = ObservedDeltaT[0].year;
constexpr double LastObservedYear = std::size(ObservedDeltaT) - 1 + FirstObservedYear;

// Between two 1 Januaries the value is interpolated linearly.
double FromObservations(double y)
{
    const auto i = static_cast<std::size_t>(std::floor(y - FirstObservedYear));
    const Observed &a = ObservedDeltaT[i];
    const Observed &b = ObservedDeltaT[i + 1];
    return a.seconds + (b.seconds - a.seconds) * (y - a.year);
}

// Espenak and Meeus's expression for 2050 to 2150, which the prediction joins.
constexpr double PredictionEnd = 2050.0;
double Towards2150(double y) { return LongTerm(y) - 0.5628 * (2150.0 - y); }
double Towards2150Rate(double y) { return 64.0 * (y - 1820.0) / 10000.0 + 0.5628; }

// After the last observation no value can be known in advance. The
// prediction starts at the last observed value with the rate of the last
// observed year and bends, as a cubic in time (Hermite form), into the
// expression for 2050 onwards with its value and rate there, so Delta-T and
// its rate run on without a jump at either end.
double Predicted(double y)
{
    constexpr std::size_t n = std::size(ObservedDeltaT);
    const double y0 = LastObservedYear, p0 = ObservedDeltaT[n - 1].seconds;
    const double r0 = ObservedDeltaT[n - 1].seconds - ObservedDeltaT[n - 2].seconds;
    const double y1 = PredictionEnd, p1 = Towards2150(y1), r1 = Towards2150Rate(y1);
    const double h = y1 - y0;
    const double t = (y - y0) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * h * r0 + (-2 * t3 + 3 * t2) * p1 +
           (t3 - t2) * h * r1;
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
    if (y < FirstObservedYear)
        return Poly({45.45, 1.067, -1.0 / 260.0, -1.0 / 718.0}, y - 1975.0);
    if (y < LastObservedYear)
        return FromObservations(y);
    if (y < PredictionEnd)
        return Predicted(y);
    if (y < 2150.0)
        return Towards2150(y);
    return LongTerm(y);
}

double DynamicalCenturies(double year, double month, double day, double hoursUT)
{
    const double T = JulianCenturies(year, month, day, hoursUT);
    const double decimalYear = 2000.0 + T * 100.0;
    return T + DeltaT(decimalYear) / 86400.0 / 36525.0;
}

} // namespace bsv
