#pragma once
// Small string routines shared by the windows: character tests, filtering,
// padding, a character-class mask match, a tolerant number conversion and the
// rule that names the program's INI file. Texts are UTF-8; positions, lengths
// and masks count characters, not bytes.
#include "base/StrMatch.h"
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



inline int IntMin(int a, int b) { return a < b ? a : b; }
inline int IntMax(int a, int b) { return a > b ? a : b; }

// The first n characters of s, blank-padded to exactly n; empty for n <= 0.
std::string PadRight(std::string_view s, int n);


} // namespace bsv
