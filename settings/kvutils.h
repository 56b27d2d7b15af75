#pragma once
// Small string routines shared by the windows: character tests, filtering,
// padding, a character-class mask match, a tolerant number conversion and the
// rule that names the program's INI file. Texts are UTF-8; positions, lengths
// and masks count characters, not bytes.
#include <string>
#include <string_view>

namespace bsv {

// Keeps each character of s that is in `allowed` (or `allowed` is empty) and
// not in `forbidden` (or `forbidden` is empty), in order.
std::string FilterChars(std::string_view s, std::string_view allowed, std::string_view forbidden);

// Adds the path separator "/" unless dir is empty or already ends with one.
std::string AddBackslash(std::string_view dir);

// The INI file name derived from a program file: the name after the last "/",
// lower-cased; up to and including its first "." followed by "ini"; with no
// "." the name + ".ini"; "noname.ini" for an empty name. No directory: the
// INI class places such names in the user's configuration folder.
std::string IniFileName(std::string_view programPath);
// The same for the running program.
std::string IniFileName();

// ASCII only: characters above 127 are never digits or letters.
bool IsDigitChar(char32_t c);
bool IsLetterChar(char32_t c);
// A digit, ",", "-" or ".".
bool IsNumberChar(char32_t c);

// Position by position: "#" a digit, "?" anything, "L" a letter, "N" a
// number character, any other character itself (case counts). A text shorter
// than the mask never matches; characters beyond the mask are not examined.
bool MatchMask(std::string_view mask, std::string_view s);

inline int IntMin(int a, int b) { return a < b ? a : b; }
inline int IntMax(int a, int b) { return a > b ? a : b; }

// The first n characters of s, blank-padded to exactly n; empty for n <= 0.
std::string PadRight(std::string_view s, int n);

// Drops the thousands separators of the application's number format (every
// "," when the decimal separator is ".", else every ".") and converts; throws
// ConvertError on text that is still not a number.
double StrToFloatLoose(std::string_view s);

// UTF-8 helpers of these routines: the code points of s (bad bytes become
// U+FFFD, so nothing is dropped).
std::u32string Utf8ToCodePoints(std::string_view s);
std::string CodePointsToUtf8(std::u32string_view s);

} // namespace bsv
