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

namespace {
// Bennett's refraction as a correction (negative above the horizon), arcminutes.
double refractionCorrection(double h)
{
    const double d = h + 4.4;
    if (d == 0)
        throw MathError::divisionByZero();
    const double r0 = CotD(h + 7.31 / d);
    return -(r0 - 0.06 * SinD(14.7 * r0 + 13.0));
}
} // namespace

double TotalAltitudeCorrection(bool lowerLimb, bool artificialHorizon, double altitude,
                               double &semiDiameterCorr, double &indexCorr, double &refraction,
                               double &parallax, double &dip)
{
    if (!AstroAtual)
        throw Error("No celestial body selected");
    refraction = refractionCorrection(altitude);
    parallax = AstroAtual->GetHorizParallax() * CosD(altitude);
    semiDiameterCorr = AstroAtual->GetSemiDiameter();
    if (!lowerLimb)
        semiDiameterCorr = -semiDiameterCorr;
    // IECorrection holds minus the index error; negating it again means a
    // positive index error typed by the user is added to the altitude.
    indexCorr = -IECorrection;
    dip = DipCorrection;
    if (artificialHorizon) {
        semiDiameterCorr = 0;
        dip = 0;
        indexCorr /= 2;
    }
    return indexCorr + dip + (refraction + semiDiameterCorr + parallax) / 60.0;
}

} // namespace bsv
