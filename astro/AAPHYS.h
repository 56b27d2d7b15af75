#pragma once
// Physical quantities of the Moon.

namespace bsv {

// The Moon's semidiameter in arcseconds times its distance in km: its
// radius, 1738 km, as an angle seen from 1 km.
constexpr double MoonSemiDiameterArcsecKm = 358473400.0;
// The Earth's equatorial radius, km: the Moon's horizontal parallax is
// asin(EarthRadiusKm / distance).
constexpr double EarthRadiusKm = 6378.14;

// Geocentric semidiameter of the Moon, arcseconds, for the distance
// delta (km, centre to centre): MoonSemiDiameterArcsecKm / delta.
double MoonSemiDiameterArcsec(double delta);

} // namespace bsv
