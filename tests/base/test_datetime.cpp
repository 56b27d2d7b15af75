#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace bsv;

TEST(DateTime, EncodeDecodeKnownDays)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    auto d = DecodeDate(36526.75);
    EXPECT_EQ(d.year, 2000);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    auto t = DecodeTime(36526.75);
    EXPECT_EQ(t.hour, 18);
    EXPECT_EQ(t.min, 0);
    // Negative dates keep the time of day as a positive fraction.
    auto n = DecodeDate(-1.25);
    EXPECT_EQ(n.day, 29);
    EXPECT_EQ(DecodeTime(-1.25).hour, 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 6); // a Saturday
}

TEST(DateTime, DecodingRoundsToMilliseconds)
{
    // 13:45:00 built from parts must not come back as 13:44:59.999.
    TDateTime t = EncodeDate(2024, 3, 1) + EncodeTime(13, 45, 0);
    auto tm = DecodeTime(t);
    EXPECT_EQ(tm.hour, 13);
    EXPECT_EQ(tm.min, 45);
    EXPECT_EQ(tm.sec, 0);
    // A time a hair below midnight belongs to the next day.
    TDateTime almost = EncodeDate(2024, 2, 28) + 1.0 - 1e-10;
    EXPECT_EQ(DecodeDate(almost).day, 29);
    EXPECT_EQ(DecodeTime(almost).hour, 0);
}

namespace {
// "yyyy-mm-dd hh:mm:ss.zzz" of a date-time, from the decoded parts.
std::string Parts(TDateTime t)
{
    DateParts d;
    TimeParts tm;
    DecodeDateTime(t, d, tm);
    char s[40];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, tm.hour, tm.min,
                  tm.sec, tm.msec);
    return s;
}
} // namespace

// Before 1899-12-30 the whole days count down and the time of day up:
// moving a date-time by hours goes through a count that runs forward with
// time. Expected instants by hand: 1862-09-08 is day -13627 (Python:
// date(1899, 12, 30) - date(1862, 9, 8) is 13627 days).
TEST(DateTime, AddDaysMovesTheInstantOnEitherSideOf1899)
{
    const TDateTime sep8 = EncodeDate(1862, 9, 8);
    ASSERT_EQ(sep8, -13627.0);
    const double hour = 1.0 / 24;
    const struct {
        TDateTime from;
        double days;
        const char *to;
    } cases[] = {
        {sep8, hour, "1862-09-08 01:00:00.000"},
        {sep8, 23 * hour, "1862-09-08 23:00:00.000"},
        {sep8, -hour, "1862-09-07 23:00:00.000"},
        {sep8, 1.5, "1862-09-09 12:00:00.000"},
        {ComposeDateTime(sep8, 22 * hour), 3 * hour, "1862-09-09 01:00:00.000"},
        {-1.25, hour, "1899-12-29 07:00:00.000"},
        {-1.75, 0.5, "1899-12-30 06:00:00.000"}, // across day 0
        {0.25, -0.5, "1899-12-29 18:00:00.000"}, // and back
        {36526.75, hour, "2000-01-01 19:00:00.000"},
        {36526.0, -0.5, "1999-12-31 12:00:00.000"},
        {0.0, -1e-17, "1899-12-30 00:00:00.000"}, // a count a hair below a whole day
    };
    for (const auto &c : cases)
        EXPECT_EQ(Parts(AddDays(c.from, c.days)), c.to) << c.from << " + " << c.days;
    // From 1899-12-30 on it is the plain sum, bit for bit.
    for (double t : {0.0, 0.25, 36526.0, 45000.123456})
        for (double d : {1.0 / 24, 7.3 / 24, 1.5, 1.0 / 86400})
            EXPECT_EQ(AddDays(t, d), t + d) << t << " + " << d;
}

// Date and time of day part and join again consistently whatever the sign;
// a time that rounds to 24:00 is 0:00 of the next day, which before
// 1899-12-30 is the whole day nearer zero.
TEST(DateTime, DateAndTimeOfNegativeValues)
{
    for (TDateTime t : {-13627.0 - 5.0 / 24, -1.25, 0.25, 36526.75})
        EXPECT_EQ(ComposeDateTime(DateOf(t), TimeOf(t)), t) << t;
    EXPECT_EQ(Parts(-0.25), "1899-12-30 06:00:00.000"); // day 0 has no sign
    EXPECT_EQ(Parts(AddDays(-0.25, 1.0 / 24)), "1899-12-30 07:00:00.000");
    const double almostMidnight = (MSecsPerDay - 0.3) / MSecsPerDay;
    EXPECT_EQ(Parts(ComposeDateTime(EncodeDate(1862, 9, 8), almostMidnight)), "1862-09-09 00:00:00.000");
    EXPECT_EQ(Parts(ComposeDateTime(EncodeDate(1899, 12, 29), almostMidnight)), "1899-12-30 00:00:00.000");
    EXPECT_EQ(Parts(ComposeDateTime(EncodeDate(2024, 2, 28), almostMidnight)), "2024-02-29 00:00:00.000");
}

TEST(DateTime, ImpossiblePartsThrow)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), ConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_THROW(EncodeDate(2024, 13, 1), ConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), ConvertError);
    EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN()), ConvertError);
}

TEST(FormatDateTime, Tokens)
{
    FormatSettings fs = FormatSettings::Desktop();
    TDateTime t = EncodeDate(2003, 7, 4) + EncodeTime(9, 5, 7);
    struct Case {
        const char *fmt, *out;
    } cases[] = {
        {"dd/mm/yyyy", "04/07/2003"}, {"d/m/yy", "4/7/03"},     {"hh:mm:ss", "09:05:07"},
        {"hh:nn:ss", "09:05:07"},     {"h:n:s", "9:5:7"},       {"mmm dd", "Jul 04"},
        {"dddd", "Friday"},           {"yyyy-mm-dd", "2003-07-04"}, {"h:mm am/pm", "9:05 am"},
        {"'day' d", "day 4"},         {"c", "04/07/2003 09:05:07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(FormatDateTime(c.fmt, t, fs), c.out);
    }
    // No time part when the time of day is exactly zero.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2003, 7, 4), fs), "04/07/2003");
    FormatSettings dots = fs;
    dots.DateSeparator = '.';
    EXPECT_EQ(DateToStr(t, dots), "04.07.2003");
}

TEST(StrToDateTime, FieldOrderFollowsShortFormat)
{
    FormatSettings dmy = FormatSettings::Desktop();
    FormatSettings mdy = dmy;
    mdy.ShortDateFormat = "MM/dd/yyyy";
    FormatSettings ymd = dmy;
    ymd.ShortDateFormat = "yyyy/mm/dd";
    EXPECT_EQ(StrToDate("04/07/2003", dmy), EncodeDate(2003, 7, 4));
    EXPECT_EQ(StrToDate("07/04/2003", mdy), EncodeDate(2003, 7, 4));
    EXPECT_EQ(StrToDate("2003/7/4", ymd), EncodeDate(2003, 7, 4));
    EXPECT_EQ(StrToDateTime("4/7/2003 9:05:07", dmy), EncodeDate(2003, 7, 4) + EncodeTime(9, 5, 7));
    EXPECT_EQ(StrToDateTime("4/7/2003 21:05", dmy), EncodeDate(2003, 7, 4) + EncodeTime(21, 5, 0));
    EXPECT_EQ(StrToTime("9:05 PM", dmy), EncodeTime(21, 5, 0));
    for (const char *bad : {"31/02/2003", "4-7-2003", "4/7", "4/7/2003 25:00", "4/7/2003 x", "", "1/1/12345"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToDateTime(bad, dmy), ConvertError);
    }
}

// Before 1899-12-30 the days count down but the time of day still counts up:
// a date and time read from text decode to the same day and hour, and write
// back as the same text.
TEST(StrToDateTime, DatesBefore1899KeepTheirDayAndTime)
{
    const FormatSettings dmy = FormatSettings::Desktop();
    for (const char *text : {"02/03/0201 04:30:00", "29/12/1899 06:00:00", "01/01/1800 23:59:59"}) {
        SCOPED_TRACE(text);
        const TDateTime t = StrToDateTime(text, dmy);
        EXPECT_EQ(DateTimeToStr(t, dmy), text);
    }
    const TDateTime t = StrToDateTime("29/12/1899 06:00:00", dmy);
    EXPECT_EQ(t, -1.25);
    const DateParts d = DecodeDate(t);
    const TimeParts tm = DecodeTime(t);
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 18991229);
    EXPECT_EQ(tm.hour, 6);
}

TEST(StrToDateTime, TwoDigitYearsUseTheWindow)
{
    FormatSettings fs = FormatSettings::Desktop();
    int current = DecodeDate(NowLocal()).year;
    int y = DecodeDate(StrToDate("01/01/05", fs)).year;
    EXPECT_EQ(y % 100, 5);
    EXPECT_GE(y, current - 50);
    EXPECT_LT(y, current + 50);
    // Four digits are taken as they stand.
    EXPECT_EQ(DecodeDate(StrToDate("01/01/0005", fs)).year, 5);
}
