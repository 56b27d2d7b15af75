#include "settings/BsvDirIni.h"

#include "settings/kvutils.h"

#include <filesystem>
#include <system_error>

namespace bsv {

namespace {

std::string ReadCurrentDir()
{
    std::error_code ec;
    const auto dir = std::filesystem::current_path(ec);
    return AddBackslash(ec ? std::string() : dir.string());
}

std::string &Dir()
{
    static std::string dir = ReadCurrentDir();
    return dir;
}

// Taken while the program loads, so later changes of the current directory
// cannot move the files kept here.
[[maybe_unused]] const bool takenAtLoad = (Dir(), true);

} // namespace

const std::string &StartupDir() { return Dir(); }

void SetStartupDir(const std::string &dir) { Dir() = AddBackslash(dir); }

} // namespace bsv
