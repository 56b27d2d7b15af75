#pragma once
#include <cmath>

namespace bsv::test {

// a - b in degrees, folded into [-180, 180).
inline double AngleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d >= 180.0)
        d -= 360.0;
    if (d < -180.0)
        d += 360.0;
    return d;
}

} // namespace bsv::test
