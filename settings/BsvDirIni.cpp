/*
 * Finds the program's per-user data folder from the XDG variables and fixes it as the start-up
 * directory on first use. The chosen path is cached in a function-local optional, so later changes
 * to the environment are not seen. SetStartupDir overrides the cached value before or after that
 * first use.
 */
#include "settings/BsvDirIni.h"

#include "settings/kvutils.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace bsv {

namespace {

std::optional<std::string> &Dir()
{
    static std::optional<std::string> dir;
    return dir;
}

} // namespace

std::string XdgProgramFolder(const char *variable, const char *underHome)
{
    const char *xdg = std::getenv(variable);
    // Only an absolute value counts; an empty or relative value falls through to HOME.
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/brisavant";
    const char *home = std::getenv("HOME");
    // With HOME unset the result is "/.local/share/brisavant".
    return std::string(home ? home : "") + "/" + underHome + "/brisavant";
}

std::string DataFolder() { return XdgProgramFolder("XDG_DATA_HOME", ".local/share"); }

const std::string &StartupDir()
{
    // Computed and created once; a SetStartupDir call beforehand skips this.
    if (!Dir()) {
        const std::string folder = DataFolder();
        std::error_code ec; // an unwritable home shows later, when a file is saved
        std::filesystem::create_directories(folder, ec);
        Dir() = AddBackslash(folder);
    }
    return *Dir();
}

void SetStartupDir(const std::string &dir) { Dir() = AddBackslash(dir); }

std::string DefaultChartsDir() { return StartupDir() + "charts/"; }

} // namespace bsv
