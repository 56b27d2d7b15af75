/*
 * Splits the stored text into fields at every separator byte and returns them by index, either raw
 * or trimmed and parsed. The constructor and SetText both rebuild m_tokens through Tokenize, so
 * the fields always match the current text, and every getter reads a field only through checked.
 */
#include "astro/strtoken.h"

#include "base/Errors.h"
#include "base/NumText.h"

namespace bsv {

TStringTokenizer::TStringTokenizer(std::string_view text, std::string_view separators)
    : m_text(text), m_separators(separators)
{
    Tokenize();
}

void TStringTokenizer::SetText(std::string_view text)
{
    m_text = std::string(text);
    Tokenize();
}

void TStringTokenizer::Tokenize()
{
    m_tokens.clear();
    std::string field;
    for (char c : m_text) {
        if (m_separators.find(c) != std::string::npos) {
            // The field is moved out and then cleared, because a moved-from string is not
            // guaranteed to be empty.
            m_tokens.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is pushed after the loop: "a;;b" gives "a", "", "b", and an empty text gives
    // one empty field.
    m_tokens.push_back(std::move(field));
}

const std::string &TStringTokenizer::checked(int index) const
{
    // The index is compared as an int before the size_t cast, so a negative index cannot wrap into
    // a large one.
    if (index < 0 || index >= Count())
        throw Error("Invalid index");
    return m_tokens[static_cast<std::size_t>(index)];
}

const std::string &TStringTokenizer::GetToken(int index) const { return checked(index); }

double TStringTokenizer::GetFloat(int index) const
{
    const std::string field = Trim(checked(index));
    if (auto v = TryStrToFloat(field))
        return *v;
    throw Error("Invalid number format: " + field);
}

TDateTime TStringTokenizer::GetDateTime(int index, const FormatSettings &fs) const
{
    const std::string field = Trim(checked(index));
    TDateTime t = 0;
    if (TryStrToDateTime(field, t, fs))
        return t;
    throw Error("Invalid date/time format: " + field);
}

std::int32_t TStringTokenizer::GetInteger(int index) const
{
    const std::string field = Trim(checked(index));
    if (auto v = TryStrToInt(field))
        return *v;
    throw Error("Invalid integer value:" + field);
}

} // namespace bsv
