/*
 * Reduces a sight: from declination, GHA, assumed position and observed altitude one shared
 * routine derives the computed altitude, intercept, normalized LHA and true azimuth.
 * SightReduction and SightReductionNoRaise differ only when the azimuth's denominator x is zero
 * off the meridian: the first throws, the second answers 90 or 270.
 */
#include "astro/PACalc.h"

#include "astro/Trigonom.h"
#include "base/Errors.h"

namespace bsv {

namespace {

// On a throw, hc, intercept and aboveHorizon already hold their values, zn is 0 and lha is still
// GHA minus longitude, not normalized.
void reduce(double dec, double gha, double lat, double lon, double ho, double &hc, double &lha,
            double &intercept, bool &aboveHorizon, double &zn, bool equatorSafe)
{
    hc = 0;
    zn = 0;
    lha = gha - lon;
    // Spherical triangle with the co-latitude and the polar distance.
    const double colat = 90.0 - lat, polar = 90.0 - dec;
    const double sinHc = CosD(colat) * CosD(polar) + SinD(colat) * SinD(polar) * CosD(lha);
    aboveHorizon = sinHc >= 0;
    hc = 90.0 - ArcCosD(sinHc);
    intercept = (ho - hc) * 60.0;

    // TanD(dec) below has no value at a declination of +-90.
    if (CosD(dec) == 0)
        throw Error("Error calculating do Z: Sin(PA)=0");
    const double x = CosD(lha) * SinD(lat) - TanD(dec) * CosD(lat);
    const double sinLha = SinD(lha);
    double reduced = lha;
    NormalizeAngle(reduced, 360.0);
    if (x == 0) {
        if (!equatorSafe || sinLha == 0)
            throw Error("Error calculating do Z: x=0");
        // An LHA strictly between 0 and 180 puts the body west of the meridian, hence 270.
        zn = (reduced > 0 && reduced < 180.0) ? 270.0 : 90.0;
        lha = reduced;
        return;
    }
    if (sinLha == 0) {
        // On the meridian the quotient is a signed zero and says nothing about
        // the side: the body is south when x > 0 and north when x < 0.
        zn = x > 0 ? 180.0 : 0.0;
        lha = reduced;
        return;
    }
    const double t = sinLha / x;
    const double w = ArcTanD(t);
    lha = reduced;
    // The arctangent's -90..90 result is moved into its quadrant: with LHA 90 and t = -1, w is -45
    // and Zn becomes 315.
    if (lha > 180.0)
        zn = (t >= 0) ? w : w + 180.0;
    else
        zn = (t < 0) ? w + 360.0 : w + 180.0;
}

} // namespace

void SightReduction(double dec, double gha, double lat, double lon, double ho, double &hc,
                    double &lha, double &intercept, bool &aboveHorizon, double &zn)
{
    reduce(dec, gha, lat, lon, ho, hc, lha, intercept, aboveHorizon, zn, false);
}

void SightReductionNoRaise(double dec, double gha, double lat, double lon, double ho, double &hc,
                           double &lha, double &intercept, bool &aboveHorizon, double &zn)
{
    reduce(dec, gha, lat, lon, ho, hc, lha, intercept, aboveHorizon, zn, true);
}

} // namespace bsv
