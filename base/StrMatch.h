#pragma once
// Character classes, position masks and loose number text shared by the
// string routines and the sort grid. Texts are UTF-8; positions count
// characters.
#include <string>
#include <string_view>

namespace bsv {

// ASCII only: characters above 127 are never digits or letters.
bool IsDigitChar(char32_t c);
bool IsLetterChar(char32_t c);
// A digit, ",", "-" or ".".
bool IsNumberChar(char32_t c);
// Position by position: "#" a digit, "?" anything, "L" a letter, "N" a
// number character, any other character itself (case counts). A text shorter
// than the mask never matches; characters beyond the mask are not examined.
bool MatchMask(std::string_view mask, std::string_view s);
// Drops the thousands separators of the application's number format (every
// "," when the decimal separator is ".", else every ".") and converts; throws
// ConvertError on text that is still not a number.
double StrToFloatLoose(std::string_view s);
// UTF-8 helpers of these routines: the code points of s (bad bytes become
// U+FFFD, so nothing is dropped).
std::u32string Utf8ToCodePoints(std::string_view s);
std::string CodePointsToUtf8(std::u32string_view s);

} // namespace bsv
