#pragma once
// Radian helpers and polynomials shared by the nutation and lunar series.
// Pure functions; angles in radians.

namespace bsv {

// Arcsine: exactly +-pi/2 for x = +-1, else arctan(x / sqrt(1 - x^2)). An
// argument at most 1e-12 beyond +-1 (a rounding error) is taken as +-1;
// further out throws MathError.
double ArcSinR(double x);

// Quadrant arctangent in (-pi, pi], y the sine side; 0 when both are 0.
// y = 0 with x < 0 gives pi (also for y = -0).
double ArcTan2R(double y, double x);

// angle reduced into [0, 2pi).
double Mod2Pi(double angle);

// sines[k - 1] = sin(k x), cosines[k - 1] = cos(k x) for k = 1..n, by the
// addition formulas from one sine and one cosine.
void SinCosMultiples(int n, double x, double *sines, double *cosines);

// The sines and cosines of the multiples 1..N of one argument, so a series
// pays one sine and one cosine per argument rather than one per term.
template <int N>
struct SinCosTable {
    double s[N];
    double c[N];

    void Build(double x) { SinCosMultiples(N, x, s, c); }

    // Turns (sine, cosine) of an angle into those of the angle plus k times
    // the argument, for |k| <= N; k = 0 leaves them alone.
    void AddMultiple(double &sine, double &cosine, int k) const
    {
        if (k == 0)
            return;
        const int i = (k < 0 ? -k : k) - 1;
        const double sk = k < 0 ? -s[i] : s[i];
        const double ck = c[i];
        const double ns = sine * ck + cosine * sk;
        cosine = cosine * ck - sine * sk;
        sine = ns;
    }
};

// c[0] + c[1] T + c[2] T^2 + c[3] T^3.
double PolyCubic(const double c[4], double T);
// c[0] + c[1] T + ... + c[4] T^4, by Horner's rule.
double PolyQuartic(const double c[5], double T);

} // namespace bsv
