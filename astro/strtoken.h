#pragma once
// TStringTokenizer: cuts one line into fields at every occurrence of any of
// a set of separator characters (";" for chart, desktop and LOP lines, ","
// for NMEA sentences) and gives the fields back as text or typed values.
//
// There is no quoting: a separator can never be part of a field. Adjacent
// separators give empty fields, and the field count is always the number of
// separators in the text plus one (an empty text is one empty field).
#include "base/DateTime.h"
#include "base/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bsv {

class TStringTokenizer {
public:
    // separators: each byte is one separator (ASCII); empty matches nothing.
    TStringTokenizer(std::string_view text, std::string_view separators);

    // Replaces the text and tokenizes again; the separators stay.
    void SetText(std::string_view text);
    const std::string &Text() const { return m_text; }
    const std::string &Separators() const { return m_separators; }
    int Count() const { return static_cast<int>(m_tokens.size()); }

    // The raw field, blanks kept. Every getter throws Error("Invalid index")
    // for index < 0 or >= Count() before looking at the text.
    const std::string &GetToken(int index) const;
    // The trimmed field as a number with "." decimals; Error("Invalid number
    // format: <field>") on failure.
    double GetFloat(int index) const;
    // The trimmed field as a date with an optional time in the given short
    // date and long time formats (the application's by default);
    // Error("Invalid date/time format: <field>") on failure.
    TDateTime GetDateTime(int index, const FormatSettings &fs = AppFormat()) const;
    // Decimal or "$" hexadecimal; Error("Invalid integer value:<field>").
    std::int32_t GetInteger(int index) const;

private:
    void Tokenize();
    const std::string &checked(int index) const;

    std::string m_text;
    std::string m_separators;
    std::vector<std::string> m_tokens;
};

} // namespace bsv
