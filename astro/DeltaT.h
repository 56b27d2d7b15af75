#pragma once
// Delta-T = TT - UT, the difference between dynamical time, on which the
// bodies move, and universal time, which follows the Earth's rotation.
// Sidereal time and hour angles stay on UT; the bodies' places are computed
// at TT = UT + Delta-T.
namespace bsv {

// Delta-T in seconds for a decimal year (2024.5 is the middle of 2024).
// From 1972 to the last year of the table in DeltaT.cpp: the observed values
// of the IERS (Earth orientation series C04 and the leap-second table),
// interpolated between 1 Januaries. Before 1972: the piecewise polynomials of
// F. Espenak and J. Meeus, "Five Millennium Canon of Solar Eclipses: -1999 to
// +3000", NASA/TP-2006-214141, section "Polynomial expressions for Delta T",
// which follow the observed values to about a second from 1620. After the
// table: a prediction that starts at the last observed value and rate and
// joins their expression for 2050 onwards.
double DeltaT(double year);

// Julian centuries of dynamical time from J2000.0 for a UT instant (the
// date as whole numbers, hours UT), the T of the body computations.
double DynamicalCenturies(double year, double month, double day, double hoursUT);

} // namespace bsv
