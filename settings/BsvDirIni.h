#pragma once
// The directory the program started in, taken once while the program loads
// (before any window exists) and never changed afterwards, even when file
// dialogs move the process's current directory. The show-once store
// "DontShow.msg" and the saved LOPs "LOPS.LST" live there.
#include <string>

namespace bsv {

// The start-up directory with a trailing "/" (empty when it could not be read).
const std::string &StartupDir();
// Tests point it at a temporary folder; the "/" rule is applied.
void SetStartupDir(const std::string &dir);

} // namespace bsv
