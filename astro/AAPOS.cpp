/*
 * Computes the Moon's geocentric ecliptic longitude, latitude and distance for T. The fundamental
 * arguments come from the quartics in MoonArgumentTable, converted to radians and reduced.
 * MoonPosition builds a sine and cosine table of multiples once for each of D, M, M' and F. For
 * each row of the term tables, Multiples::Term then forms its angle by the addition formulas
 * instead of calling sin and cos. The summed terms, plus a few extra terms computed directly, are
 * scaled from millionths of a degree and metres into radians and km.
 */
#include "astro/AAPOS.h"

#include "astro/AABASIC.h"

#include <cmath>
#include <numbers>

namespace bsv {

const double MoonArgumentTable[6][5] = {
    {125.044555, -1934.1361849, 0.0020762, 2.139449e-6, 1.64973e-8},     // Omega
    {297.8502042, 445267.1115168, -0.00163, 1.831945e-6, 8.84447e-6},    // D
    {357.5291092, 35999.0502909, -0.0001536, 4.083299e-8, 0.0},          // M
    {134.9634114, 477198.8676313, 0.008997, 1.434741e-5, 6.79717e-8},    // M'
    {93.2720993, 483202.0175273, -0.0034029, 2.836075e-7, 1.15833e-9},   // F
    {218.3164591, 481267.88134236, -0.0013268, 1.855835e-6, 1.53388e-8}, // L'
};

namespace {

constexpr double DegToRadian = std::numbers::pi / 180.0;

double Argument(int row, double T)
{
    // The quartic gives degrees, and converting before Mod2Pi puts the result in [0, 2pi) radians.
    return Mod2Pi(PolyQuartic(MoonArgumentTable[row], T) * DegToRadian);
}

// Sine and cosine of D d + M m + M' mp + F f, scaled by E^|m|: the terms
// that involve the Sun's anomaly shrink with the Earth's orbital eccentricity.
struct Multiples {
    SinCosTable<MoonMaxMultiple> D, M, Mp, F;
    double E, E2;

    // k holds the four multipliers of a table row, each at most MoonMaxMultiple in size; starting
    // from angle 0 (s = 0, c = 1), each AddMultiple adds that multiple of its argument.
    void Term(const std::int32_t *k, double &s, double &c) const
    {
        s = 0.0;
        c = 1.0;
        D.AddMultiple(s, c, k[0]);
        M.AddMultiple(s, c, k[1]);
        Mp.AddMultiple(s, c, k[2]);
        F.AddMultiple(s, c, k[3]);
        if (k[1] != 0) {
            // E is used when the Sun's anomaly appears once, and E squared for any larger
            // multiplier.
            const double e = (k[1] == 1 || k[1] == -1) ? E : E2;
            s *= e;
            c *= e;
        }
    }
};

} // namespace

void MoonArguments(double T, double &omega, double &D, double &M, double &Mp, double &F,
                   double &E)
{
    omega = Argument(0, T);
    D = Argument(1, T);
    M = Argument(2, T);
    Mp = Argument(3, T);
    F = Argument(4, T);
    // For T = 1, E = 1 - 0.002516 - 0.0000074 = 0.9974766.
    E = 1.0 - 0.002516 * T - 0.0000074 * T * T;
}

void MoonPosition(double T, double &lambda, double &beta, double &delta)
{
    const double Lp = Argument(5, T);
    double omega, D, M, Mp, F, E;
    MoonArguments(T, omega, D, M, Mp, F, E);
    const double A1 = (119.75 + 131.849 * T) * DegToRadian;
    const double A2 = (53.09 + 479264.29 * T) * DegToRadian;
    const double A3 = (313.45 + 481266.484 * T) * DegToRadian;

    Multiples m;
    m.D.Build(D);
    m.M.Build(M);
    m.Mp.Build(Mp);
    m.F.Build(F);
    m.E = E;
    m.E2 = E * E;

    double sumL = 0.0, sumR = 0.0, sumB = 0.0;
    // Column 4 weighs the sine into sum-l, and column 5 weighs the cosine into sum-r.
    for (const auto &row : MoonLonDistTerms) {
        double s, c;
        m.Term(row, s, c);
        sumL += row[4] * s;
        sumR += row[5] * c;
    }
    for (const auto &row : MoonLatTerms) {
        double s, c;
        m.Term(row, s, c);
        sumB += row[4] * s;
    }

    // These terms use A1, A2 and L' - F, which are not multiples of D, M, M' and F, so they are
    // added outside the tables.
    sumL += 3958.0 * std::sin(A1) + 1962.0 * std::sin(Lp - F) + 318.0 * std::sin(A2);
    sumB += -2235.0 * std::sin(Lp) + 382.0 * std::sin(A3) + 350.0 * std::sin(A1) * std::cos(F)
            + 127.0 * std::sin(Lp - Mp) - 115.0 * std::sin(Lp + Mp);

    // The sums are in 1e-6 degree: a sumL of 6288774 adds 6.288774 degrees to L'.
    lambda = Mod2Pi(Lp + sumL * 1e-6 * DegToRadian);
    beta = sumB * 1e-6 * DegToRadian;
    // sumR is in metres, so dividing by 1000 gives km around the mean distance of 385000.56 km.
    delta = 385000.56 + sumR / 1000.0;
}

} // namespace bsv
