// Number and date text as files bring it: numbers are accepted exactly when
// they follow the grammar (checked here by a reader of its own, with the C
// library's strtod as the value's oracle) and read back from what the writers
// make of them; date-time text is read with the desktop settings and their
// "." and "-" forms, with each field order, and what is accepted is a real
// date that reads back from its own text.
#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bsv;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// [sign] digits [. digits] [e|E [sign] digits], with a digit on one side of the dot.
bool FollowsFloatGrammar(const std::string &t)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i]))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        std::size_t exp = 0;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    return i == t.size();
}

void CheckFloat(const std::string &s)
{
    const std::string t = Trim(s);
    const std::optional<double> v = TryStrToFloat(s);
    errno = 0;
    const double oracle = FollowsFloatGrammar(t) ? std::strtod(t.c_str(), nullptr) : NAN;
    // Beyond double's range (over or under) the reader may refuse; otherwise
    // it takes exactly what follows the grammar.
    const bool outOfRange = errno == ERANGE;
    const bool expect = FollowsFloatGrammar(t) && std::isfinite(oracle);
    if (v.has_value() != expect && !(outOfRange && !v))
        std::abort();
    if (!v)
        return;
    if (*v != oracle)
        std::abort();
    // The 15-digit text reads back to within its precision.
    const std::optional<double> back = TryStrToFloat(FloatToStr(*v));
    if (!back || std::fabs(*back - *v) > std::fabs(*v) * 1e-14)
        std::abort();
    // Fixed text at a few precisions reads back to within half its last unit.
    if (std::fabs(*v) < 1e12)
        for (int d : {0, 1, 2, 5}) {
            const std::optional<double> fixed = TryStrToFloat(FormatFixed(*v, d, 10));
            if (!fixed || std::fabs(*fixed - *v) > 0.5 * std::pow(10.0, -d) * (1 + 1e-9) + std::fabs(*v) * 1e-15)
                std::abort();
        }
}

void CheckInt(const std::string &s)
{
    const std::string t = Trim(s);
    const std::optional<std::int32_t> v = TryStrToInt(s);
    std::optional<std::int64_t> oracle;
    const bool sign = !t.empty() && (t[0] == '+' || t[0] == '-');
    if (t.size() > (sign ? 1u : 0u) && t[sign ? 1 : 0] == '$') {
        // "$" and 1 to 8 hexadecimal digits, a sign allowed before it,
        // wrapped into 32 bits.
        const std::string h = t.substr(sign ? 2 : 1);
        bool ok = !h.empty() && h.size() <= 8;
        for (char c : h)
            ok = ok && IsHex(c);
        const std::int64_t magnitude = ok ? std::int64_t(std::strtoull(h.c_str(), nullptr, 16)) : 0;
        if (ok)
            oracle = std::int32_t(std::uint32_t(std::uint64_t(t[0] == '-' ? -magnitude : magnitude)));
    } else {
        std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
        bool ok = i < t.size() && t.size() - i <= 12;
        for (std::size_t k = i; k < t.size(); ++k)
            ok = ok && IsDigit(t[k]);
        if (ok) {
            const long long x = std::strtoll(t.c_str(), nullptr, 10);
            if (x >= INT32_MIN && x <= INT32_MAX)
                oracle = x;
        }
    }
    // Long runs of leading zeros are the one form the oracle above skips.
    if (v.has_value() != oracle.has_value() && !(v && t.size() > 12))
        std::abort();
    if (v && oracle && *v != *oracle)
        std::abort();
    if (v && TryStrToInt(IntToStr(*v)) != v)
        std::abort();
}

// The forms desktops are read with: the fixed settings, then the same with
// "." and "-" between the date fields; each with the three field orders.
void CheckDate(const std::string &s)
{
    for (const char *order : {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd"})
        for (char sep : {'/', '.', '-'}) {
            FormatSettings fs = FormatSettings::Desktop();
            std::string f = order;
            for (char &c : f)
                if (c == '/')
                    c = sep;
            fs.ShortDateFormat = f;
            fs.DateSeparator = sep;
            TDateTime t = 0;
            if (!TryStrToDateTime(s, t, fs))
                continue;
            if (!std::isfinite(t))
                std::abort();
            const DateParts d = DecodeDate(t);
            if (!IsValidDate(d.year, d.month, d.day))
                std::abort();
            TDateTime back = 0;
            if (!TryStrToDateTime(DateTimeToStr(t, fs), back, fs) || std::fabs(back - t) > 1.5 / 86400000.0)
                std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char *>(data), size);
    CheckFloat(in);
    CheckInt(in);
    CheckDate(in);
    return 0;
}
