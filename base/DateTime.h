#pragma once
// TDateTime: days since 1899-12-30 00:00 as a double; the fraction is the
// time of day. 0.0 is also the "null date" of an empty date edit.
#include <cstdint>

namespace bsv {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double UnixDateDelta = 25569.0; // 1970-01-01 as a TDateTime

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int min, int sec, int msec);

// Throw ConvertError("Invalid argument to date encode") /
// ("Invalid argument to time encode") on impossible parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
// The TDateTime of 0h of a day of the proleptic Gregorian calendar (the one
// the date edits show, carried back before 1582), for any year and a month
// 1..12, unchecked: a day past the end of its month, or before its first,
// runs on into the next or the previous months. EncodeDate is the checked
// form for the years 1..9999.
long long CivilDayNumber(long long year, int month, long long day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out);
// A date (whole days) and a time of day as one value. Before 1899-12-30 the
// whole days are negative and the time still counts forward within the day,
// so it is taken off: 1899-12-29 06:00 is -1.25, not -0.75.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// The date-time moved by a span of days (any sign; fractions are hours,
// minutes and seconds). Every addition of time to a date-time goes through
// here, and a time of day is put on a date with ComposeDateTime: a plain sum
// is right only from 1899-12-30 on, because before it the whole days and the
// time of day count in opposite directions (-1.25 + 1/24 would be 05:00 of
// 1899-12-29, not 07:00). Only whole days added to a whole date (a calendar's
// or an almanac page's day) may be a plain sum: a date has no time to count
// the wrong way. The value is taken as a count of
// days from 1899-12-30 00:00 running forward with the time, moved, and
// written back as a date-time.
TDateTime AddDays(TDateTime t, double days);

struct DateParts {
    int year, month, day;
};
struct TimeParts {
    int hour, min, sec, msec;
};
// Decoding rounds the time of day to whole milliseconds first, so 13:45:00
// never decodes as 13:44:59.999. A time that rounds up to 24:00 belongs to
// the next day.
DateParts DecodeDate(TDateTime t);
TimeParts DecodeTime(TDateTime t);
void DecodeDateTime(TDateTime t, DateParts &d, TimeParts &tm);
// 0 = Sunday .. 6 = Saturday.
int DayOfWeek(TDateTime t);

// The date (whole days toward zero) and the time of day (0 <= time < 1,
// counted forward within the day whatever the date's sign), which
// ComposeDateTime joins again.
double DateOf(TDateTime t);
double TimeOf(TDateTime t);

// Conversions from the system clock.
TDateTime UnixToDateTime(double unixSeconds);
double DateTimeToUnix(TDateTime t);
TDateTime NowUTC();
TDateTime NowLocal(); // local wall-clock time from the C library

} // namespace bsv
