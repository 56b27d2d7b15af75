#include "astro/Trigonom.h"

#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <cmath>
#include <numbers>

namespace bsv {

namespace {

constexpr double Pi = std::numbers::pi;

void requireFinite(double x)
{
    if (!std::isfinite(x))
        throw MathError::invalidOperation();
}

// Reduces degrees to r in [-45, 45] and the multiple q (0..3) of 90 it lies
// next to, so that deg = 90 q + r (mod 360). fmod and the subtraction are
// exact, which is what makes SinD/CosD exact at the multiples of 90.
void reduceDegrees(double deg, int &q, double &r)
{
    requireFinite(deg);
    double a = std::fmod(deg, 360.0);
    if (a < 0)
        a += 360.0;
    double n = std::nearbyint(a / 90.0);
    r = a - 90.0 * n;
    q = static_cast<int>(n) % 4;
}

} // namespace

// ---- numeric routines ----------------------------------------------------

double Sign(double x) { return x == 0 ? 1.0 : x / std::fabs(x); }

double JulianDay(double year, double month, double day, double hoursUT)
{
    auto whole = [](double x, double limit) { return std::fabs(x) <= limit && x == std::trunc(x); };
    if (!whole(year, 1e7) || !whole(day, 1e7) || !whole(month, 12) || month < 1)
        throw MathError::invalidOperation();
    // JD 2415018.5 is 1899-12-30 0h, day 0 of the count. The sum of the
    // whole days is exact, so only the hours round, once, as they did in the
    // 367-times-year count.
    const double days = static_cast<double>(
        CivilDayNumber(static_cast<long long>(year), static_cast<int>(month), static_cast<long long>(day)));
    return 2415018.5 + days + hoursUT / 24.0;
}

double JulianCenturies(double year, double month, double day, double hoursUT)
{
    return (JulianDay(year, month, day, hoursUT) - 2451545.0) / 36525.0;
}

void NormalizeAngle(double &value, double range)
{
    requireFinite(value);
    if (!std::isfinite(range) || range <= 0)
        throw MathError::invalidOperation();
    if (value >= 0 && value <= range)
        return;
    // Closed form of "add the step until inside": above the range the result
    // lands in (0, range], below zero in [0, range). fmod is exact.
    double r = std::fmod(value, range);
    if (value > range)
        value = (r == 0) ? range : r;
    else
        value = (r == 0) ? 0.0 : r + range;
}

void Normalize360(double &angle) { NormalizeAngle(angle, 360.0); }
void Normalize24(double &hours) { NormalizeAngle(hours, 24.0); }

int Quadrant(double angle)
{
    Normalize360(angle);
    return static_cast<int>(std::trunc(angle / 90.0)) + 1;
}

double RadToDeg(double x) { return x * 180.0 / Pi; }
double DegToRad(double x) { return x * Pi / 180.0; }

double SinD(double deg)
{
    int q;
    double r;
    reduceDegrees(deg, q, r);
    const double rr = DegToRad(r);
    double v = 0;
    switch (q) {
    case 0: v = std::sin(rr); break;
    case 1: v = std::cos(rr); break;
    case 2: v = -std::sin(rr); break;
    default: v = -std::cos(rr); break;
    }
    return v + 0.0; // no negative zero: later sign tests and atan see +0
}

double CosD(double deg)
{
    int q;
    double r;
    reduceDegrees(deg, q, r);
    const double rr = DegToRad(r);
    double v = 0;
    switch (q) {
    case 0: v = std::cos(rr); break;
    case 1: v = -std::sin(rr); break;
    case 2: v = -std::cos(rr); break;
    default: v = std::sin(rr); break;
    }
    return v + 0.0;
}

double TanD(double deg)
{
    const double c = CosD(deg);
    if (c == 0)
        throw MathError::divisionByZero();
    return SinD(deg) / c;
}

double CotD(double deg)
{
    const double s = SinD(deg);
    if (s == 0)
        throw MathError::divisionByZero();
    return CosD(deg) / s;
}

double ArcTanD(double x)
{
    requireFinite(x);
    return RadToDeg(std::atan(x));
}

namespace {
// A value a rounding error past +-1 (a point to itself, a body at the
// zenith) is taken as +-1; anything further is a real domain error.
double clampUnit(double x)
{
    requireFinite(x);
    constexpr double slack = 1e-12;
    if (x > 1.0) {
        if (x > 1.0 + slack)
            throw MathError::invalidOperation();
        return 1.0;
    }
    if (x < -1.0) {
        if (x < -1.0 - slack)
            throw MathError::invalidOperation();
        return -1.0;
    }
    return x;
}
} // namespace

double ArcSinRad(double x)
{
    x = clampUnit(x);
    if (x == 1.0)
        return Pi / 2;
    if (x == -1.0)
        return -Pi / 2;
    return std::asin(x);
}

double ArcCosR(double x)
{
    x = clampUnit(x);
    if (x == 0)
        return Pi / 2;
    return std::acos(x);
}

double ArcSinD(double x)
{
    x = clampUnit(x);
    // Exact ends: 90 - ArcCosD(1) must be 90, not 89.99999999999999.
    if (x == 1.0)
        return 90.0;
    if (x == -1.0)
        return -90.0;
    if (x == 0)
        return 0.0;
    return RadToDeg(ArcSinRad(x));
}

double ArcCosD(double x)
{
    x = clampUnit(x);
    if (x == 1.0)
        return 0.0;
    if (x == -1.0)
        return 180.0;
    if (x == 0)
        return 90.0;
    return RadToDeg(ArcCosR(x));
}

double ArcTan2D(double y, double x)
{
    requireFinite(y);
    requireFinite(x);
    if (x == 0) {
        if (y > 0)
            return 90.0;
        if (y < 0)
            return 270.0;
        throw MathError::invalidOperation();
    }
    const double a = ArcTanD(y / x);
    double r;
    if (x < 0)
        r = a + 180.0;
    else if (y >= 0)
        r = a;
    else
        r = a + 360.0;
    // A tiny negative a rounds a + 360 up to 360; the range is [0, 360).
    if (r >= 360.0)
        r = 0.0;
    return r + 0.0;
}

double FMod(double x, double m)
{
    requireFinite(x);
    requireFinite(m);
    if (m == 0)
        throw MathError::divisionByZero();
    if (x >= 0)
        return x - m * std::trunc(x / m);
    return x + m * (std::trunc(-x / m) + 1.0);
}

// ---- angle and time text --------------------------------------------------

const char *const DegreeSign = "\xC2\xB0";

namespace {

// The minutes field: rounded to the shown decimals, a leading blank made "0".
// Returns true when the rounded minutes reach 60 (the caller carries).
bool minutesText(double minutes, int decimals, std::string &out)
{
    const int width = decimals + 3;
    out = FormatFixed(minutes, decimals, width);
    bool carry = false;
    if (out.rfind("60", 0) == 0) {
        // 59.996 shown with two decimals is 60.00: carry into the degrees.
        carry = true;
        out = FormatFixed(0.0, decimals, width);
    }
    if (!out.empty() && out[0] == ' ')
        out[0] = '0';
    return carry;
}

char pairLetter(std::string_view pair, bool negative)
{
    const std::size_t i = negative ? 1 : 0;
    return i < pair.size() ? pair[i] : '\0';
}

// True when a number text shows only zeros ("00.0", " 0", "0:00:00").
bool showsZero(std::string_view text) { return text.find_first_of("123456789") == std::string_view::npos; }

// A whole turn as shown is none: an angle that runs 0..360 (an hour angle)
// and rounds to 360 at the shown decimals reads 0, as an almanac prints it.
double lessWholeTurn(double shownDegrees) { return shownDegrees == 360.0 ? 0.0 : shownDegrees; }

std::string angleText(double angle, std::string_view pair, int decimals, double *dm, bool hourAngle = false)
{
    requireFinite(angle);
    const bool negative = angle < 0;
    const double a = std::fabs(angle);
    double d = static_cast<double>(Trunc(a));
    double minutes = (a - d) * 60.0;
    if (minutes >= 60.0) {
        minutes -= 60.0;
        d += 1.0;
    }
    if (dm)
        *dm = (minutes / 100.0 + d) * (negative ? -1.0 : 1.0);
    std::string mins;
    if (minutesText(minutes, decimals, mins))
        d += 1.0;
    if (hourAngle)
        d = lessWholeTurn(d);
    // A value shown as 0°00.0' takes the first letter: a zero has no sign.
    // Nor has half a turn: the meridian of 180 is written west, as
    // WrapLongitude keeps it, whichever side rounding left it on.
    const char letter = pairLetter(pair, negative && !((d == 0 || d == 180) && showsZero(mins)));
    std::string s = FormatInt(static_cast<std::int64_t>(d), 2) + DegreeSign + mins + "'";
    if (letter)
        s += letter;
    return Utf8Left(s, 20);
}

} // namespace

std::string AngleToStrDM2(double angle, std::string_view pair)
{
    return angleText(angle, pair, 2, nullptr);
}

std::string AngleToStrDM1(double angle, std::string_view pair, double &dm)
{
    return angleText(angle, pair, 1, &dm);
}

std::string AngleToStrDM1(double angle, std::string_view pair)
{
    return angleText(angle, pair, 1, nullptr);
}

std::string HourAngleToStrDM1(double angle)
{
    return angleText(angle, " -", 1, nullptr, true);
}

std::string HoursToHMS(double hours, double &hms)
{
    requireFinite(hours);
    const bool negative = hours < 0;
    const double x = std::fabs(hours);
    std::int64_t h = Trunc(x);
    std::int64_t m = Trunc((x - static_cast<double>(h)) * 60.0);
    std::int64_t s = Round(((x - static_cast<double>(h)) * 60.0 - static_cast<double>(m)) * 60.0);
    if (s >= 60) {
        s -= 60;
        m += 1;
    }
    if (m >= 60) {
        m -= 60;
        h += 1;
    }
    hms = (static_cast<double>(h) + static_cast<double>(m) / 100.0 + static_cast<double>(s) / 10000.0)
          * (negative ? -1.0 : 1.0);
    std::string t = FormatInt(h, 2) + ":" + FormatInt(m, 2, true) + ":" + FormatInt(s, 2, true) + " "
                    + (negative && (h | m | s) != 0 ? "O" : " ");
    return Utf8Left(t, 20);
}

std::string HoursToHMS(double hours)
{
    double hms;
    return HoursToHMS(hours, hms);
}

std::string HoursToHM(double hours)
{
    requireFinite(hours);
    const double x = std::fabs(hours);
    std::int64_t h = Trunc(x);
    std::int64_t m = Round((x - static_cast<double>(h)) * 60.0);
    if (m >= 60) {
        m -= 60;
        h += 1;
    }
    std::string t = FormatInt(h, 2) + ":" + FormatInt(m, 2, true) + " " + (hours < 0 && (h | m) != 0 ? "*" : " ");
    return Utf8Left(t, 20);
}

TTimeOfDay RoundedTimeOfDay(double hours, int unitSeconds)
{
    requireFinite(hours);
    const std::int64_t perDay = 86400 / unitSeconds;
    const std::int64_t units = Round(hours * 3600.0 / unitSeconds);
    // Floor division: a negative time belongs to a day before.
    std::int64_t days = units / perDay;
    if (units % perDay < 0)
        --days;
    const std::int64_t inDay = units - days * perDay;
    return {static_cast<int>(days), static_cast<double>(inDay * unitSeconds) / 3600.0};
}

std::string RightAscensionToHMS(double ra)
{
    return HoursToHMS(RoundedTimeOfDay(ra / 15.0, 1).Hours);
}

double StrToAngle(std::string_view text)
{
    // Text normally arrives as UTF-8; a Latin-1 or Windows-1252 string (a
    // lone 0xB0 degree byte) is decoded first so the sign is always U+00B0.
    std::string s = DecodeText(text);
    s = Utf8Left(Trim(s), 20);
    const std::size_t pos = s.find(DegreeSign);
    if (pos == std::string::npos) {
        std::string msg = "\"Invalid angle format (missing " + std::string(DegreeSign) + "): " + s;
        throw ConvertError(Utf8Left(msg, 54));
    }
    std::string degText = s.substr(0, pos);
    if (Trim(degText).empty())
        degText = "0";
    const double degrees = StrToInt(degText);

    std::string minText;
    bool negative = false;
    for (std::size_t i = pos + 2; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c == ',')
            c = '.';
        if ((c >= '0' && c <= '9') || c == '.') {
            if (minText.size() < 20)
                minText += c;
        } else if (c == 'E' || c == 'S') {
            negative = true;
        }
    }
    const double minutes = StrToFloat(minText);
    return (degrees + minutes / 60.0) * (negative ? -1.0 : 1.0);
}

namespace {
std::string almanacText(double angle, int degWidth, bool hourAngle)
{
    requireFinite(angle);
    double d = static_cast<double>(Trunc(angle));
    std::string mins = FormatFixed(Frac(angle) * 60.0, 1, 4);
    if (mins.rfind("60", 0) == 0) {
        // 12.99917 is 13 00.0, not 12 60.0.
        d += 1.0;
        mins = FormatFixed(0.0, 1, 4);
    }
    if (hourAngle)
        d = lessWholeTurn(d);
    for (std::size_t i = 0; i < mins.size() && mins[i] != '.'; ++i)
        if (mins[i] == ' ')
            mins[i] = '0';
    return FormatInt(static_cast<std::int64_t>(d), degWidth) + " " + mins;
}
} // namespace

std::string AngleToAlmanacStr(double angle) { return almanacText(angle, 3, true); }

std::string DeclToAlmanacStr(double dec)
{
    requireFinite(dec);
    const std::string text = almanacText(std::fabs(dec), 2, false);
    return std::string(dec >= 0 || showsZero(text) ? "N" : "S") + text;
}

// ---- longitudes -------------------------------------------------------------

double WrapLongitude(double lon)
{
    if (lon > -180.0 && lon <= 180.0)
        return lon; // nearly every longitude: remainder() would give it back
    const double r = std::remainder(lon, 360.0); // [-180, 180], exact
    return r == -180.0 ? 180.0 : r;
}

double LonDifference(double lon1, double lon2) { return WrapLongitude(lon1 - lon2); }

double LonNear(double lon, double ref)
{
    if (!std::isfinite(lon) || !std::isfinite(ref))
        return lon;
    const double d = lon - ref;
    double r = WrapLongitude(d);
    if (r == 180.0 && d < 0)
        r = -180.0; // half a turn west of ref: stay on that side
    // d - r is a whole number of turns, exactly.
    return lon - (d - r);
}

// ---- sailings ---------------------------------------------------------------

double PlaneSailingDist(double lat1, double lon1, double lat2, double lon2)
{
    // The shorter way round: 179.5 W to 179.5 E is one degree.
    const double dep = CosD(lat1) * LonDifference(lon1, lon2) * 60.0;
    const double dlat = (lat1 - lat2) * 60.0;
    return std::sqrt(dep * dep + dlat * dlat);
}

void GreatCircle(double lat1, double lon1, double lat2, double lon2,
                 double &course, double &distance, int &status)
{
    status = 1;
    try {
        const double c1 = 90.0 - lat1, c2 = 90.0 - lat2;
        const double dlon = LonDifference(lon2, lon1); // >= 0: the destination lies west
        const double cosD = CosD(c1) * CosD(c2) + SinD(c1) * SinD(c2) * CosD(dlon);
        distance = ArcCosD(cosD) * 60.0;
        course = 0;
        if (SinD(c2) == 0)
            return; // destination at a pole: the distance stands, no course
        const double v = CosD(c1) * CosD(dlon) - SinD(c1) * (CosD(c2) / SinD(c2));
        const double sinDlon = SinD(dlon);
        if (sinDlon == 0 && v != 0) {
            // On one meridian or on opposite ones: the quotient below loses
            // the side, and -v (cos phi1 tan phi2 - sin phi1 cos dlon) alone
            // says whether the path starts north (over the north pole when
            // the meridians are opposite) or south.
            course = v < 0 ? 0.0 : 180.0;
            status = 0;
            return;
        }
        double t = 0, w = 90.0;
        if (v != 0) {
            t = sinDlon / v;
            w = ArcTanD(t);
        }
        if (dlon >= 0)
            course = (t >= 0) ? w + 180.0 : w + 360.0;
        else
            course = (t >= 0) ? w : w + 180.0;
        CheckFinite(course);
        status = 0;
        if (course == 180.0 && lat1 < lat2)
            course = 0;
    } catch (const MathError &) {
        // status stays 1
    }
}

void GreatCircleLatAt(double lat1, double lon1, double lat2, double lon2, double lon,
                      double &lat, int &status)
{
    status = 1;
    try {
        const double num = CosD(lat2) * SinD(lat1) * SinD(lon - lon2)
                           - CosD(lat1) * SinD(lat2) * SinD(lon - lon1);
        const double den = CosD(lat2) * CosD(lat1) * SinD(lon1 - lon2);
        if (den == 0)
            return;
        const double q = num / den;
        if (!std::isfinite(q))
            return;
        lat = ArcTanD(q);
        status = 0;
    } catch (const MathError &) {
    }
}

namespace {
// Meridional part in radians, ln((sin lat + 1) / cos lat) taken as
// asinh(tan lat): the same value, but odd in lat, so it keeps its digits
// next to the South Pole as next to the North, where 1 + sin lat would lose
// them. Throws at a pole, and past one (a negative cosine).
double meridionalPart(double lat)
{
    const double c = CosD(lat);
    if (c == 0)
        throw MathError::divisionByZero();
    if (c < 0)
        throw MathError::invalidOperation();
    return CheckFinite(std::asinh(SinD(lat) / c));
}
} // namespace

void RhumbLine(double lat1, double lon1, double lat2, double lon2,
               double &course, double &distance, int &status)
{
    status = 1;
    if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(lat2) || !std::isfinite(lon2)) {
        status = 2;
        return;
    }
    const double dlat = std::fabs(lat1 - lat2);
    if (lon1 == lon2) {
        course = (lat2 < lat1) ? 180.0 : 0.0;
        distance = dlat * 60.0;
        status = 0;
        return;
    }
    try {
        // The longitude made good eastward, the shorter way (negative: west);
        // half a turn goes east.
        const double dlonE = DegToRad(LonDifference(lon1, lon2));
        CheckFinite(dlonE);
        const double dpsi = meridionalPart(lat2) - meridionalPart(lat1);
        course = RadToDeg(FMod(std::atan2(dlonE, dpsi), 2 * Pi));
        if (dlat < 1e-10) {
            distance = RadToDeg(CosD(lat1) * std::fabs(dlonE));
        } else {
            // abs: a southward leg has cos(course) < 0 but a positive length.
            const double c = std::fabs(std::cos(DegToRad(course)));
            if (c == 0)
                throw MathError::divisionByZero();
            distance = std::fabs(lat2 - lat1) / c;
        }
        distance = CheckFinite(distance * 60.0);
        CheckFinite(course);
        status = 0;
    } catch (const MathError &) {
        status = 2;
    }
}

void RhumbLinePosition(double lat1, double lon1, double distance, double course, double &lat2, double &lon2)
{
    const double f = distance / 60.0;
    const double la2 = CheckFinite(lat1 + f * CosD(course));
    const double dpsi = meridionalPart(la2) - meridionalPart(lat1);
    double dlon;
    if (std::fabs(CosD(course)) <= 1e-10) {
        const double c = CosD(lat1);
        if (c == 0)
            throw MathError::divisionByZero();
        dlon = f * SinD(course) / c;
    } else {
        dlon = RadToDeg(dpsi) * TanD(course);
    }
    const double lo2 = WrapLongitude(CheckFinite(lon1 - dlon));
    lat2 = la2;
    lon2 = lo2;
}

void RhumbLineDest(double lat1, double lon1, double distance, double course,
                   double &lat2, double &lon2, int &status)
{
    status = 1;
    try {
        RhumbLinePosition(lat1, lon1, distance, course, lat2, lon2);
        status = 0;
    } catch (const MathError &) {
    }
}

} // namespace bsv
