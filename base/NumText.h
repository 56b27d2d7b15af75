#pragma once
// Locale-free number text. Every number written to a file, grid, label or
// printer goes through here, never printf or iostreams, so a user's locale
// (decimal comma) can never change what the program writes or reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bsv {

// printf-style "%<width>.<decimals>f": rounds the exact binary value half to
// even, pads with blanks on the left up to width (never cuts). A value that
// shows as zero has no sign: -0.0 and -0.04 at one decimal are "0.0".
std::string FormatFixed(double v, int decimals, int width = 0);
// "%<width>d" (blank-padded) or, with zeroPad, "%.<width>d" (at least width
// digits, the sign not counted: -5 at 2 is "-05").
std::string FormatInt(std::int64_t v, int width = 0, bool zeroPad = false);
// Shortest text of at most 15 significant digits without trailing zeros
// (0.1 + 0.2 gives "0.3", 1e20 gives "1E20").
std::string FloatToStr(double v);
inline std::string IntToStr(std::int64_t v) { return FormatInt(v); }

// Parsing: blanks and control characters at both ends are ignored; an optional
// sign ("+" too), digits, at most one ".", an optional exponent. Anything else
// (thousands separators, "inf", "nan", hex floats, trailing text) fails.
std::optional<double> TryStrToFloat(std::string_view s);
// The plain decimal fields files are full of ("  48.52341", "-5", "123"):
// blanks around, an optional sign, at most 15 digits and a point, if any,
// between two of them. Reads the field that starts at s[pos] and ends at
// the next ';' or the end of s, to the very double TryStrToFloat gives it
// (the digits as an integer and the power of ten are exact doubles, and one
// division of exact values is correctly rounded), and moves pos to that ';'
// or end. nullopt, pos unchanged, for any other form, which only
// TryStrToFloat can judge ("1e3", "5.", "12abc").
std::optional<double> ScanPlainDecimalField(std::string_view s, std::size_t &pos);
// Throws ConvertError("'<s>' is not a valid floating point value").
double StrToFloat(std::string_view s);
// Decimal, or "$" with 1 to 8 hexadecimal digits wrapped into int32
// ("$FFFFFFFF" is -1). Decimal values must fit int32.
std::optional<std::int32_t> TryStrToInt(std::string_view s);
// Throws ConvertError("'<s>' is not a valid integer value").
std::int32_t StrToInt(std::string_view s);
std::optional<std::int64_t> TryStrToInt64(std::string_view s);

// Trims blanks and control characters (<= ' ') at both ends.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

} // namespace bsv
