#pragma once
// Physical quantities of the Moon.

namespace bsv {

// Geocentric semidiameter of the Moon, arcseconds, for the distance
// delta (km, centre to centre): 358473400 / delta.
double MoonSemiDiameterArcsec(double delta);

} // namespace bsv
