/*
 * Combines mean obliquity, nutation and the Moon's ecliptic place at T into apparent equatorial
 * coordinates, then derives parallax and semidiameter from the distance.
 */
#include "astro/uLua.h"

#include "astro/AABASIC.h"
#include "astro/AAPHYS.h"
#include "astro/AAPOS.h"
#include "astro/AATRANS.h"

#include <numbers>

namespace bsv {

void MoonApparent(double T, double &ra, double &dec, double &horizParallax,
                  double &semiDiameter)
{
    constexpr double RadianToDeg = 180.0 / std::numbers::pi;
    const double eps0 = MeanObliquity(T);
    double deltaPsi, deltaEps;
    Nutation(T, deltaPsi, deltaEps);
    double lambda, beta, delta;
    MoonPosition(T, lambda, beta, delta);

    // delta is divided into EarthRadiusKm, so it must be in kilometres.
    horizParallax = ArcSinR(EarthRadiusKm / delta) * RadianToDeg;
    semiDiameter = MoonSemiDiameterArcsec(delta) / 60.0;
    double raRad, decRad;
    // Nutation shifts longitude and obliquity, giving the true equator of date.
    EclToEqu(lambda + deltaPsi, beta, eps0 + deltaEps, raRad, decRad);
    ra = raRad * RadianToDeg;
    dec = decRad * RadianToDeg;
}

} // namespace bsv
