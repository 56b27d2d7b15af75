#pragma once
// Degree trigonometry, Julian day, angle and time text, and the sailings.
//
// All angles are doubles in degrees unless a name says radians. Latitudes
// and declinations are positive north, longitudes positive west. Every
// routine is a pure function; a division by zero or an invalid operation
// throws MathError, because C++ would otherwise carry inf or NaN on silently.
#include <string>
#include <string_view>

namespace bsv {

// ---- numeric routines ----------------------------------------------------

// x / |x|, and 1 for x = 0.
double Sign(double x);

// Julian day of a date of the proleptic Gregorian calendar (the one the date
// edits show) and a time in hours UT (any sign and size), exact for every
// year: from 1801-03-01 to 2099-12-31 it is, bit for bit, the 367-times-year
// count, which is exact only there. Y, M, D are whole numbers, M 1..12 (a
// day past the month's end runs on into the next); anything else throws
// MathError.
double JulianDay(double year, double month, double day, double hoursUT);
// (JulianDay - 2451545.0) / 36525.
double JulianCenturies(double year, double month, double day, double hoursUT);

// Brings value into the closed interval [0, range]: a value already inside
// is left alone, a larger one ends in (0, range] (720 -> 360 under 360), a
// negative one in [0, range) (-360 -> 0, -10 -> 350). Throws MathError for a
// non-finite value or a range that is not positive.
void NormalizeAngle(double &value, double range);
void Normalize360(double &angle);
void Normalize24(double &hours);
// Trunc(Normalize360(angle) / 90) + 1 on a copy: 1..4, and 5 for exactly 360.
int Quadrant(double angle);

double RadToDeg(double x);
double DegToRad(double x);

// Sine and cosine of degrees, exact at multiples of 90 (cos 90 = 0,
// sin 180 = 0): the argument is reduced in degrees to within 45 of a
// multiple of 90 before it is converted to radians, so symmetric arguments
// give bit-identical results (TanD(100) == TanD(280)).
double SinD(double deg);
double CosD(double deg);
// SinD / CosD; throws MathError("Division by zero") at odd multiples of 90.
double TanD(double deg);
// CosD / SinD; throws MathError("Division by zero") at multiples of 180.
double CotD(double deg);

// Arctangent in degrees, -90..90.
double ArcTanD(double x);
// Inverse sine and cosine. An argument at most 1e-12 beyond +-1 (a rounding
// error) is taken as +-1; further out throws MathError.
double ArcSinRad(double x); // radians, -pi/2..pi/2
double ArcCosR(double x);   // radians, 0..pi
double ArcSinD(double x);   // degrees, -90..90
double ArcCosD(double x);   // degrees, 0..180
// Quadrant arctangent in degrees, [0, 360), y the sine side. x = 0 gives 90
// for y > 0 and 270 for y < 0; x = y = 0 throws MathError.
double ArcTan2D(double y, double x);

// The tolerance of the "is zero" tests of the computations (|x| < 1e-10).
constexpr double TrigZeroTolerance = 1e-10;
inline bool IsZero(double x) { return x < TrigZeroTolerance && x > -TrigZeroTolerance; }

// Remainder of x in [0, m) for x >= 0 and in (0, m] for x < 0: a negative
// whole multiple of m gives m (FMod(-360, 360) = 360). Throws MathError for
// m = 0 or a non-finite argument.
double FMod(double x, double m);

// ---- angle and time text --------------------------------------------------
// Text is UTF-8; the degree sign is U+00B0.

extern const char *const DegreeSign; // "°"

// Degrees to width 2, the degree sign, minutes "%5.2f" with a leading blank
// made "0", an apostrophe and pair[0] (angle >= 0) or pair[1] (negative):
// 5.12083, "NS" -> " 5°07.25'N". Pairs: "NS", "WE", and " -" for altitudes.
// Minutes are rounded to the shown decimals before they carry into the
// degrees, so 5.999999 shows " 6°00.00'N". At most 20 characters.
std::string AngleToStrDM2(double angle, std::string_view pair);
// As AngleToStrDM2 with minutes "%4.1f": " 5°07.3'N". dm receives the
// signed D.MM value from the unrounded minutes (5.5 -> 5.30).
std::string AngleToStrDM1(double angle, std::string_view pair, double &dm);
std::string AngleToStrDM1(double angle, std::string_view pair);
// An angle that runs 0..360 (GHA, LHA, SHA) as AngleToStrDM1 with the pair
// " -": one that rounds to 360°00.0' reads " 0°00.0' ", since 360 is 0; the
// carry of 59.95' into the degrees below it stays (12.99917 -> "13°00.0' ").
std::string HourAngleToStrDM1(double angle);

// "hh:mm:ss" with blank-padded hours, then a blank and a sign character
// (blank, or "O" for negative): 12.0858 -> "12:05:09  ", -3 -> " 3:00:00 O".
// hms receives the signed H.MMSS value.
std::string HoursToHMS(double hours, double &hms);
std::string HoursToHMS(double hours);
// "hh:mm", a blank and a blank or "*" for negative.
std::string HoursToHM(double hours);

// A time in hours rounded to whole units of unitSeconds (1: the second of
// HoursToHMS, 60: the minute of HoursToHM) and only then split into whole
// days and the time of that day, 0 <= Hours < 24: so 23:59:59.6 shown to
// the second is 0:00:00 of the next day (Days 1), and -0:00:00.3 is 0:00:00
// of the day itself. Throws MathError for a non-finite time.
struct TTimeOfDay {
    int Days;     // -1: the day before, 1: the next day, ...
    double Hours; // a whole number of units
};
TTimeOfDay RoundedTimeOfDay(double hours, int unitSeconds);
// A right ascension in degrees as HoursToHMS text, reduced into the day once
// rounded to the second: 359.999 degrees reads " 0:00:00  ", not 24:00:00.
std::string RightAscensionToHMS(double ra);

// Parses "12°30.5'S" style text: whole degrees before the degree sign
// (empty counts as 0), then minutes (digits and "." or ","); an "E" or "S"
// after the sign makes the result negative, other characters are ignored.
// The degree sign may be U+00B0 or a lone Latin-1 byte 0xB0. Throws
// ConvertError for a missing sign or a bad number; the message names the text.
double StrToAngle(std::string_view text);

// An angle that runs 0..360 (GHA, SHA) as the almanac prints it: "%3d"
// degrees, a blank, "%4.1f" minutes zero-filled: 12.0883 -> " 12 05.3". It
// reads 0°00.0' to 359°59.9': one that rounds to 360 prints "  0 00.0".
std::string AngleToAlmanacStr(double angle);
// "N" or "S", "%2d" degrees of |dec|, a blank, minutes: 5.0533 -> "N 5 03.2".
std::string DeclToAlmanacStr(double dec);

// ---- longitudes -------------------------------------------------------------
// Every reduction of a longitude goes through one normalisation and one
// difference, both exact (whole turns leave no rounding behind); the rest
// are built on them. Degrees, west-positive.

// The longitude in (-180, 180]: 190 W is 170 E (-170), 180 E is 180 W (180).
double WrapLongitude(double lon);
// lon1 - lon2 the shorter way round, in (-180, 180]: 179 W less 179 E is -2;
// half a turn either way is +180.
double LonDifference(double lon1, double lon2);
// Of lon and its copies whole turns apart, the one nearest ref: ref +
// LonDifference(lon, ref), where a copy exactly half a turn from ref is
// taken on lon's side of it. lon itself comes back unchanged when it is
// that copy, so LonNear(lon, 0) keeps any longitude within -180..180 as it
// is (-180 included) and brings others into that range. A non-finite lon or
// ref gives lon.
double LonNear(double lon, double ref);

// ---- sailings ---------------------------------------------------------------
// Positions in degrees (latitude +N, longitude +W), courses true 0..360,
// distances in nautical miles; origin before destination, latitude first.

// Plane sailing with the departure taken at the first latitude, across the
// shorter longitude difference.
double PlaneSailingDist(double lat1, double lon1, double lat2, double lon2);

// Great-circle initial course and distance. status 0 on success; 1 when the
// destination is at a pole (course 0, distance still valid) or the
// computation fails.
void GreatCircle(double lat1, double lon1, double lat2, double lon2,
                 double &course, double &distance, int &status);

// Latitude at longitude lon on the great circle through both points.
// status 1 (lat untouched) when the points share a meridian or the result
// is not finite.
void GreatCircleLatAt(double lat1, double lon1, double lat2, double lon2, double lon,
                      double &lat, int &status);

// Rhumb-line (Mercator) course and distance; status 2 when the computation
// fails (a pole, a zero cosine). Southward legs have a positive distance.
void RhumbLine(double lat1, double lon1, double lat2, double lon2,
               double &course, double &distance, int &status);

// Position reached on a rhumb line; lon2 in (-180, 180]. status 1 (lat2 and
// lon2 untouched) when the computation fails: a latitude at or beyond a
// pole, a longitude past the largest double.
void RhumbLineDest(double lat1, double lon1, double distance, double course,
                   double &lat2, double &lon2, int &status);
// The same, throwing MathError where RhumbLineDest gives status 1: "Division
// by zero" at a pole, "Invalid floating point operation" beyond one,
// "Floating point overflow" for a longitude too far to hold.
void RhumbLinePosition(double lat1, double lon1, double distance, double course, double &lat2, double &lon2);

} // namespace bsv
