/*
 * Tests the date helpers: leap years and valid date parts, two-digit year expansion, the date
 * order read from a format, free-text scanning, text read by a mask, and default formats and edit
 * masks. The fixture fixes the current year at 2026 through SetCurrentYearSource, so years filled
 * in or expanded do not depend on the clock. Settings builds FormatSettings with a given short
 * date format and separator and a century window of 50, and table-driven cases run under
 * SCOPED_TRACE so a failure names its input.
 */
#include "widgets/DateUtil.h"
#include "base/Errors.h"
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// A plain function, because SetCurrentYearSource is given its address.
int year2026() { return 2026; }

// Fixes the current year at 2026 (window 50 gives the pivot 1976).
struct DateUtilTest : ::testing::Test {
    void SetUp() override { SetCurrentYearSource(&year2026); }
    // Clears the fixed source after each test, so the fixed year stays within this fixture.
    void TearDown() override { SetCurrentYearSource(nullptr); }

    static FormatSettings Settings(const char *shortDate, char sep = '/')
    {
        FormatSettings fs;
        fs.ShortDateFormat = shortDate;
        fs.DateSeparator = sep;
        fs.TwoDigitYearCenturyWindow = 50;
        return fs;
    }
};

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

} // namespace

TEST_F(DateUtilTest, LeapYearsAndValidParts)
{
    // Century years are leap only when divisible by 400: 1900 and 2100 are not, 2000 is.
    EXPECT_FALSE(YearIsLeap(1900));
    EXPECT_FALSE(YearIsLeap(2100));
    EXPECT_TRUE(YearIsLeap(2000));
    EXPECT_TRUE(YearIsLeap(2004));
    EXPECT_EQ(MonthDayCount(2004, 2), 29);
    EXPECT_EQ(MonthDayCount(2001, 2), 28);
    // An out-of-range month gives 0 days rather than an error.
    EXPECT_EQ(MonthDayCount(2001, 13), 0);

    EXPECT_FALSE(ValidDateParts(2001, 2, 29));
    EXPECT_TRUE(ValidDateParts(2004, 2, 29));
    // Valid years run from 1 to 9999 inclusive.
    EXPECT_FALSE(ValidDateParts(0, 1, 1));
    EXPECT_FALSE(ValidDateParts(10000, 1, 1));
    EXPECT_TRUE(ValidDateParts(9999, 12, 31));
    EXPECT_FALSE(ValidDateParts(2024, 4, 31));
    EXPECT_FALSE(ValidDateParts(2024, 0, 1));

    EXPECT_TRUE(ValidDateValue(0.0));
    // A time of day on the last valid date still counts; the next whole day does not, and neither
    // do huge values or NaN.
    EXPECT_TRUE(ValidDateValue(D(9999, 12, 31) + 0.5));
    EXPECT_FALSE(ValidDateValue(D(9999, 12, 31) + 1.0));
    EXPECT_FALSE(ValidDateValue(1e300));
    EXPECT_FALSE(ValidDateValue(std::nan("")));
}

TEST_F(DateUtilTest, TwoDigitYears)
{
    // With window 50 and year 2026 the pivot is 1976: 76 stays in 1976, while 75 falls below it
    // and goes to 2075.
    EXPECT_EQ(ExpandTwoDigitYear(76, 2026, 50), 1976);
    EXPECT_EQ(ExpandTwoDigitYear(75, 2026, 50), 2075);
    // Window 0 keeps both 00 and 99 in the current century.
    EXPECT_EQ(ExpandTwoDigitYear(0, 2026, 0), 2000);
    EXPECT_EQ(ExpandTwoDigitYear(99, 2026, 0), 2099);
    // Values outside 0 to 99 come back unchanged.
    EXPECT_EQ(ExpandTwoDigitYear(100, 2026, 50), 100);
    EXPECT_EQ(ExpandTwoDigitYear(-1, 2026, 50), -1);
    EXPECT_EQ(ExpandTwoDigitYearNow(76, Settings("dd/MM/yyyy")), 1976);
}

TEST_F(DateUtilTest, DateOrderOfFormat)
{
    // The order follows the letters of the format regardless of case; formats with no day, month
    // or year letters, and the empty one, give day-month-year.
    EXPECT_EQ(DateOrderOfFormat("dd/MM/yyyy"), TDateOrder::doDMY);
    EXPECT_EQ(DateOrderOfFormat("MM/dd/yyyy"), TDateOrder::doMDY);
    EXPECT_EQ(DateOrderOfFormat("yyyy-mm-dd"), TDateOrder::doYMD);
    EXPECT_EQ(DateOrderOfFormat("ee/mm/dd"), TDateOrder::doYMD);
    EXPECT_EQ(DateOrderOfFormat("/.-"), TDateOrder::doDMY);
    EXPECT_EQ(DateOrderOfFormat(""), TDateOrder::doDMY);
}

TEST_F(DateUtilTest, ScanDateTextDayFirstAndMonthFirst)
{
    struct Case {
        const char *shortDate;
        const char *text;
        bool ok;
        int y, m, d;
    };
    const Case cases[] = {
        {"dd/MM/yyyy", "31/12", true, 2026, 12, 31},
        {"dd/MM/yyyy", "1/2/3", true, 2003, 2, 1},
        {"dd/MM/yyyy", "1/2/76", true, 1976, 2, 1},
        {"dd/MM/yyyy", " 31 / 12 / 2005 ", true, 2005, 12, 31},
        {"dd/MM/yyyy", "31/12/2005/", true, 2005, 12, 31},
        {"dd/MM/yyyy", "31/12/2005x", false, 0, 0, 0},
        {"dd/MM/yyyy", "31/12/", false, 0, 0, 0},
        {"dd/MM/yyyy", "12345/1/1", false, 0, 0, 0},
        {"dd/MM/yyyy", "1/1/12345", false, 0, 0, 0},
        {"dd/MM/yyyy", "29/2/2001", false, 0, 0, 0},
        {"dd/MM/yyyy", "31", false, 0, 0, 0},
        {"dd/MM/yyyy", "", false, 0, 0, 0},
        {"MM/dd/yyyy", "12/31", true, 2026, 12, 31},
        {"MM/dd/yyyy", "2/1/3", true, 2003, 2, 1},
        {"MM/dd/yyyy", "31/12/2005", false, 0, 0, 0},
        {"yyyy/MM/dd", "2005/12/31", true, 2005, 12, 31},
        {"yyyy/MM/dd", "12/31", true, 2026, 12, 31},
        // Three or four year digits are that year; one or two take the window.
        {"dd/MM/yyyy", "15/06/0050", true, 50, 6, 15},
        {"dd/MM/yyyy", "15/06/050", true, 50, 6, 15},
        {"dd/MM/yyyy", "15/06/50", true, 2050, 6, 15},
        {"dd/MM/yyyy", "15/06/00050", false, 0, 0, 0},
        {"MM/dd/yyyy", "6/15/0099", true, 99, 6, 15},
        {"yyyy/MM/dd", "0050/06/15", true, 50, 6, 15},
        {"yyyy/MM/dd", "50/06/15", true, 2050, 6, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shortDate) + " '" + c.text + "'");
        const FormatSettings fs = Settings(c.shortDate);
        // The outputs start at -1 so a success that leaves them unset shows up; pos is where
        // scanning starts.
        int pos = 0, d = -1, m = -1, y = -1;
        const bool ok = ScanDateText(c.text, QString::fromLatin1(c.shortDate), pos, d, m, y, fs);
        EXPECT_EQ(ok, c.ok);
        if (c.ok && ok) {
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(m, c.m);
            EXPECT_EQ(d, c.d);
        }
    }
}

TEST_F(DateUtilTest, ScanDateTextUsesTheLocaleSeparatorAndEra)
{
    FormatSettings fs = Settings("dd.MM.yyyy", '.');
    int pos = 0, d, m, y;
    EXPECT_TRUE(ScanDateText("24.12.2024", "dd.MM.yyyy", pos, d, m, y, fs));
    // Packs day, month and two-digit year: 24, 12 and 2024 give 240000 + 1200 + 24 = 241224.
    EXPECT_EQ(d * 10000 + m * 100 + (y % 100), 241224);
    pos = 0;
    // With '.' as the locale separator, '/' no longer separates.
    EXPECT_FALSE(ScanDateText("24/12/2024", "dd.MM.yyyy", pos, d, m, y, fs));

    // An era format skips the era text before the first digit.
    fs = Settings("gg yyyy/MM/dd");
    pos = 0;
    // Era skipping follows fs.ShortDateFormat ("gg ..."), not the format passed as the argument.
    EXPECT_TRUE(ScanDateText("AD 2024/12/24", "yyyy/MM/dd", pos, d, m, y, fs));
    EXPECT_EQ(y, 2024);

    // Far-East day-name formats leave a word after the date, up to AM/PM.
    fs = Settings("yyyy/MM/dd ddd");
    fs.ShortTimeFormat = "AMPM h:nn";
    pos = 0;
    // The last argument allows the day-name word after the date; without it the same text fails.
    EXPECT_TRUE(ScanDateText("2024/12/24 Tue", "yyyy/MM/dd", pos, d, m, y, fs, true));
    pos = 0;
    EXPECT_FALSE(ScanDateText("2024/12/24 Tue", "yyyy/MM/dd", pos, d, m, y, fs, false));
}

TEST_F(DateUtilTest, TextToDateByMask)
{
    struct Case {
        const char *shortDate;
        const char *format;
        const char *text;
        bool ok;
        TDateTime date;
    };
    const Case cases[] = {
        {"dd/MM/yyyy", "DD/MM/YYYY", "31/12/2005", true, D(2005, 12, 31)},
        {"dd/MM/yyyy", "DD/MM/YYYY", "", true, NullDate},
        {"dd/MM/yyyy", "DD/MM/YYYY", "  /  /    ", false, 0},
        {"dd/MM/yyyy", "DD/MM/YYYY", "29/02/2001", false, 0},
        {"dd/MM/yyyy", "DD/MM/YYYY", " 1/ 2/2024", true, D(2024, 2, 1)},
        // Parts that do not read fall back to scanning the typed text.
        {"dd/MM/yyyy", "DD/MM/YYYY", "1/2/3     ", true, D(2003, 2, 1)},
        {"dd/MM/yyyy", "DD/MM/YYYY", "ab/cd/efgh", false, 0},
        // A blank year is missing, not 1999.
        {"dd/MM/yyyy", "DD/MM/YYYY", "12/05/    ", false, 0},
        {"dd/MM/yyyy", "DD/MM/YY", "01/02/76", true, D(1976, 2, 1)},
        {"dd/MM/yyyy", "DD/MM/YY", "01/02/75", true, D(2075, 2, 1)},
        // A text longer than the format takes no parts: scanned whole.
        {"dd/MM/yyyy", "DD/MM/YY", "31/12/2005", true, D(2005, 12, 31)},
        {"dd/MM/yyyy", "DD-MMM-YYYY", "05-mar-2024", true, D(2024, 3, 5)},
        {"dd/MM/yyyy", "DD-MMM-YYYY", "05-xyz-2024", false, 0},
        {"dd/MM/yyyy", "MM/YYYY", "07/2024", true, D(2024, 7, 1)},
        {"MM/dd/yyyy", "MM/DD/YYYY", "12/31/2005", true, D(2005, 12, 31)},
        {"MM/dd/yyyy", "MM/DD/YYYY", "2/1/3     ", true, D(2003, 2, 1)},
        {"yyyy/MM/dd", "YYYY/MM/DD", "2005/12/31", true, D(2005, 12, 31)},
        // The year's digits as typed, blanks left out: 0050 and 050 are AD 50.
        {"dd/MM/yyyy", "DD/MM/YYYY", "15/06/0050", true, D(50, 6, 15)},
        {"dd/MM/yyyy", "DD/MM/YYYY", "15/06/ 050", true, D(50, 6, 15)},
        {"dd/MM/yyyy", "DD/MM/YYYY", "15/06/  50", true, D(2050, 6, 15)},
        {"dd/MM/yyyy", "DD/MM/YYYY", "15/6/0050 ", true, D(50, 6, 15)},
        {"yyyy/MM/dd", "YYYY/MM/DD", "0001/01/01", true, D(1, 1, 1)},
        {"dd/MM/yyyy", "MM/YYYY", "07/0099", true, D(99, 7, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " '" + c.text + "'");
        const FormatSettings fs = Settings(c.shortDate);
        // d starts at -1 and is compared only when the case expects success.
        TDateTime d = -1;
        EXPECT_EQ(TryTextToDateByMask(c.format, c.text, d, fs), c.ok);
        if (c.ok) {
            EXPECT_EQ(d, c.date);
        }
    }

    const FormatSettings fs = Settings("dd/MM/yyyy");
    try {
        // Impossible parts throw ConvertError with the text quoted.
        TextToDateByMask("DD/MM/YYYY", "99/99/9999", fs);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError &e) {
        EXPECT_STREQ(e.what(), "'99/99/9999' is not a valid date");
    }
    // The default loses its time of day by truncation toward zero: 45000.75 gives 45000.0 and -3.5
    // gives -3.0, not -4.
    EXPECT_EQ(TextToDateByMaskDef("DD/MM/YYYY", "junk", 45000.75, fs), 45000.0);
    EXPECT_EQ(TextToDateByMaskDef("DD/MM/YYYY", "junk", -3.5, fs), -3.0);
    EXPECT_EQ(TextToDateByMaskDef("DD/MM/YYYY", "02/01/2000", -3.5, fs), D(2000, 1, 2));
}

TEST_F(DateUtilTest, DefaultFormatsAndMasksFollowTheDateOrder)
{
    struct Case {
        const char *shortDate, *four, *two, *mask4;
    };
    const Case cases[] = {
        {"MM/dd/yyyy", "MM/DD/YYYY", "MM/DD/YY", "!99/99/9999;1;_"},
        {"dd/MM/yyyy", "DD/MM/YYYY", "DD/MM/YY", "!99/99/9999;1;_"},
        {"yyyy-MM-dd", "YYYY/MM/DD", "YY/MM/DD", "!9999/99/99;1;_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shortDate);
        const FormatSettings fs = Settings(c.shortDate);
        // The default formats follow the date order but always use '/', even for "yyyy-MM-dd"; the
        // mask ends with the blank character passed in.
        EXPECT_EQ(DefaultDateFormatText(true, fs), QString(c.four));
        EXPECT_EQ(DefaultDateFormatText(false, fs), QString(c.two));
        EXPECT_EQ(DefaultDateEditMask(QLatin1Char('_'), true, fs), QString(c.mask4));
        EXPECT_EQ(DefaultDateEditMask(QLatin1Char(' '), false, fs), QString("!99/99/99;1; "));
    }
}
