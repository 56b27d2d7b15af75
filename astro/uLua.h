#pragma once
// The Moon's apparent geocentric place for the body objects.

namespace bsv {

// Apparent right ascension and declination (degrees; nutation applied, no
// aberration, no topocentric correction), horizontal parallax (degrees) and
// semidiameter (arcminutes). T in Julian centuries from J2000.0.
void MoonApparent(double T, double &ra, double &dec, double &horizParallax,
                  double &semiDiameter);

} // namespace bsv
