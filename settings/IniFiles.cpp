/*
 * Loads the file once into a list of parsed lines that keeps each line's own text, answers every
 * lookup by scanning that list, edits it in place and writes the whole list back as text. FindKey
 * finds the section header first and then scans only up to the next header. Each change sets
 * m_dirty, and UpdateFile, or else the destructor, saves. m_unreadable stops any save over a file
 * that exists but failed to load, and m_saveFailed stops the destructor from repeating a save that
 * already threw.
 */
#include "settings/IniFiles.h"

#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "settings/BsvDirIni.h"
#include "settings/PSetting.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bsv {

namespace {
constexpr std::size_t npos = std::string::npos;
}

std::string TIniFile::ConfigFolder() { return XdgProgramFolder("XDG_CONFIG_HOME", ".config"); }

std::string TIniFile::ResolvePath(const std::string &fileName)
{
    // Any slash makes the name a path used as it stands: "a.ini" becomes ConfigFolder() +
    // "/a.ini", while "./a.ini" stays as it is.
    if (fileName.find('/') != std::string::npos)
        return fileName;
    return ConfigFolder() + "/" + fileName;
}

TIniFile::TIniFile(const std::string &fileName) : m_path(ResolvePath(fileName))
{
    std::error_code ec;
    // With the error_code overload a failed check also gives false, so such a file reads as
    // defaults and is not marked unreadable.
    if (!std::filesystem::exists(m_path, ec))
        return; // a missing file reads as defaults
    try {
        for (const std::string &text : SplitLines(DecodeFileText(ReadFileBytes(m_path))))
            m_lines.push_back(ParseLine(text));
    } catch (const std::exception &) {
        // Reads as defaults, but UpdateFile will not replace what it could not read.
        m_lines.clear();
        m_unreadable = true;
    }
}

TIniFile::~TIniFile()
{
    // A save that already failed was reported to its caller; trying again
    // would only fail again.
    if (m_saveFailed)
        return;
    try {
        UpdateFile();
    } catch (const std::exception &e) {
        ReportSettingsError(QStringLiteral("Settings not saved: ") + QString::fromUtf8(e.what()));
    }
}

// text keeps the untrimmed line, so lines written back come out as they were read. Key and value
// split at the first '=': "a = b = c" gives key "a" and value "b = c", while "=5" has an empty key
// and stays a plain line.
TIniFile::Line TIniFile::ParseLine(std::string_view text)
{
    Line line;
    line.text = std::string(text);
    const std::string_view t = TrimView(text);
    if (t.empty() || t.front() == ';')
        return line;
    if (t.front() == '[') {
        const std::size_t close = t.find(']');
        if (close == npos)
            return line; // damaged header: ignored like any other stray line
        line.isSection = true;
        line.section = Trim(t.substr(1, close - 1));
        return line;
    }
    const std::size_t eq = t.find('=');
    if (eq == npos)
        return line;
    line.key = Trim(t.substr(0, eq));
    if (line.key.empty())
        return line;
    line.isKey = true;
    line.value = Trim(t.substr(eq + 1));
    return line;
}

std::size_t TIniFile::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && SameTextAscii(m_lines[i].section, section))
            return i;
    return npos;
}

std::size_t TIniFile::FindKey(std::string_view section, std::string_view key) const
{
    const std::size_t start = FindSection(section);
    if (start == npos)
        return npos;
    // The scan stops at the next header, so keys under a later header with the same name are never
    // found.
    for (std::size_t i = start + 1; i < m_lines.size() && !m_lines[i].isSection; ++i)
        if (m_lines[i].isKey && SameTextAscii(m_lines[i].key, key))
            return i;
    return npos;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const std::size_t i = FindKey(section, key);
    return i == npos ? std::string(def) : m_lines[i].value;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const std::size_t i = FindKey(section, key);
    if (i == npos)
        return def;
    // A value that is not a number gives def, as a missing key does.
    return TryStrToInt(m_lines[i].value).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // Any non-zero integer is true: "2" reads true, and "yes" gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != npos; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return FindKey(section, key) != npos;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string v = Trim(value);
    for (char &c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    const std::string k = Trim(key);
    // A key holding '=' would be split at it when read back.
    if (k.empty() || k.find('=') != npos)
        throw Error("Invalid INI key name '" + k + "'");
    Line line = ParseLine(k + "=" + v);
    const std::size_t existing = FindKey(section, k);
    if (existing != npos) {
        // Writing a value that is already stored leaves the file unchanged and does not mark it
        // dirty.
        if (m_lines[existing].value == v)
            return;
        line.text = m_lines[existing].key + "=" + v; // keep the key's spelling as found
        line.key = m_lines[existing].key;
        m_lines[existing] = line;
        MarkChanged();
        return;
    }
    std::size_t header = FindSection(section);
    if (header == npos) {
        // A blank line goes before a new section unless the file is empty or already ends in one.
        if (!m_lines.empty() && !TrimView(m_lines.back().text).empty())
            m_lines.push_back(ParseLine(""));
        m_lines.push_back(ParseLine("[" + Trim(section) + "]"));
        m_lines.push_back(line);
        MarkChanged();
        return;
    }
    // After the last non-blank line of the section, so a blank separator stays.
    std::size_t at = header + 1;
    // Example: header at 3, "a=1" at 4, a blank at 5, "[B]" at 6 gives at = 5, so the blank moves
    // to 6. In an empty section at stays header + 1.
    for (std::size_t i = header + 1; i < m_lines.size() && !m_lines[i].isSection; ++i)
        if (!TrimView(m_lines[i].text).empty())
            at = i + 1;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    MarkChanged();
}

void TIniFile::MarkChanged()
{
    m_dirty = true;
    // A new change lets the destructor try to save again.
    m_saveFailed = false;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile()
{
    if (!m_dirty)
        return;
    // Set before anything can throw, so every failure leaves it set.
    m_saveFailed = true; // until the file is written
    if (m_unreadable)
        throw InOutError("Cannot read " + m_path + ": it is left unchanged");
    std::string text;
    for (const Line &line : m_lines) {
        text += line.text;
        text += '\n';
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    AtomicSaveText(m_path, text);
    m_dirty = false;
    m_saveFailed = false;
}

} // namespace bsv
