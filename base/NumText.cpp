/*
 * Converts between numbers and their text without any locale. Formatting goes through
 * std::to_chars, and parsing goes through a hand check followed by std::from_chars. TryStrToFloat
 * first tries the exact fast path of ScanPlainDecimalField on the whole string, and only otherwise
 * validates the characters and calls from_chars. TryStrToInt relies on TryStrToInt64 for both
 * decimal and "$" hexadecimal text. StrToFloat and StrToInt turn a nullopt from these into a
 * ConvertError.
 */
#include "base/NumText.h"
#include "base/Errors.h"
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace bsv {

std::string_view TrimView(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    // Bytes are compared unsigned, so UTF-8 bytes of 0x80 and up count as text; only control
    // characters and space are cut.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

static std::string padLeft(std::string s, int width)
{
    if (width > 0 && static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string FormatFixed(double v, int decimals, int width)
{
    // Infinity and NaN skip to_chars and get the same spellings FloatToStr uses.
    if (!std::isfinite(v))
        return padLeft(std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF"), width);
    // A negative decimal count behaves like "%.0f".
    if (decimals < 0)
        decimals = 0;
    // When the fixed text does not fit in 400 bytes, to_chars reports an error and "?" is
    // returned.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return padLeft("?", width);
    std::string s(buf, r.ptr);
    // -0.0 and small negatives that round to zero print as a plain zero: a
    // dip of "-0.0'" reads as a correction that is not there.
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return padLeft(std::move(s), width);
}

std::string FormatInt(std::int64_t v, int width, bool zeroPad)
{
    // An int64 needs at most 20 characters with its sign, so 32 bytes always suffice here.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (zeroPad) {
        // Like "%.Nd": at least `width` digits, the sign not counted.
        bool neg = v < 0;
        // The sign stays out of the padding: -5 at width 3 gives "5", then "005", then "-005".
        std::string digits = neg ? s.substr(1) : s;
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
        return (neg ? "-" : "") + digits;
    }
    return padLeft(s, width);
}

std::string FloatToStr(double v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
    // Both +0.0 and -0.0 compare equal to 0 and print as "0", with no sign.
    if (v == 0)
        return "0";
    char buf[64];
    // 15 significant digits, then strip what is not needed.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string sci(buf, r.ptr); // d.ddddddddddddddde[+-]xx
    auto epos = sci.find('e');
    // The exponent places the first significant digit. For example, 1234.5 gives
    // "1.23450000000000e+03" and exp 3.
    int exp = std::atoi(sci.c_str() + epos + 1);
    std::string mant = sci.substr(0, epos);
    bool neg = mant[0] == '-';
    if (neg)
        mant.erase(0, 1);
    std::string digits;
    for (char c : mant)
        if (c != '.')
            digits += c;
    // Trailing zeros go, but at least one digit stays; 1234.5 leaves "12345".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    // Exponents of 15 and up, or below -5, use E notation: 1.5e-7 gives "1.5E-7".
    if (exp >= 15 || exp < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    } else if (exp < 0) {
        // A negative exp puts -exp-1 zeros after the point: 0.00123 (exp -3) becomes "0." + "00" +
        // "123".
        out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    } else {
        // exp+1 digits go before the point: 1234.5 becomes "1234.5", while 1200 pads "12" with
        // zeros to "1200".
        std::size_t intLen = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= intLen)
            out = digits + std::string(intLen - digits.size(), '0');
        else
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
    return neg ? "-" + out : out;
}

std::optional<double> ScanPlainDecimalField(std::string_view s, std::size_t &pos)
{
    // Indexed by the count of decimals, which the digit limit keeps within 0..15.
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::size_t MaxDigits = 15; // below 2^53: every such integer is a double
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; }; // as TrimView
    const std::size_t n = s.size();
    // Scanning works on a copy, and pos is written back only on success, so a failed scan leaves
    // the caller's position untouched.
    std::size_t i = pos;
    while (i < n && blank(s[i]))
        ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    // Unsigned: a run of too many digits wraps harmlessly before it is refused.
    std::uint64_t digits = 0;
    const auto readDigits = [&] {
        const std::size_t from = i;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
            digits = digits * 10 + std::uint64_t(s[i] - '0');
        return i - from;
    };
    std::size_t count = readDigits(), decimals = 0;
    // A point counts only after an integer digit, so ".5" ends with count 0 and fails below.
    if (count > 0 && i < n && s[i] == '.') {
        ++i;
        decimals = readDigits();
        if (decimals == 0)
            return std::nullopt; // "5."
        count += decimals;
    }
    if (count == 0 || count > MaxDigits)
        return std::nullopt;
    while (i < n && blank(s[i]))
        ++i;
    // After trailing blanks, the field must end at the end of s or at a ';'. pos stops on that
    // ';', not past it.
    if (i < n && s[i] != ';')
        return std::nullopt;
    pos = i;
    // Both operands are exact doubles: the quotient is correctly rounded.
    const double v = double(digits) / PowersOfTen[decimals];
    // " -48.52 ;" reads digits 4852 with 2 decimals, so v = 4852/1e2, and -48.52 is returned with
    // pos on the ';'.
    return neg ? -v : v;
}

std::optional<double> TryStrToFloat(std::string_view s)
{
    // The fast path counts only when it consumes all of s; a stop at ';' or elsewhere falls
    // through to the full check.
    std::size_t end = 0;
    if (const auto v = ScanPlainDecimalField(s, end); v && end == s.size())
        return v;
    s = TrimView(s);
    if (s.empty())
        return std::nullopt;
    bool neg = false;
    // The sign is stripped here and applied at the end, because from_chars does not accept a
    // leading '+'.
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // Only digits, one '.', and an exponent: from_chars alone would accept
    // "inf", "nan" and hexadecimal forms.
    bool digit = false, dot = false, exp = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot && !exp) {
            dot = true;
        } else if ((c == 'e' || c == 'E') && digit && !exp) {
            exp = true;
            // An exponent needs a character after 'e' and its sign, so "1e" and "1e+" fail here.
            if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-'))
                ++i;
            if (i + 1 >= s.size())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // A sign alone or a lone "." has no digit and fails.
    if (!digit)
        return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    // A result that is not finite is refused, so inf is never returned.
    if (!std::isfinite(v))
        return std::nullopt;
    return neg ? -v : v;
}

double StrToFloat(std::string_view s)
{
    if (auto v = TryStrToFloat(s))
        return *v;
    throw ConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

std::optional<std::int64_t> TryStrToInt64(std::string_view s)
{
    s = TrimView(s);
    if (s.empty())
        return std::nullopt;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // "$" starts up to 16 hexadecimal digits read as uint64 and cast to int64, so
    // "$FFFFFFFFFFFFFFFF" is -1; a sign before "$" negates the result.
    if (!s.empty() && s[0] == '$') {
        s.remove_prefix(1);
        if (s.empty() || s.size() > 16)
            return std::nullopt;
        std::uint64_t u = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), u, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
            return std::nullopt;
        std::int64_t v = static_cast<std::int64_t>(u);
        return neg ? -v : v;
    }
    // A digit must follow the sign, so "--5" and "+-5" fail.
    if (s.empty() || s[0] < '0' || s[0] > '9')
        return std::nullopt;
    std::uint64_t u = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), u, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    // The magnitude may reach 2^63 only when negative: "-9223372036854775808" passes, and 0 - u
    // wraps to INT64_MIN.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (neg ? 1 : 0))
        return std::nullopt;
    return neg ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
}

std::optional<std::int32_t> TryStrToInt(std::string_view s)
{
    std::string_view t = TrimView(s);
    std::string_view body = t;
    if (!body.empty() && (body[0] == '+' || body[0] == '-'))
        body.remove_prefix(1);
    if (!body.empty() && body[0] == '$') {
        // "$" with 1 to 8 hex digits wraps into int32: "$FFFFFFFF" is -1.
        if (body.size() < 2 || body.size() > 9)
            return std::nullopt;
        // The trimmed text, sign included, is read as int64 and only its low 32 bits are kept, so
        // "-$1" gives -1.
        auto v = TryStrToInt64(t);
        if (!v)
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
    }
    auto v = TryStrToInt64(t);
    // Decimal text is range-checked instead of wrapped, so "2147483648" fails.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::int32_t StrToInt(std::string_view s)
{
    if (auto v = TryStrToInt(s))
        return *v;
    throw ConvertError("'" + std::string(s) + "' is not a valid integer value");
}

} // namespace bsv
