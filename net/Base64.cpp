/*
 * Encodes bytes as Base64 text: EncodeBase64 packs each three bytes into a 24-bit group and maps
 * its four 6-bit parts through Base64Letter, padding a short last group with "=".
 */
#include "net/Base64.h"

namespace bsv {

char Base64Letter(int v)
{
    if (v < 26)
        return static_cast<char>('A' + v);
    if (v < 52)
        return static_cast<char>('a' + (v - 26));
    if (v < 62)
        return static_cast<char>('0' + (v - 52));
    return v == 62 ? '+' : '/';
}

std::string EncodeBase64(std::string_view S)
{
    std::string out;
    // Each started group of three bytes gives four letters, e.g. 4 bytes reserve (4 + 2) / 3 * 4 =
    // 8.
    out.reserve((S.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(S[k])); };
    for (; i + 3 <= S.size(); i += 3) {
        const unsigned g = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += Base64Letter(static_cast<int>(g >> 18 & 63));
        out += Base64Letter(static_cast<int>(g >> 12 & 63));
        out += Base64Letter(static_cast<int>(g >> 6 & 63));
        out += Base64Letter(static_cast<int>(g & 63));
    }
    const std::size_t rest = S.size() - i;
    // One byte left, e.g. "M" (0x4D): its parts 19 and 16 give "TQ", then two pads follow.
    if (rest == 1) {
        const unsigned g = byte(i) << 16;
        out += Base64Letter(static_cast<int>(g >> 18 & 63));
        out += Base64Letter(static_cast<int>(g >> 12 & 63));
        out += "==";
    } else if (rest == 2) {
        const unsigned g = byte(i) << 16 | byte(i + 1) << 8;
        out += Base64Letter(static_cast<int>(g >> 18 & 63));
        out += Base64Letter(static_cast<int>(g >> 12 & 63));
        out += Base64Letter(static_cast<int>(g >> 6 & 63));
        out += '=';
    }
    return out;
}

} // namespace bsv
