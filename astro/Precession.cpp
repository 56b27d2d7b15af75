/*
 * Builds the precession rotation from the J2000.0 mean equator and equinox to a date's, and
 * converts between right ascension and declination in degrees and direction vectors. A J2000 place
 * goes through DirectionOf, then Rotate with the matrix, then RADecOf. No state is shared.
 */
#include "astro/Precession.h"

#include <cmath>
#include <numbers>

namespace bsv {

namespace {
constexpr double DegToRadian = std::numbers::pi / 180.0;
constexpr double ArcsecToRadian = DegToRadian / 3600.0;
} // namespace

void PrecessionFromJ2000(double T, Matrix3 &m)
{
    // Each angle is a cubic in T in arcseconds, turned into radians. At T = 1, zeta is 2306.2181 +
    // 0.30188 + 0.017998 = 2306.518 arcsec, about 0.64 degrees.
    const double zeta = (2306.2181 + (0.30188 + 0.017998 * T) * T) * T * ArcsecToRadian;
    const double z = (2306.2181 + (1.09468 + 0.018203 * T) * T) * T * ArcsecToRadian;
    const double theta = (2004.3109 - (0.42665 + 0.041833 * T) * T) * T * ArcsecToRadian;
    const double cZeta = std::cos(zeta), sZeta = std::sin(zeta);
    const double cZ = std::cos(z), sZ = std::sin(z);
    const double cTheta = std::cos(theta), sTheta = std::sin(theta);
    // R3(-z) R2(theta) R3(-zeta)
    m[0][0] = cZeta * cTheta * cZ - sZeta * sZ;
    m[0][1] = -sZeta * cTheta * cZ - cZeta * sZ;
    m[0][2] = -sTheta * cZ;
    m[1][0] = cZeta * cTheta * sZ + sZeta * cZ;
    m[1][1] = -sZeta * cTheta * sZ + cZeta * cZ;
    m[1][2] = -sTheta * sZ;
    m[2][0] = cZeta * sTheta;
    m[2][1] = -sZeta * sTheta;
    m[2][2] = cTheta;
}

void DirectionOf(double ra, double dec, Vector3 &p)
{
    const double a = ra * DegToRadian, d = dec * DegToRadian;
    p[0] = std::cos(d) * std::cos(a);
    p[1] = std::cos(d) * std::sin(a);
    p[2] = std::sin(d);
}

void RADecOf(const Vector3 &p, double &ra, double &dec)
{
    // atan2 gives (-180, 180] degrees, so adding 360 to a negative value puts the result in [0,
    // 360).
    ra = std::atan2(p[1], p[0]) / DegToRadian;
    if (ra < 0.0)
        ra += 360.0;
    dec = std::atan2(p[2], std::hypot(p[0], p[1])) / DegToRadian;
}

void Rotate(const Matrix3 &m, const Vector3 &p, Vector3 &out)
{
    // out must not be p: each row reads all of p after earlier rows have written out.
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
}

} // namespace bsv
