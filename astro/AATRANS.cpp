/*
 * Computes nutation, mean obliquity and the ecliptic-to-equatorial rotation. Nutation evaluates
 * the argument cubics once and builds a table of multiples for each argument. It then sums the
 * Omega term held in code and every NutationTerms row, forming each row's angle by the addition
 * formulas. MeanObliquity applies Horner's rule to ObliquityCoefficients in U = T / 100. EclToEqu
 * rotates a direction by the obliquity it is given.
 */
#include "astro/AATRANS.h"

#include "astro/AABASIC.h"

#include <cmath>
#include <numbers>

namespace bsv {

const double NutationArguments[5][4] = {
    {125.0445222, -1934.1362608, 0.00207833, 2.22e-6},   // Omega
    {357.5277233, 35999.05034, -0.0001603, -3.33e-6},    // M
    {134.9629814, 477198.8673981, 0.0086972, 1.778e-5},  // M'
    {93.2719103, 483202.0175381, -0.0036825, 3.056e-6},  // F
    {297.8503631, 445267.11148, -0.0019142, 5.278e-6},   // D
};

const double ObliquityCoefficients[11] = {
    84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67, -39.05, 7.12, 27.87, 5.79, 2.45,
};

namespace {

constexpr double DegToRadian = std::numbers::pi / 180.0;
constexpr double ArcsecToRadian = std::numbers::pi / (180.0 * 3600.0);

} // namespace

void Nutation(double T, double &deltaPsi, double &deltaEps)
{
    // Arguments in the table's column order M', M, F, D, Omega.
    constexpr int order[5] = {2, 1, 3, 4, 0};
    // Slot col holds the argument of table column col, so mult[4] is Omega.
    SinCosTable<NutationMaxMultiple> mult[5];
    for (int col = 0; col < 5; ++col)
        mult[col].Build(PolyCubic(NutationArguments[order[col]], T) * DegToRadian);
    const auto &omega = mult[4];

    // Omega's first multiple gives sin(Omega) and cos(Omega) for the leading term.
    double psi = (-17.1996 - 0.01742 * T) * omega.s[0];
    double eps = (9.2025 + 0.00089 * T) * omega.c[0];
    for (const auto &row : NutationTerms) {
        double s = 0.0, c = 1.0;
        for (int col = 0; col < 5; ++col)
            mult[col].AddMultiple(s, c, row[col]);
        // With S = 100 (0.0001") and S' = 10 (0.00001" per century), T = 1 gives 0.01 + 0.0001 =
        // 0.0101" times the sine.
        psi += (row[5] * 1e-4 + row[6] * 1e-5 * T) * s;
        // Only rows whose C is nonzero enter the obliquity sum.
        if (row[7] != 0)
            eps += (row[7] * 1e-4 + row[8] * 1e-5 * T) * c;
    }
    deltaPsi = psi * ArcsecToRadian;
    deltaEps = eps * ArcsecToRadian;
}

double MeanObliquity(double T)
{
    // For T = 1, U = 0.01 and the leading terms give about 84381.448 - 46.809 = 84334.64
    // arcseconds.
    const double U = T / 100.0;
    double e = 0.0;
    for (int i = 10; i >= 0; --i)
        e = e * U + ObliquityCoefficients[i];
    return e * ArcsecToRadian;
}

void EclToEqu(double lambda, double beta, double eps, double &ra, double &dec)
{
    const double sl = std::sin(lambda), cl = std::cos(lambda);
    const double sb = std::sin(beta), cb = std::cos(beta);
    const double se = std::sin(eps), ce = std::cos(eps);
    // ArcTan2R returns (-pi, pi], and adding 2pi to a negative result maps it into [0, 2pi).
    ra = ArcTan2R(cb * sl * ce - sb * se, cb * cl);
    if (ra < 0.0)
        ra += 2 * std::numbers::pi;
    // ArcSinR throws MathError if rounding pushes the sine past 1 by more than 1e-12.
    dec = ArcSinR(ce * sb + se * cb * sl);
}

} // namespace bsv
