#pragma once
// Sight reduction: from an assumed position, a body's GHA and declination
// and the observed altitude to computed altitude, local hour angle,
// intercept and azimuth.
namespace bsv {

// Inputs in degrees: declination (+N), GHA, latitude (+N), longitude (+W),
// observed altitude Ho. Outputs: Hc (degrees), LHA = GHA - longitude brought
// into [0, 360] (degrees), intercept (nautical miles, positive towards the
// body), aboveHorizon (sin Hc >= 0) and Zn (degrees true).
// Throws Error("Error calculating do Z: Sin(PA)=0") at declination +-90 and
// Error("Error calculating do Z: x=0") when the azimuth formula's
// denominator vanishes (declination 0 seen from the equator at LHA 90).
// Hc, intercept and the flag are already set when it throws; LHA is then
// still the unreduced GHA - longitude, and Zn is 0.
void SightReduction(double dec, double gha, double lat, double lon, double ho, double &hc,
                    double &lha, double &intercept, bool &aboveHorizon, double &zn);

// The same for the sky views (star finder, body data), which must not fail
// on the equator: where SightReduction throws "x=0" with the body off the
// meridian, this gives Zn 270 for LHA in (0, 180) and 90 for LHA in
// (180, 360). It still throws at declination +-90 and for a body exactly at
// the zenith or nadir, where no azimuth exists.
void SightReductionNoRaise(double dec, double gha, double lat, double lon, double ho, double &hc,
                           double &lha, double &intercept, bool &aboveHorizon, double &zn);

} // namespace bsv
