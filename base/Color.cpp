/*
 * Writes a colour as the "$" hexadecimal text that files use, and reads that text, or a decimal
 * number, back into a TColor.
 */
#include "base/Color.h"
#include "base/NumText.h"

namespace bsv {

std::string ColorToHex(TColor c)
{
    static const char hex[] = "0123456789ABCDEF";
    std::uint32_t u = static_cast<std::uint32_t>(c);
    std::string s = "$";
    // Eight digits, highest first: clWindow gives "$80000005".
    for (int shift = 28; shift >= 0; shift -= 4)
        s += hex[(u >> shift) & 0xF];
    return s;
}

std::optional<TColor> HexToColor(std::string_view s)
{
    if (auto v = TryStrToInt(s))
        return static_cast<TColor>(*v);
    return std::nullopt;
}

} // namespace bsv
