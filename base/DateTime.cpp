/*
 * Converts between calendar dates, times of day and the day count TDateTime, and reads the system
 * clock. Dates pass through day numbers from 1970-01-01 (daysFromCivil, civilFromDays) shifted by
 * kEpochOffset. Every decoder first calls split, which rejects non-finite or huge values and
 * rounds the time of day to whole milliseconds, carrying 24:00 into the next day. AddDays and
 * ComposeDateTime keep the time of a negative date counting forward within its day.
 */
#include "base/DateTime.h"
#include "base/Errors.h"
#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace bsv {

namespace {
// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counts years from March, so that 29 February falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, so 1970-01-01 gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569; // days from 1899-12-30 to 1970-01-01

// Whole days and milliseconds of the day, the time rounded to whole ms first.
void split(TDateTime t, long long &days, long long &ms)
{
    // Non-finite values and values over a billion days throw here, before the casts to long long
    // below.
    if (!std::isfinite(t) || std::fabs(t) > 1e9)
        throw ConvertError("Invalid date");
    double whole = std::trunc(t);
    double frac = std::fabs(t - whole);
    // For t = -1.25, whole is -1 and frac is 0.25, which is 06:00, because the time counts forward
    // within a negative day.
    ms = static_cast<long long>(std::nearbyint(frac * MSecsPerDay));
    days = static_cast<long long>(whole);
    if (ms >= 86400000) {
        // 24:00 is 0:00 of the next day, which before 1899-12-30 is the
        // whole day nearer zero.
        ms -= 86400000;
        // For example, t = -1.9999999999 has whole -1 and ms rounding to 86400000, so it becomes
        // day 0 at 0:00.
        days += 1;
    }
}
} // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int min, int sec, int msec)
{
    return hour >= 0 && hour < 24 && min >= 0 && min < 60 && sec >= 0 && sec < 60 && msec >= 0 && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &out)
{
    if (!IsValidDate(year, month, day))
        return false;
    // 1970-01-01 encodes as 0 + 25569, and 1899-12-30 as -25569 + 25569 = 0.
    out = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kEpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out)
{
    if (!IsValidTime(hour, min, sec, msec))
        return false;
    out = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

long long CivilDayNumber(long long year, int month, long long day)
{
    // The day is added after the month's first day, so day 0 of March 2024 is 29 February and day
    // 32 of January is 1 February.
    return daysFromCivil(year, static_cast<unsigned>(month), 1) + (day - 1) + kEpochOffset;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime t;
    if (!TryEncodeDate(year, month, day, t))
        throw ConvertError("Invalid argument to date encode");
    return t;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw ConvertError("Invalid argument to time encode");
    return t;
}

DateParts DecodeDate(TDateTime t)
{
    long long days, ms;
    split(t, days, ms);
    DateParts p{};
    civilFromDays(days - kEpochOffset, p.year, p.month, p.day);
    return p;
}

TimeParts DecodeTime(TDateTime t)
{
    long long days, ms;
    split(t, days, ms);
    TimeParts p{};
    // The parts come from the rounded milliseconds of the day: 49500000 gives 13:45:00.000.
    p.hour = static_cast<int>(ms / 3600000);
    p.min = static_cast<int>(ms / 60000 % 60);
    p.sec = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

void DecodeDateTime(TDateTime t, DateParts &d, TimeParts &tm)
{
    d = DecodeDate(t);
    tm = DecodeTime(t);
}

int DayOfWeek(TDateTime t)
{
    long long days, ms;
    split(t, days, ms);
    // 1899-12-30 was a Saturday (6).
    long long r = (days + 6) % 7;
    // The % operator keeps the sign of a negative day count, so days = -8 gives -2, which is moved
    // to 5, a Friday.
    return static_cast<int>(r < 0 ? r + 7 : r);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

double DateOf(TDateTime t) { return std::trunc(t); }
double TimeOf(TDateTime t) { return std::fabs(t - std::trunc(t)); }

TDateTime AddDays(TDateTime t, double days)
{
    // Date plus forward time gives a count that runs forward through every day. -1.25 (06:00 of
    // 1899-12-29) becomes -0.75. Adding 1/24 and splitting by floor gives day -1 and 0.2917, which
    // is composed back as -1.2917, 07:00.
    const double count = DateOf(t) + TimeOf(t) + days;
    double day = std::floor(count);
    double time = count - day;
    if (time >= 1.0) { // a count a hair below a whole day rounds up to it
        day += 1.0;
        time = 0.0;
    }
    return ComposeDateTime(day, time);
}

TDateTime UnixToDateTime(double s) { return kEpochOffset + s / 86400.0; }
double DateTimeToUnix(TDateTime t) { return (t - kEpochOffset) * 86400.0; }

TDateTime NowUTC()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return UnixToDateTime(static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6);
}

TDateTime NowLocal()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::time_t secs = tv.tv_sec;
    std::tm local{};
    localtime_r(&secs, &local);
    // tm_gmtoff, the seconds east of UTC that localtime_r fills in, moves the UTC seconds to the
    // local wall clock, daylight saving included.
    return UnixToDateTime(static_cast<double>(tv.tv_sec + local.tm_gmtoff) + tv.tv_usec / 1e6);
}

} // namespace bsv
