#pragma once
// Date and time text in a format language of letters ("dd/mm/yyyy",
// "hh:nn:ss", ...), driven by an explicit FormatSettings value (nothing
// switches a global).
#include "DateTime.h"
#include <array>
#include <string>
#include <string_view>

namespace bsv {

struct FormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, d mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:mm:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                              "May",     "June",     "July",      "August",
                                              "September", "October", "November", "December"};
    // Index 0 is Sunday.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    int TwoDigitYearCenturyWindow = 50;
    // The locale the names come from ("de_DE"), for its upper-case rules;
    // empty for the built-in English names.
    std::string LocaleName;

    // The fixed settings desktop files are written and read with.
    static FormatSettings Desktop();
};

// The application's settings, filled once at start-up; defaults as above.
FormatSettings &AppFormat();

// Tokens: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm a/p
// "/" ":" and quoted literals; letters are case-blind; m/mm right after h/hh
// means minutes. "c" is the short date followed by the long time.
std::string FormatDateTime(std::string_view format, TDateTime t, const FormatSettings &fs = AppFormat());
// Short date, a blank, long time; the time is left out when it is exactly 0.
std::string DateTimeToStr(TDateTime t, const FormatSettings &fs = AppFormat());
std::string DateToStr(TDateTime t, const FormatSettings &fs = AppFormat());
std::string TimeToStr(TDateTime t, const FormatSettings &fs = AppFormat());

// Field order from the short date format's first letter (D, M or Y); day and
// month of 1 or 2 digits, a year of 1 to 4 digits (two digits expanded by the
// century window), joined by the date separator; then optionally blanks and a
// time h:m[:s] ([AM|PM]). Throws ConvertError("'<s>' is not a valid date and time"
// / date / time).
TDateTime StrToDateTime(std::string_view s, const FormatSettings &fs = AppFormat());
TDateTime StrToDate(std::string_view s, const FormatSettings &fs = AppFormat());
TDateTime StrToTime(std::string_view s, const FormatSettings &fs = AppFormat());
bool TryStrToDateTime(std::string_view s, TDateTime &out, const FormatSettings &fs = AppFormat());
bool TryStrToDate(std::string_view s, TDateTime &out, const FormatSettings &fs = AppFormat());
bool TryStrToTime(std::string_view s, TDateTime &out, const FormatSettings &fs = AppFormat());

// Two-digit years: 100 or more (and negative values) are returned unchanged;
// otherwise Y + ((C - W) div 100) * 100, plus 100 when W is not 0 and the
// result is below C - W, with C the current year and W the century window.
int ExpandTwoDigitYear(int year, int currentYear, int window);
// The same with the clock's year and fs.TwoDigitYearCenturyWindow.
int ExpandTwoDigitYear(int year, const FormatSettings &fs = AppFormat());
// A year as typed with `digits` digits: one or two are expanded by the
// century window (ExpandTwoDigitYear), three or four are that year ("0050"
// is AD 50).
int ExpandTypedYear(int year, int digits, int currentYear, int window);

} // namespace bsv
