/*
 * Formats date-times by walking a letter-coded format, and parses typed dates and times back, both
 * driven by a FormatSettings passed in. format decodes the value once, then reads the format token
 * by token, recursing into the settings' own formats for c, ddddd, dddddd, t and tt. Parsing uses
 * a Cursor: parseDate takes the field order from the short date format, and parseTime takes
 * h:m[:s] with an optional AM/PM word. The Try functions require the whole text to be used; the
 * Str functions throw ConvertError where those return false.
 */
#include "base/FormatSettings.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include <cctype>
#include <cmath>

namespace bsv {

// Independent of AppFormat, so desktop files are read the same way whatever the user's settings
// are; the short time here includes seconds.
FormatSettings FormatSettings::Desktop()
{
    FormatSettings fs;
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.ShortTimeFormat = "hh:nn:ss";
    fs.LongTimeFormat = "hh:mm:ss";
    return fs;
}

FormatSettings &AppFormat()
{
    // One instance for the whole program, default-constructed on the first call; callers change it
    // through the returned reference.
    static FormatSettings fs;
    return fs;
}

namespace {

char up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string two(int v) { return FormatInt(v, 2, true); }

bool startsWithCI(std::string_view s, std::size_t i, std::string_view what)
{
    // The bounds are checked first, so a pattern that runs past the end of s is simply no match
    // rather than a read past the end.
    if (i + what.size() > s.size())
        return false;
    for (std::size_t k = 0; k < what.size(); ++k)
        if (up(s[i + k]) != up(what[k]))
            return false;
    return true;
}

// Counts the run of letter c (case-blind) starting at i.
std::size_t runOf(std::string_view f, std::size_t i, char c)
{
    std::size_t n = 0;
    while (i + n < f.size() && up(f[i + n]) == c)
        ++n;
    return n;
}

bool formatHasAmPm(std::string_view f)
{
    // Searched for across the whole format, so an am/pm marker placed after the hours still makes
    // every h 12-hour.
    for (std::size_t i = 0; i < f.size(); ++i)
        if (startsWithCI(f, i, "am/pm") || startsWithCI(f, i, "a/p") || startsWithCI(f, i, "ampm"))
            return true;
    return false;
}

void format(std::string &out, std::string_view f, TDateTime t, const FormatSettings &fs, int depth)
{
    // Limits the nesting of c, ddddd, dddddd and t, whose settings formats may contain those
    // letters again; deeper levels write nothing.
    if (depth > 2)
        return;
    DateParts d = DecodeDate(t);
    TimeParts tm = DecodeTime(t);
    const bool ampm = formatHasAmPm(f);
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        char u = up(c);
        // Text between matching quotes is copied without the quotes; an unclosed quote takes the
        // rest of the format, and i then passes the end.
        if (c == '"' || c == '\'') {
            std::size_t j = f.find(c, i + 1);
            if (j == std::string_view::npos)
                j = f.size();
            out.append(f.substr(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (startsWithCI(f, i, "am/pm")) {
            // Shown in the case the format writes it: "am/pm", "AM/PM".
            out += tm.hour < 12 ? std::string(f.substr(i, 2)) : std::string(f.substr(i + 3, 2));
            i += 5;
            continue;
        }
        if (startsWithCI(f, i, "ampm")) {
            out += tm.hour < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
            continue;
        }
        if (startsWithCI(f, i, "a/p")) {
            bool upper = f[i] == 'A';
            out += tm.hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
            i += 3;
            continue;
        }
        std::size_t n;
        switch (u) {
        case 'C':
            format(out, fs.ShortDateFormat, t, fs, depth + 1);
            if (TimeOf(t) != 0) {
                out += ' ';
                format(out, fs.LongTimeFormat, t, fs, depth + 1);
            }
            ++i;
            lastWasHour = false;
            continue;
        case 'D':
            // d and dd give the day, ddd and dddd the day's name, ddddd the short date format and
            // dddddd the long one. A longer run uses six letters and the rest starts a new token.
            n = runOf(f, i, 'D');
            if (n == 1) out += std::to_string(d.day);
            else if (n == 2) out += two(d.day);
            else if (n == 3) out += fs.ShortDayNames[DayOfWeek(t)];
            else if (n == 4) out += fs.LongDayNames[DayOfWeek(t)];
            else if (n == 5) format(out, fs.ShortDateFormat, t, fs, depth + 1);
            else format(out, fs.LongDateFormat, t, fs, depth + 1);
            i += n > 6 ? 6 : n;
            lastWasHour = false;
            continue;
        case 'M':
            n = runOf(f, i, 'M');
            // m or mm means minutes only right after an hour token, or after ':' or ' ' separators
            // that follow it. So "hh:mm" gives 13:45, while "hh:mmm" gives the month's short name.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? std::to_string(tm.min) : two(tm.min);
            } else if (n == 1) out += std::to_string(d.month);
            else if (n == 2) out += two(d.month);
            else if (n == 3) out += fs.ShortMonthNames[d.month - 1];
            else out += fs.LongMonthNames[d.month - 1];
            i += n > 4 ? 4 : n;
            lastWasHour = false;
            continue;
        case 'Y':
            n = runOf(f, i, 'Y');
            // Two letters or fewer give the last two digits (2024 gives "24"); three or more give
            // four digits, and the whole run is used up.
            if (n <= 2) out += two(d.year % 100);
            else out += FormatInt(d.year, 4, true);
            i += n;
            lastWasHour = false;
            continue;
        case 'H': {
            n = runOf(f, i, 'H');
            int h = tm.hour;
            if (ampm) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += n == 1 ? std::to_string(h) : two(h);
            i += n > 2 ? 2 : n;
            lastWasHour = true;
            continue;
        }
        case 'N':
            n = runOf(f, i, 'N');
            out += n == 1 ? std::to_string(tm.min) : two(tm.min);
            i += n > 2 ? 2 : n;
            lastWasHour = false;
            continue;
        case 'S':
            n = runOf(f, i, 'S');
            out += n == 1 ? std::to_string(tm.sec) : two(tm.sec);
            i += n > 2 ? 2 : n;
            lastWasHour = false;
            continue;
        case 'Z':
            n = runOf(f, i, 'Z');
            out += n >= 3 ? FormatInt(tm.msec, 3, true) : std::to_string(tm.msec);
            i += n > 3 ? 3 : n;
            lastWasHour = false;
            continue;
        case 'T':
            n = runOf(f, i, 'T');
            // t uses the short time format, tt the long one.
            format(out, n >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, t, fs, depth + 1);
            i += n > 2 ? 2 : n;
            lastWasHour = false;
            continue;
        default:
            break;
        }
        // Other characters are copied as they are, except that '/' and ':' become the settings'
        // separators, so "dd/mm" follows fs.DateSeparator.
        if (c == '/')
            out += fs.DateSeparator;
        else if (c == ':')
            out += fs.TimeSeparator;
        else
            out += c;
        // A separator between h and m keeps the "minutes" reading.
        if (!(c == ':' || c == ' '))
            lastWasHour = false;
        ++i;
    }
}

// Reads the text from position i onward; each reader advances i past what it consumed.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    void skipBlanks()
    {
        while (i < s.size() && s[i] == ' ')
            ++i;
    }
    bool end() const { return i >= s.size(); }
    // Reads 1..maxDigits digits.
    bool number(int &v, int maxDigits, int *digits = nullptr)
    {
        std::size_t b = i;
        v = 0;
        while (i < s.size() && i - b < static_cast<std::size_t>(maxDigits) && std::isdigit(static_cast<unsigned char>(s[i])))
            v = v * 10 + (s[i++] - '0');
        if (digits)
            *digits = static_cast<int>(i - b);
        // Fails when no digit was read, or when a digit follows the last one allowed: with two
        // digits allowed, "123" is refused rather than split into 12 and 3.
        return i > b && !(i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])));
    }
    bool sep(char c)
    {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
};

bool parseDate(Cursor &c, TDateTime &out, const FormatSettings &fs)
{
    // The first D, M or Y in the short date format names the first field, with day first when
    // there is none. Y order is year, month, day; M order is month, day, year.
    char order = 'D';
    for (char ch : fs.ShortDateFormat) {
        char u = up(ch);
        if (u == 'D' || u == 'M' || u == 'Y') {
            order = u;
            break;
        }
    }
    int yDigits = 0;
    c.skipBlanks();
    int v[3];
    int digits[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !c.sep(fs.DateSeparator))
            return false;
        // Four digits are allowed only in the year's place: first for Y order and last otherwise.
        int maxd = (order == 'Y' && k == 0) || (order != 'Y' && k == 2) ? 4 : 2;
        if (!c.number(v[k], maxd, &digits[k]))
            return false;
    }
    int day, month, year;
    if (order == 'Y') {
        year = v[0]; yDigits = digits[0]; month = v[1]; day = v[2];
    } else if (order == 'M') {
        month = v[0]; day = v[1]; year = v[2]; yDigits = digits[2];
    } else {
        day = v[0]; month = v[1]; year = v[2]; yDigits = digits[2];
    }
    // The number of digits typed decides the year. In 2024 with window 50, "24" expands to 2024
    // (pivot 1974; 1924 is below it, so 100 is added), while "0024" stays AD 24.
    year = ExpandTypedYear(year, yDigits, DecodeDate(NowLocal()).year, fs.TwoDigitYearCenturyWindow);
    return TryEncodeDate(year, month, day, out);
}

bool parseTime(Cursor &c, TDateTime &out, const FormatSettings &fs)
{
    c.skipBlanks();
    int h, m = 0, s = 0;
    // Hours and minutes are required; seconds are read only when a second separator follows.
    if (!c.number(h, 2))
        return false;
    if (!c.sep(fs.TimeSeparator))
        return false;
    if (!c.number(m, 2))
        return false;
    if (c.sep(fs.TimeSeparator) && !c.number(s, 2))
        return false;
    c.skipBlanks();
    if (!c.end()) {
        std::string_view rest = c.s.substr(c.i);
        // After blanks, the rest must be exactly the AM or PM string, compared case-blind. The
        // hour must then be 1..12; 12 AM becomes 0 and 3 PM becomes 15.
        bool am = startsWithCI(rest, 0, fs.TimeAMString) && rest.size() == fs.TimeAMString.size();
        bool pm = startsWithCI(rest, 0, fs.TimePMString) && rest.size() == fs.TimePMString.size();
        if (!am && !pm)
            return false;
        if (h < 1 || h > 12)
            return false;
        if (am && h == 12) h = 0;
        if (pm && h != 12) h += 12;
        c.i = c.s.size();
    }
    return TryEncodeTime(h, m, s, 0, out);
}

} // namespace

std::string FormatDateTime(std::string_view f, TDateTime t, const FormatSettings &fs)
{
    std::string out;
    format(out, f.empty() ? std::string_view("c") : f, t, fs, 0);
    return out;
}

std::string DateTimeToStr(TDateTime t, const FormatSettings &fs) { return FormatDateTime("c", t, fs); }
std::string DateToStr(TDateTime t, const FormatSettings &fs) { return FormatDateTime(fs.ShortDateFormat, t, fs); }
std::string TimeToStr(TDateTime t, const FormatSettings &fs) { return FormatDateTime(fs.LongTimeFormat, t, fs); }

bool TryStrToDate(std::string_view s, TDateTime &out, const FormatSettings &fs)
{
    Cursor c{TrimView(s)};
    if (!parseDate(c, out, fs))
        return false;
    c.skipBlanks();
    return c.end();
}

bool TryStrToTime(std::string_view s, TDateTime &out, const FormatSettings &fs)
{
    Cursor c{TrimView(s)};
    return parseTime(c, out, fs) && c.end();
}

bool TryStrToDateTime(std::string_view s, TDateTime &out, const FormatSettings &fs)
{
    Cursor c{TrimView(s)};
    // t starts at 0, so a date alone means midnight; ComposeDateTime joins the two so that a date
    // before 1899-12-30 gets its time in the right direction.
    TDateTime d, t = 0;
    if (!parseDate(c, d, fs))
        return false;
    c.skipBlanks();
    // Anything after the date must be a complete time running to the end of the text.
    if (!c.end() && !(parseTime(c, t, fs) && c.end()))
        return false;
    out = ComposeDateTime(d, t);
    return true;
}

TDateTime StrToDate(std::string_view s, const FormatSettings &fs)
{
    TDateTime t;
    if (!TryStrToDate(s, t, fs))
        throw ConvertError("'" + std::string(s) + "' is not a valid date");
    return t;
}

TDateTime StrToTime(std::string_view s, const FormatSettings &fs)
{
    TDateTime t;
    if (!TryStrToTime(s, t, fs))
        throw ConvertError("'" + std::string(s) + "' is not a valid time");
    return t;
}

TDateTime StrToDateTime(std::string_view s, const FormatSettings &fs)
{
    TDateTime t;
    if (!TryStrToDateTime(s, t, fs))
        throw ConvertError("'" + std::string(s) + "' is not a valid date and time");
    return t;
}

int ExpandTwoDigitYear(int year, int currentYear, int window)
{
    if (year < 0 || year >= 100)
        return year;
    // With window 50 in 2024 the pivot is 1974: 74..99 give 1974..1999, and 0..73 give 2000..2073.
    const int pivot = currentYear - window;
    int y = year + pivot / 100 * 100;
    if (window != 0 && y < pivot)
        y += 100;
    return y;
}

int ExpandTwoDigitYear(int year, const FormatSettings &fs)
{
    return ExpandTwoDigitYear(year, DecodeDate(NowLocal()).year, fs.TwoDigitYearCenturyWindow);
}

int ExpandTypedYear(int year, int digits, int currentYear, int window)
{
    // One digit counts like two: "5" gives 2005 with window 50 in 2024.
    return digits <= 2 ? ExpandTwoDigitYear(year, currentYear, window) : year;
}

} // namespace bsv
