/*
 * Gives the Moon's geocentric semidiameter from its distance, refusing zero.
 */
#include "astro/AAPHYS.h"

#include "base/Errors.h"

namespace bsv {

double MoonSemiDiameterArcsec(double delta)
{
    if (delta == 0.0)
        throw MathError::divisionByZero();
    return MoonSemiDiameterArcsecKm / delta;
}

} // namespace bsv
