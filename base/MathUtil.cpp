#include "base/MathUtil.h"
#include "base/Errors.h"
#include <cfenv>
#include <limits>

namespace bsv {

static void checkIntRange(double x)
{
    if (!std::isfinite(x))
        throw MathError::invalidOperation();
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (x >= 9223372036854775808.0 || x < -9223372036854775808.0)
        throw MathError("Floating point overflow");
}

std::int64_t Round(double x)
{
    checkIntRange(x);
    // nearbyint follows the rounding mode, which is never changed from
    // FE_TONEAREST: ties go to the even neighbour.
    return static_cast<std::int64_t>(std::nearbyint(x));
}

std::int64_t Trunc(double x)
{
    checkIntRange(x);
    return static_cast<std::int64_t>(std::trunc(x));
}

double CheckFinite(double x)
{
    if (std::isnan(x))
        throw MathError::invalidOperation();
    if (std::isinf(x))
        throw MathError("Floating point overflow");
    return x;
}

} // namespace bsv
