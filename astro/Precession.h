#pragma once
// Rigorous precession of the equator and equinox from J2000.0 (IAU 1976:
// J. H. Lieske et al., Astron. Astrophys. 58, 1-16, 1977; the angles zeta,
// z and theta as given by J. Meeus, Astronomical Algorithms, 21.2), and the
// direction vectors it acts on.
namespace bsv {

using Vector3 = double[3];
using Matrix3 = double[3][3];

// The rotation from the mean equator and equinox of J2000.0 to those of T
// (Julian centuries of dynamical time from J2000.0).
void PrecessionFromJ2000(double T, Matrix3 &m);

// The unit vector of right ascension and declination (degrees).
void DirectionOf(double ra, double dec, Vector3 &p);

// Right ascension (degrees, 0..360) and declination (degrees) of a vector
// of any length (not the null vector).
void RADecOf(const Vector3 &p, double &ra, double &dec);

// out = m p.
void Rotate(const Matrix3 &m, const Vector3 &p, Vector3 &out);

} // namespace bsv
