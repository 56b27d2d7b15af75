#pragma once
// INI files with the private-profile rules: section and key names match
// without regard to (ASCII) case and the first match wins; values are raw text
// with the blanks around them trimmed; ";" comment lines, lines before the
// first section and damaged lines are ignored on reading and kept on writing.
// Writing a key changes its first match in place; a new key goes to the end of
// its section, a new section to the end of the file. A missing file reads as
// defaults.
//
// A name without a directory lives in the user's configuration folder
// ($XDG_CONFIG_HOME/brisavant, else ~/.config/brisavant), created on the
// first write. Writes change the copy in memory; UpdateFile saves it
// atomically (the old file stays whole when saving fails).
#include <string>
#include <string_view>
#include <vector>

namespace bsv {

class TIniFile {
public:
    explicit TIniFile(const std::string &fileName);
    // Saves pending changes unless an UpdateFile already failed; a failure is
    // reported (ReportSettingsError), never thrown.
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const std::string &FileName() const { return m_path; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal or "$" hexadecimal; anything else gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // An integer, non-zero for true; anything else gives def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Line breaks in a value would split it on reading: they become blanks.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Written "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Saves the changes (nothing when there are none). Throws InOutError; a
    // file that exists but could not be read is never replaced, so its
    // entries cannot be lost to a copy that holds fewer.
    void UpdateFile();
    bool Modified() const { return m_dirty; }

    // Where a name without a directory is kept.
    static std::string ConfigFolder();
    static std::string ResolvePath(const std::string &fileName);

private:
    struct Line {
        std::string text;    // the whole line as read or written
        std::string section; // set on section headers
        std::string key;     // set on key lines
        std::string value;
        bool isSection = false;
        bool isKey = false;
    };
    static Line ParseLine(std::string_view text);
    // Index of the section header, or npos.
    std::size_t FindSection(std::string_view section) const;
    std::size_t FindKey(std::string_view section, std::string_view key) const;
    void MarkChanged();

    std::string m_path;
    std::vector<Line> m_lines;
    bool m_dirty = false;
    bool m_unreadable = false;
    bool m_saveFailed = false; // the last UpdateFile threw
};

} // namespace bsv
