/*
 * Holds the sight's observation globals and corrects a sextant altitude with Bennett's refraction
 * and the body's parallax and semidiameter.
 */
#include "astro/Sextante.h"

#include "astro/Astros.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"

namespace bsv {

double GMTDay = 0, GMTMonth = 0, GMTYear = 0;
double GMTHours = 0;
double InstrumentAltitude = 0;
double IECorrection = 0;
double DipCorrection = 0;

double RefractionCorrection(double h)
{
    const double d = h + 4.4;
    if (d == 0)
        throw MathError::divisionByZero();
    const double r0 = CotD(h + 7.31 / d);
    return -(r0 - 0.06 * SinD(14.7 * r0 + 13.0));
}

TAltitudeCorrection TotalAltitudeCorrection(const TAstro &body, double hs, double indexError, double dip,
                                            bool lowerLimb, bool artificialHorizon)
{
    TAltitudeCorrection c;
    // The halved altitude also feeds refraction and parallax, so an artificial-horizon reading of
    // 60 degrees is corrected as 30.
    c.Altitude = artificialHorizon ? hs / 2 : hs;
    c.Refraction = RefractionCorrection(c.Altitude);
    c.Parallax = body.GetHorizParallax() * CosD(c.Altitude);
    c.SemiDiameter = body.GetSemiDiameter();
    if (!lowerLimb)
        c.SemiDiameter = -c.SemiDiameter;
    c.Index = indexError;
    c.Dip = dip;
    if (artificialHorizon) {
        c.SemiDiameter = 0;
        c.Dip = 0;
        c.Index /= 2;
    }
    // The arcminute parts are divided by 60 before joining the degree parts. For example,
    // refraction -1.7', semidiameter 16' and parallax 0 give 14.3'/60 = 0.238 degrees.
    c.Total = c.Index + c.Dip + (c.Refraction + c.SemiDiameter + c.Parallax) / 60.0;
    c.Ho = c.Altitude + c.Total;
    return c;
}

} // namespace bsv
