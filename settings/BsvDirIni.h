#pragma once
// The start-up directory: on this platform the user's data folder, where the
// show-once store "DontShow.msg", the saved LOPs "LOPS.LST" and, by default,
// the charts folder live. It is taken once, at its first use, and never
// follows the process's current directory (which is wherever the program was
// started, and which file dialogs move).
#include <string>

namespace bsv {

// The program's folder in an XDG base directory, without a trailing "/":
// $<variable>/brisavant, else ~/<underHome>/brisavant when the variable is
// unset, empty or relative (the XDG rules call a relative path invalid).
std::string XdgProgramFolder(const char *variable, const char *underHome);
// $XDG_DATA_HOME/brisavant, else ~/.local/share/brisavant.
std::string DataFolder();
// The data folder with a trailing "/", created at the first call.
const std::string &StartupDir();
// Tests point it at a temporary folder; the "/" rule is applied.
void SetStartupDir(const std::string &dir);
// Where charts are downloaded and kept unless "BSV32.INI" names another
// folder: the "charts/" folder of the start-up directory.
std::string DefaultChartsDir();

} // namespace bsv
