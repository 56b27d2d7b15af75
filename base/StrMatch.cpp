/*
 * Works on UTF-8 text as code points. Utf8ToCodePoints and CodePointsToUtf8 convert in each
 * direction. MatchMask decodes both mask and text, then compares them position by position using
 * the ASCII character classes. StrToFloatLoose removes the thousands separators of the current
 * application format and hands the rest to StrToFloat.
 */
#include "base/StrMatch.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"

namespace bsv {

bool IsDigitChar(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsLetterChar(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsNumberChar(char32_t c) { return IsDigitChar(c) || c == U',' || c == U'-' || c == U'.'; }

std::u32string Utf8ToCodePoints(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4.
        // Continuation bytes and F8 to FF give 0, which marks the byte invalid.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok && len > 1) {
            static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            // Overlong forms, values past U+10FFFF and surrogates are refused. For example, C0 80
            // decodes to 0, which is below the 2-byte minimum of 0x80.
            ok = cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        // A failure replaces one byte and resumes at the next, so E2 82 41 yields U+FFFD, U+FFFD,
        // 'A'.
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool MatchMask(std::string_view mask, std::string_view s)
{
    const std::u32string m = Utf8ToCodePoints(mask);
    const std::u32string t = Utf8ToCodePoints(s);
    // Lengths are counts of code points, so a two-byte "é" is one position.
    if (t.size() < m.size())
        return false;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const char32_t c = t[i];
        bool pass;
        switch (m[i]) {
        case U'#': pass = IsDigitChar(c); break;
        case U'?': pass = true; break;
        case U'L': pass = IsLetterChar(c); break;
        case U'N': pass = IsNumberChar(c); break;
        // Any other mask character, multibyte ones included, must equal the text's character
        // exactly.
        default: pass = c == m[i]; break;
        }
        if (!pass)
            return false;
    }
    return true;
}

double StrToFloatLoose(std::string_view s)
{
    // The separator is read on each call. With ',' as decimal, "1.234,5" becomes "1234.5"; with
    // '.', "1,234.5" becomes "1234.5".
    const char decimal = AppFormat().DecimalSeparator;
    std::string cleaned;
    cleaned.reserve(s.size());
    for (char c : s) {
        if (decimal == '.') {
            if (c != ',')
                cleaned.push_back(c);
        } else if (c != '.') {
            // Our number reader knows only "." as the decimal point.
            cleaned.push_back(c == decimal ? '.' : c);
        }
    }
    return StrToFloat(cleaned);
}

} // namespace bsv
