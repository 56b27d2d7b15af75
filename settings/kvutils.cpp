/*
 * String helpers that filter and pad by character, add a trailing separator and derive the INI
 * file name from the program path. Filtering and padding first turn UTF-8 into code points, so set
 * membership and lengths count characters, not bytes.
 */
#include "settings/kvutils.h"

#include "base/FormatSettings.h"
#include "base/NumText.h"

#include <QCoreApplication>
#include <QString>
#include <filesystem>
#include <system_error>

namespace bsv {



std::string FilterChars(std::string_view s, std::string_view allowed, std::string_view forbidden)
{
    const std::u32string text = Utf8ToCodePoints(s);
    const std::u32string ok = Utf8ToCodePoints(allowed);
    const std::u32string no = Utf8ToCodePoints(forbidden);
    std::u32string kept;
    for (char32_t c : text) {
        if ((ok.empty() || ok.find(c) != std::u32string::npos) && (no.empty() || no.find(c) == std::u32string::npos))
            kept.push_back(c);
    }
    return CodePointsToUtf8(kept);
}

std::string AddBackslash(std::string_view dir)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    return out;
}

std::string IniFileName(std::string_view programPath)
{
    const std::size_t slash = programPath.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    if (base.empty())
        return "noname.ini";
    // Lower-casing goes through QString, so non-ASCII letters are folded as well.
    const std::string lower = QString::fromUtf8(base.data(), qsizetype(base.size())).toLower().toStdString();
    const std::size_t dot = lower.find('.');
    if (dot == std::string::npos)
        return lower + ".ini";
    // Example: "Star.Finder.exe" is lowered to "star.finder.exe" and kept up to its first dot,
    // giving "star.ini".
    return lower.substr(0, dot + 1) + "ini";
}

std::string IniFileName()
{
    if (QCoreApplication::instance())
        return IniFileName(QCoreApplication::applicationFilePath().toStdString());
    // Without a QCoreApplication the path comes from the /proc/self/exe link; if that fails, the
    // empty name yields "noname.ini".
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return IniFileName(ec ? std::string() : exe.string());
}





std::string PadRight(std::string_view s, int n)
{
    if (n <= 0)
        return {};
    std::u32string cps = Utf8ToCodePoints(s);
    // resize both truncates and pads with spaces: "abc" with n 5 gives "abc  ", and with n 2 gives
    // "ab".
    cps.resize(static_cast<std::size_t>(n), U' ');
    return CodePointsToUtf8(cps);
}


} // namespace bsv
